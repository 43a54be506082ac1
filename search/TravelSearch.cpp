#include "search/TravelSearch.h"

#include <algorithm>
#include <limits>
#include <queue>

#include "search/LivePoints.h"

namespace wayfind::engine {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// One candidate step, ordered by value, then `first`, then `second`.
struct Step {
  double value;
  std::uint32_t first;   // the position or target stepped to
  std::uint32_t second;  // what breaks a remaining tie
  Pos from;
  bool operator>(const Step& other) const {
    if (value != other.value) return value > other.value;
    if (first != other.first) return first > other.first;
    return second > other.second;
  }
};
using StepQueue = std::priority_queue<Step, std::vector<Step>, std::greater<Step>>;

class ForwardSearch {
 public:
  ForwardSearch(const TravelGraph& graph, std::span<const TravelTarget> targets)
      : m_graph(graph),
        m_targets(targets),
        m_unsettled(Items(graph)),
        m_open(TargetItems(targets)),
        m_dist(graph.Size(), kInf),
        m_rank(graph.Size(), kNoPos),
        m_skip(graph.Size(), LivePoints::kNone),
        m_answered(targets.size(), false) {
    m_outcome.m_aPrev.assign(graph.Size(), kNoPos);
    // A waypoint that is itself a target never reaches itself.
    std::vector<std::pair<LocIdx, std::uint32_t>> byEntry;
    for (std::uint32_t t = 0; t < targets.size(); ++t) byEntry.emplace_back(targets[t].m_nEntry, t);
    std::sort(byEntry.begin(), byEntry.end());
    for (Pos p = 0; p < graph.Size(); ++p) {
      const auto it = std::lower_bound(byEntry.begin(), byEntry.end(), std::pair{graph.m_aNodeIdx[p], 0u});
      if (it != byEntry.end() && it->first == graph.m_aNodeIdx[p]) m_skip[p] = it->second;
    }
  }

  NearestOutcome Run(Pos source, std::size_t count) {
    if (source >= m_graph.Size() || count == 0) return std::move(m_outcome);
    Settle(source, 0.0, kNoPos);
    while (m_outcome.m_aPicks.size() < count && m_open.Count() > 0) {
      // Every waypoint still unsettled ends at no less than the least
      // step queued (a stale one is lower still), so a target below it
      // is final; on a tie a waypoint is settled first.
      const bool targetFirst =
          !m_targetSteps.empty() && (m_nodeSteps.empty() || m_targetSteps.top().value < m_nodeSteps.top().value);
      if (targetFirst) {
        const Step step = m_targetSteps.top();
        m_targetSteps.pop();
        if (!m_answered[step.first]) {
          m_outcome.m_aPicks.push_back({step.first, step.from, step.value});
          m_answered[step.first] = true;
          m_open.Remove(step.first);
        }
        QueueTargetStep(step.from);
      } else if (!m_nodeSteps.empty()) {
        const Step step = m_nodeSteps.top();
        m_nodeSteps.pop();
        if (m_rank[step.first] == kNoPos) Settle(step.first, step.value, step.from);
        QueueNodeStep(step.from);
      } else {
        break;
      }
    }
    return std::move(m_outcome);
  }

 private:
  static std::vector<LivePoints::Item> Items(const TravelGraph& graph) {
    std::vector<LivePoints::Item> items;
    for (Pos p = 0; p < graph.Size(); ++p) items.push_back({graph.m_aOwn[p], p});
    return items;
  }
  static std::vector<LivePoints::Item> TargetItems(std::span<const TravelTarget> targets) {
    std::vector<LivePoints::Item> items;
    for (std::uint32_t t = 0; t < targets.size(); ++t) items.push_back({targets[t].m_own, t});
    return items;
  }

  void Settle(Pos p, double value, Pos prev) {
    m_dist[p] = value;
    m_rank[p] = m_nSettled++;
    m_outcome.m_aPrev[p] = prev;
    m_unsettled.Remove(p);
    QueueNodeStep(p);
    QueueTargetStep(p);
  }

  // The best step from a settled waypoint to one still unsettled; the
  // earlier settled waypoint wins a tie, as the first to offer a value keeps it.
  void QueueNodeStep(Pos from) {
    const LivePoints::Best best =
        m_unsettled.Least(m_graph.m_aDeparture[from], m_dist[from], m_graph.m_aPenalty[from]);
    if (best.key != LivePoints::kNone) m_nodeSteps.push({best.value, best.key, m_rank[from], from});
  }

  // The best step from a settled waypoint to a target not yet answered.
  void QueueTargetStep(Pos from) {
    const LivePoints::Best best =
        m_open.Least(m_graph.m_aDeparture[from], m_dist[from], m_graph.m_aPenalty[from], m_skip[from]);
    if (best.key != LivePoints::kNone) m_targetSteps.push({best.value, best.key, from, from});
  }

  const TravelGraph& m_graph;
  std::span<const TravelTarget> m_targets;
  LivePoints m_unsettled;
  LivePoints m_open;
  std::vector<double> m_dist;
  std::vector<Pos> m_rank;
  std::vector<std::uint32_t> m_skip;
  Pos m_nSettled = 0;
  StepQueue m_nodeSteps;
  StepQueue m_targetSteps;
  std::vector<bool> m_answered;
  NearestOutcome m_outcome;
};

}  // namespace

TravelGraph TravelGraph::Of(const CLocationView& locations, std::span<const LocIdx> nodes,
                            const TravelRules& rules) {
  TravelGraph graph;
  graph.m_aNodeIdx.assign(nodes.begin(), nodes.end());
  for (const LocIdx i : nodes) {
    const LocationPoints points = locations.Points(i);
    graph.m_aDeparture.push_back(points.m_departure);
    graph.m_aOwn.push_back(points.m_own);
    graph.m_aPenalty.push_back(LeavingPenalty(rules, points));
  }
  return graph;
}

NearestOutcome NearestByTravel(const TravelGraph& graph, Pos source, std::span<const TravelTarget> targets,
                               std::size_t count) {
  return ForwardSearch(graph, targets).Run(source, count);
}

std::vector<Pos> PathTo(const std::vector<Pos>& prev, Pos source, Pos to) {
  std::vector<Pos> path;
  // Each predecessor was settled before its successor: the walk ends.
  for (Pos at = to; at != kNoPos && path.size() <= prev.size(); at = at == source ? kNoPos : prev[at]) {
    path.push_back(at);
  }
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace wayfind::engine
