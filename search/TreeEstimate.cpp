#include "search/TreeEstimate.h"

#include <algorithm>
#include <cmath>

namespace wayfind::engine {
namespace {

std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// A number in [0, 1) from a seeded sequence (splitmix64).
double Uniform(std::uint64_t& state) {
  state += 0x9e3779b97f4a7c15ULL;
  return static_cast<double>(Mix(state) >> 11) * 0x1.0p-53;
}

}  // namespace

void Frontier::Add(Pos last, std::size_t length, double dist, const std::uint64_t* above, const std::uint64_t* bar) {
  m_aStops.push_back({last, length, dist, nullptr});
  for (std::size_t w = 0; w < m_nWords; ++w) m_aBarred.push_back(above[w] | bar[w]);
}

std::span<const OpenStop> Frontier::Stops() {
  for (std::size_t i = 0; i < m_aStops.size(); ++i) m_aStops[i].m_pBarred = &m_aBarred[i * m_nWords];
  return m_aStops;
}

SubtreeEstimator::SubtreeEstimator(const WaypointGraph& g, EstimateOptions options)
    : m_g(g),
      m_options(options),
      m_dfScale(std::isfinite(g.Cutoff()) && g.Cutoff() > 0 ? g.Cutoff() : 1.0),
      m_aBlocked((std::size_t{g.Size()} + 2) * g.Words()),
      m_aPlace((std::size_t{g.Size()} + 2) * std::max(1u, options.m_nStrata), 0) {
  m_options.m_nStrata = std::max(1u, m_options.m_nStrata);
}

std::optional<std::uint64_t> SubtreeEstimator::Allowance(std::uint64_t nodes) const {
  if (m_options.m_nNodesPerStep == 0) return 0;
  const std::uint64_t share = nodes / m_options.m_nNodesPerStep;
  if (share <= m_nSteps) return std::nullopt;
  return share - m_nSteps;
}

std::uint64_t* SubtreeEstimator::Level(std::size_t depth) { return &m_aBlocked[depth * m_g.Words()]; }

double SubtreeEstimator::Below(std::span<const OpenStop> open, double limit, std::uint64_t seed,
                               std::uint64_t steps) {
  std::uint64_t left = m_options.m_nExactNodes;
  double nodes = 0.0;
  bool counted = true;
  for (const OpenStop& stop : open) {
    std::copy(stop.m_pBarred, stop.m_pBarred + m_g.Words(), Level(0));
    if (!Count(stop.m_nLast, stop.m_dfDist, 0, limit, left, nodes)) {
      counted = false;
      break;
    }
  }
  if (counted) return nodes;
  seed = Mix(seed);
  const std::uint64_t until = m_nSteps + steps;
  double sum = 0.0;
  double samples = 0.0;
  do {
    sum += Sample(open, limit, seed);
    samples += 1.0;
  } while (m_nSteps < until);
  return sum / samples;
}

// Counts the nodes below `last` into `nodes`, at most `left` of them;
// false when there are more. Level(depth) holds what the path bars.
bool SubtreeEstimator::Count(Pos last, double dist, std::size_t depth, double limit, std::uint64_t& left,
                             double& nodes) {
  const double* key = m_g.OrderKey(last);
  const Pos* order = m_g.Order(last);
  const std::uint64_t* blocked = Level(depth);
  std::uint64_t* below = Level(depth + 1);
  const std::size_t words = m_g.Words();
  for (Pos r = 0; r < m_g.Size() && !(dist + key[r] > limit); ++r) {
    ++m_nSteps;
    const Pos y = order[r];
    if (IsSet(blocked, y)) continue;
    if (left == 0) return false;
    --left;
    nodes += 1.0;
    const double total = dist + m_g.Leg(last, y);
    if (!(total <= m_g.Cutoff()) || y == m_g.Destination()) continue;
    const std::uint64_t* bar = m_g.BarredBy(y);
    for (std::size_t w = 0; w < words; ++w) below[w] = blocked[w] | bar[w];
    if (!Count(y, total, depth + 1, limit, left, nodes)) return false;
  }
  return true;
}

std::size_t SubtreeEstimator::StratumOf(std::size_t length, double slack) const {
  const std::size_t strata = m_options.m_nStrata;
  const double place = slack / m_dfScale * static_cast<double>(strata);
  std::size_t bucket = 0;
  if (place > 0) bucket = place >= static_cast<double>(strata - 1) ? strata - 1 : static_cast<std::size_t>(place);
  return std::min<std::size_t>(length, m_g.Size() + 1) * strata + bucket;
}

// Adds `stop` to `stratum` of a level: it becomes the stratum's stop with
// the chance of its share of the stratum's weight.
void SubtreeEstimator::Keep(Strata& level, std::size_t stratum, const Kept& stop, const std::uint64_t* from,
                            const std::uint64_t* bar, std::uint64_t& rng) {
  const std::size_t words = m_g.Words();
  std::uint32_t& place = m_aPlace[stratum];
  if (place == 0) {
    level.m_aKept.push_back(stop);
    level.m_aBarred.resize(level.m_aBarred.size() + words);
    level.m_aUsed.push_back(stratum);
    place = static_cast<std::uint32_t>(level.m_aKept.size());
  } else {
    Kept& k = level.m_aKept[place - 1];
    k.m_dfWeight += stop.m_dfWeight;
    if (!(Uniform(rng) * k.m_dfWeight < stop.m_dfWeight)) return;
    const double weight = k.m_dfWeight;
    k = stop;
    k.m_dfWeight = weight;
  }
  std::uint64_t* to = &level.m_aBarred[(place - 1) * words];
  for (std::size_t w = 0; w < words; ++w) to[w] = from[w] | (bar != nullptr ? bar[w] : 0);
}

void SubtreeEstimator::Clear(Strata& level) {
  for (const std::size_t stratum : level.m_aUsed) m_aPlace[stratum] = 0;
  level.m_aKept.clear();
  level.m_aBarred.clear();
  level.m_aUsed.clear();
}

double SubtreeEstimator::Sample(std::span<const OpenStop> open, double limit, std::uint64_t& rng) {
  const std::size_t words = m_g.Words();
  Clear(m_next);
  for (const OpenStop& stop : open) {
    const double slack = limit - (stop.m_dfDist + m_g.OrderKey(stop.m_nLast)[0]);
    const Kept kept{stop.m_nLast, stop.m_nLength, stop.m_dfDist, 1.0};
    Keep(m_next, StratumOf(stop.m_nLength, slack), kept, stop.m_pBarred, nullptr, rng);
  }
  double nodes = 0.0;
  while (!m_next.m_aKept.empty()) {
    std::swap(m_level, m_next);
    // The places point into the level just taken up; the next starts empty.
    for (const std::size_t stratum : m_level.m_aUsed) m_aPlace[stratum] = 0;
    m_next.m_aKept.clear();
    m_next.m_aBarred.clear();
    m_next.m_aUsed.clear();
    for (std::size_t i = 0; i < m_level.m_aKept.size(); ++i) {
      const Kept k = m_level.m_aKept[i];
      const std::uint64_t* blocked = &m_level.m_aBarred[i * words];
      const double* key = m_g.OrderKey(k.m_nLast);
      const Pos* order = m_g.Order(k.m_nLast);
      for (Pos r = 0; r < m_g.Size() && !(k.m_dfDist + key[r] > limit); ++r) {
        ++m_nSteps;
        const Pos y = order[r];
        if (IsSet(blocked, y)) continue;
        nodes += k.m_dfWeight;
        const double total = k.m_dfDist + m_g.Leg(k.m_nLast, y);
        if (!(total <= m_g.Cutoff()) || y == m_g.Destination()) continue;
        const double slack = limit - (k.m_dfDist + key[r]);
        const Kept child{y, k.m_nLength + 1, total, k.m_dfWeight};
        Keep(m_next, StratumOf(child.m_nLength, slack), child, blocked, m_g.BarredBy(y), rng);
      }
    }
  }
  Clear(m_next);
  return nodes;
}

}  // namespace wayfind::engine
