#pragma once
// The shell's side of the search views: the palette's service over the
// shell's local search and the opening of found records, and the hits and
// suggestions converted between the shell's records and the frame's.

#include "navigation/next_frame/global_search_palette.h"
#include "shell/search/local_search_hit.h"
#include "shell/state/found_record_opening.h"

namespace nurv {

class AppShellState;
class LocalSearchService;

FoundSearchHit toFoundSearchHit(const LocalSearchHit& hit);
LocalSearchHit toLocalSearchHit(const FoundSearchHit& hit);
ShellSearchResult toShellSearchResult(const WorkspaceSearchResult& result);

class ShellPaletteSearchService final : public GlobalSearchPaletteService {
public:
    ShellPaletteSearchService(AppShellState& shell, LocalSearchService& search, FoundRecordSources sources);

    QCoro::Task<std::vector<FoundSearchHit>> searchLocalCaches(std::string text) override;
    QCoro::Task<std::vector<std::string>> frequentSearchTerms() override;
    QCoro::Task<void> recordSearchFrequency(std::string query) override;
    void openFoundRecord(FoundSearchHit hit) override;

private:
    AppShellState& shell_;
    LocalSearchService& search_;
    FoundRecordSources sources_;
};

}  // namespace nurv
