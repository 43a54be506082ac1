// A route search on small worlds against the plain reference search: the
// first bytes choose the options, places and cutoff, the rest is the
// locations file (cut to a few records, so the reference stays quick).
// Routes, stops, distances to the bit, messages and texts must agree.

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ReferenceSearch.h"
#include "catalogue/Catalogue.h"
#include "catalogue/Labels.h"
#include "search/Search.h"
#include "tests/search/RecordingHost.h"

namespace {

using namespace wayfind;
using Run = testing::SearchRun;

constexpr std::size_t kMaxRecords = 9;
constexpr std::size_t kMaxComparedRoutes = 2000;

// The file's header and at most kMaxRecords further lines.
std::string_view FewLines(std::string_view bytes) {
  std::size_t end = 0;
  for (std::size_t lines = 0; lines <= kMaxRecords && end < bytes.size(); ++lines) {
    const std::size_t nl = bytes.find('\n', end);
    end = nl == std::string_view::npos ? bytes.size() : nl + 1;
  }
  return bytes.substr(0, end);
}

PlaceChoice Place(std::uint8_t code, std::size_t total) {
  if (total > 0 && code < 200) return PlaceChoice::Picked(static_cast<LocIdx>(code % total));
  PlaceChoice typed;
  typed.m_szLat = std::to_string(code % 11);
  typed.m_szLon = std::to_string(code % 7);
  typed.m_nLatDir = code & 1;
  typed.m_nLonDir = (code >> 1) & 1;
  return typed;
}

void ExpectSame(const Run& want, const Run& got) {
  const CRouteOrder& a = want.m_result.m_aRoutes;
  const CRouteOrder& b = got.m_result.m_aRoutes;
  if (a.size() != b.size()) __builtin_trap();
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::bit_cast<std::uint64_t>(a.Distance(i)) != std::bit_cast<std::uint64_t>(b.Distance(i))) __builtin_trap();
    const auto sa = a.Stops(i), sb = b.Stops(i);
    if (!std::equal(sa.begin(), sa.end(), sb.begin(), sb.end())) __builtin_trap();
  }
  if (std::bit_cast<std::uint64_t>(want.m_result.m_dfOrigDistance) !=
      std::bit_cast<std::uint64_t>(got.m_result.m_dfOrigDistance))
    __builtin_trap();
  if (want.m_result.m_aTemp.size() != got.m_result.m_aTemp.size()) __builtin_trap();
  if (want.m_host.m_aMessages != got.m_host.m_aMessages || want.m_host.m_szCount != got.m_host.m_szCount)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  CCatalogue catalogue;
  catalogue.LoadLocationsFromBytes(FewLines(std::string_view(reinterpret_cast<const char*>(data) + 6, size - 6)));
  PrepareCatalogue(catalogue);
  const std::size_t total = catalogue.m_nTotal;
  SearchRequest request;
  const std::uint8_t flags = data[0];
  request.m_options.m_bQuickSearch = flags & 1;
  request.m_options.m_bUseTowns = flags & 2;
  request.m_options.m_bUseTiedLifestone = flags & 4;
  request.m_options.m_bUseTiedPortal = flags & 8;
  // Tenths up to 25.5; the top codes are the special values.
  request.m_options.m_dfCutOff = data[1] == 255 ? std::numeric_limits<double>::infinity() : data[1] / 10.0;
  request.m_source = Place(data[2], total);
  request.m_destination = Place(data[3], total);
  if (total > 0) {
    request.m_nTiedLifestone = data[4] < 250 ? static_cast<LocIdx>(data[4] % total) : kNoLocation;
    request.m_nTiedPortal = data[5] < 250 ? static_cast<LocIdx>(data[5] % total) : kNoLocation;
  }
  const Run got = testing::RunSearch(FindRoutes, catalogue, request);
  // The reference puts each route into its order by insertion, so its time
  // grows with the square of the routes: 20,000 took one input 18 s under
  // the sanitizers, near the fuzzer's time limit. Larger searches are not
  // compared.
  if (got.m_result.m_aRoutes.size() > kMaxComparedRoutes) return 0;
  const Run want = testing::RunSearch(reference::FindRoutes, catalogue, request);
  ExpectSame(want, got);
  return 0;
}
