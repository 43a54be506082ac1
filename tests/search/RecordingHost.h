#pragma once
// A host that records what a route search shows it, and a runner that gives
// a search's result beside that record. Free of any test framework, so the
// fuzz targets use it too.

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "search/Search.h"

namespace wayfind::testing {

class RecordingHost : public ISearchHost {
 public:
  void ShowMessage(const std::string& text) override { m_aMessages.push_back(text); }
  void SetProgress(int position) override {
    m_nProgress = position;
    ++m_nProgressCalls;
  }
  void SetCountText(const std::string& text) override { m_szCount = text; }

  std::vector<std::string> m_aMessages;
  std::string m_szCount;
  int m_nProgress = -1;
  std::size_t m_nProgressCalls = 0;
};

// A search's result and what its host was shown.
struct SearchRun {
  SearchResult m_result;
  RecordingHost m_host;
};

// Runs `find` (the search or the reference search) to its end.
template <class Find>
SearchRun RunSearch(Find&& find, const CCatalogue& catalogue, const SearchRequest& request) {
  SearchRun run;
  const std::atomic<bool> cancel{false};
  run.m_result = find(catalogue, request, run.m_host, cancel);
  return run;
}

}  // namespace wayfind::testing
