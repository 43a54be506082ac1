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

// Bins of thresholds from 0 to the cutoff, for a search whose kept set is limited.
constexpr std::size_t kBins = 1024;

}  // namespace

void Frontier::Add(Pos last, std::size_t length, double dist, const std::uint64_t* above, const std::uint64_t* bar) {
  m_aStops.push_back({last, length, dist, nullptr});
  for (std::size_t w = 0; w < m_nWords; ++w) m_aBarred.push_back(above[w] | bar[w]);
}

std::span<const OpenStop> Frontier::Stops() {
  for (std::size_t i = 0; i < m_aStops.size(); ++i) m_aStops[i].m_pBarred = &m_aBarred[i * m_nWords];
  return m_aStops;
}

SubtreeEstimator::SubtreeEstimator(const WaypointGraph& g, EstimateOptions options, KeepLimits keep)
    : m_g(g),
      m_options(options),
      m_dfScale(std::isfinite(g.Cutoff()) && g.Cutoff() > 0 ? g.Cutoff() : 1.0),
      m_keep(keep),
      m_aBlocked((std::size_t{g.Size()} + 2) * g.Words()),
      m_aPlace((std::size_t{g.Size()} + 2) * std::max(1u, options.m_nStrata), 0) {
  m_options.m_nStrata = std::max(1u, m_options.m_nStrata);
  if (keep.m_nRoutes != 0 || keep.m_nBytes != SIZE_MAX) {
    m_bins.m_aNodes.resize(kBins);
    m_bins.m_aRoutes.resize(kBins);
    m_bins.m_aBytes.resize(kBins);
  }
}

std::size_t SubtreeEstimator::BinOf(double value) const {
  const double place = value / m_dfScale * static_cast<double>(kBins);
  if (!(place > 0)) return 0;
  return place >= static_cast<double>(kBins - 1) ? kBins - 1 : static_cast<std::size_t>(place);
}

// Adds a node reached under thresholds from `need` on, of `weight`; `y` is
// its stop, the last of `stops`, at `total`.
void SubtreeEstimator::Tally(double need, double weight, Pos y, std::size_t stops, double total) {
  if (!Limited()) return;
  m_bins.m_aNodes[BinOf(need)] += weight;
  if (y != m_g.Destination() || !(total <= m_g.Cutoff())) return;
  const std::size_t bin = BinOf(total);
  m_bins.m_aRoutes[bin] += weight;
  m_bins.m_aBytes[bin] += weight * static_cast<double>(RouteCharge(stops, m_g.Size() < 65536));
}

// The nodes of the binned tree the search will reach as it goes on and
// its trims lower the threshold. The routes found so far are taken to be
// spread over distances as those still to come are, the stores holding
// what `fill` says: c times the rest's routes under the threshold of now.
// Once a share g of the rest is searched, the stores hold (c + g) times the
// rest's routes under the threshold, plus what came under the threshold
// since the last trim; a trim, due when the stores pass its trigger, puts
// the threshold where (c + g) times the rest's routes fill what is kept.
// The nodes are summed over the rest at the threshold of the moment.
double SubtreeEstimator::UnderFallingThreshold(const StoreFill& fill) {
  std::vector<double>& nodes = m_aCumNodes;
  std::vector<double>& routes = m_aCumRoutes;
  std::vector<double>& bytes = m_aCumBytes;
  nodes.resize(kBins);
  routes.resize(kBins);
  bytes.resize(kBins);
  double n = 0.0, r = 0.0, y = 0.0;
  for (std::size_t b = 0; b < kBins; ++b) {
    nodes[b] = n += m_bins.m_aNodes[b];
    routes[b] = r += m_bins.m_aRoutes[b];
    bytes[b] = y += m_bins.m_aBytes[b];
  }
  if (!(r > 0.0)) return n;
  const auto limit = [](auto value, auto none) { return value != none ? static_cast<double>(value) : HUGE_VAL; };
  const double keepRoutes = limit(m_keep.m_nRoutes, std::uint64_t{0});
  const double keepBytes = limit(m_keep.m_nBytes, SIZE_MAX);
  const double trimRoutes = limit(fill.m_nTrimRoutes, UINT64_MAX);
  const double trimBytes = limit(fill.m_nTrimBytes, SIZE_MAX);
  const double entry = static_cast<double>(CRouteOrder::kEntryBytes);
  double storedRoutes = static_cast<double>(fill.m_nStoredRoutes);
  double storedBytes = static_cast<double>(fill.m_nStoredBytes);
  const double found = storedRoutes / r;
  constexpr int kSteps = 64;
  double sum = 0.0;
  std::size_t b = kBins - 1;
  for (int i = 0; i < kSteps; ++i) {
    storedRoutes += routes[b] / kSteps;
    storedBytes += (bytes[b] - entry * routes[b]) / kSteps;
    if (storedRoutes > trimRoutes || storedBytes > trimBytes) {
      const double times = found + (i + 1.0) / kSteps;
      while (b > 0 && (routes[b - 1] * times >= keepRoutes || bytes[b - 1] * times >= keepBytes)) --b;
      storedRoutes = routes[b] * times;
      storedBytes = (bytes[b] - entry * routes[b]) * times;
    }
    sum += nodes[b];
  }
  return sum / kSteps;
}

std::optional<std::uint64_t> SubtreeEstimator::Allowance(std::uint64_t nodes) const {
  if (m_options.m_nNodesPerStep == 0) return 0;
  const std::uint64_t share = nodes / m_options.m_nNodesPerStep;
  if (share <= m_nSteps) return std::nullopt;
  return share - m_nSteps;
}

std::uint64_t* SubtreeEstimator::Level(std::size_t depth) { return &m_aBlocked[depth * m_g.Words()]; }

double SubtreeEstimator::Below(std::span<const OpenStop> open, double limit, std::uint64_t seed,
                               std::uint64_t steps, const StoreFill& fill) {
  const auto clear = [this] {
    for (std::vector<double>* bins : {&m_bins.m_aNodes, &m_bins.m_aRoutes, &m_bins.m_aBytes}) {
      std::fill(bins->begin(), bins->end(), 0.0);
    }
  };
  clear();
  std::uint64_t left = m_options.m_nExactNodes;
  double nodes = 0.0;
  bool counted = true;
  for (const OpenStop& stop : open) {
    std::copy(stop.m_pBarred, stop.m_pBarred + m_g.Words(), Level(0));
    m_nCountLength = stop.m_nLength;
    if (!Count(stop.m_nLast, stop.m_dfDist, 0.0, 0, limit, left, nodes)) {
      counted = false;
      break;
    }
  }
  if (counted) {
    m_dfUnderLimit = nodes;
    return Limited() ? UnderFallingThreshold(fill) : nodes;
  }
  clear();
  seed = Mix(seed);
  const std::uint64_t until = m_nSteps + steps;
  double sum = 0.0;
  double samples = 0.0;
  do {
    sum += Sample(open, limit, seed);
    samples += 1.0;
  } while (m_nSteps < until);
  m_dfUnderLimit = sum / samples;
  if (!Limited()) return m_dfUnderLimit;
  // The bins of the mean sample.
  for (std::vector<double>* bins : {&m_bins.m_aNodes, &m_bins.m_aRoutes, &m_bins.m_aBytes}) {
    for (double& bin : *bins) bin /= samples;
  }
  return UnderFallingThreshold(fill);
}

// Counts the nodes below `last` into `nodes`, at most `left` of them;
// false when there are more. Level(depth) holds what the path bars.
bool SubtreeEstimator::Count(Pos last, double dist, double need, std::size_t depth, double limit,
                             std::uint64_t& left, double& nodes) {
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
    const double reach = std::max(need, dist + key[r]);
    Tally(reach, 1.0, y, m_nCountLength + depth + 1, total);
    if (!(total <= m_g.Cutoff()) || y == m_g.Destination()) continue;
    const std::uint64_t* bar = m_g.BarredBy(y);
    for (std::size_t w = 0; w < words; ++w) below[w] = blocked[w] | bar[w];
    if (!Count(y, total, reach, depth + 1, limit, left, nodes)) return false;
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
    const Kept kept{stop.m_nLast, stop.m_nLength, stop.m_dfDist, 1.0, 0.0};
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
        const double reach = std::max(k.m_dfNeed, k.m_dfDist + key[r]);
        Tally(reach, k.m_dfWeight, y, k.m_nLength + 1, total);
        if (!(total <= m_g.Cutoff()) || y == m_g.Destination()) continue;
        const double slack = limit - (k.m_dfDist + key[r]);
        const Kept child{y, k.m_nLength + 1, total, k.m_dfWeight, reach};
        Keep(m_next, StratumOf(child.m_nLength, slack), child, blocked, m_g.BarredBy(y), rng);
      }
    }
  }
  Clear(m_next);
  return nodes;
}

}  // namespace wayfind::engine
