/*
 * Adapts the shell's local search to the service interface of the search palette. Searches,
 * frequent terms and query counts are forwarded to the local search, with hits converted field by
 * field on the way. Opening a hit is different: it is detached from the palette and continues on a
 * later turn, guarded by the lifetime token of the search service.
 */
#include "shell/frame/palette_search_service.h"

#include "core/async/async_time.h"
#include "shell/search/local_search_service.h"
#include "shell/state/app_shell_state.h"

#include <utility>

namespace nurv {

namespace {

// The shell and the record sources belong to the runtime that owns the
// search service: once the window has closed during the wait, nothing opens.
QCoro::Task<void> openOnNextTurn(AppShellState* shell, std::weak_ptr<const bool> shellAlive, FoundRecordSources sources,
                                 LocalSearchHit hit) {
    // The clock is fetched before the coroutine suspends, while the shell is still there. The zero
    // wait lets the palette's own call return first.
    co_await sleepFor(&shell->clock(), Duration::zero());
    // Must come before any further use of the shell pointer, which may dangle once the token has
    // expired.
    if (shellAlive.expired()) co_return;
    co_await openFoundRecord(shell, std::move(sources), std::move(hit));
}

}  // namespace

FoundSearchHit toFoundSearchHit(const LocalSearchHit& hit) {
    // The fields are matched by position, so both hit types must keep the order kind, title,
    // subtitle, section, key.
    return {hit.kind, hit.title, hit.subtitle, hit.section, hit.key};
}

LocalSearchHit toLocalSearchHit(const FoundSearchHit& hit) {
    return {hit.kind, hit.title, hit.subtitle, hit.section, hit.key};
}

ShellSearchResult toShellSearchResult(const WorkspaceSearchResult& result) {
    ShellSearchResult shown{result.kind, result.key, result.title, result.subtitle, std::nullopt};
    // A suggestion without a record behind it keeps an empty hit.
    if (result.hit) shown.hit = toFoundSearchHit(*result.hit);
    return shown;
}

// The shell and the search are held by reference and must outlive this service; the sources are
// its own and are copied for each opening.
ShellPaletteSearchService::ShellPaletteSearchService(AppShellState& shell, LocalSearchService& search,
                                                     FoundRecordSources sources)
    : shell_(shell), search_(search), sources_(std::move(sources)) {}

QCoro::Task<std::vector<FoundSearchHit>> ShellPaletteSearchService::searchLocalCaches(std::string text) {
    const std::vector<LocalSearchHit> hits = co_await search_.searchLocalCaches(std::move(text));
    std::vector<FoundSearchHit> found;
    for (const LocalSearchHit& hit : hits) found.push_back(toFoundSearchHit(hit));
    co_return found;
}

QCoro::Task<std::vector<std::string>> ShellPaletteSearchService::frequentSearchTerms() {
    // The task is passed on as it is, so a failure reaches whoever awaits it.
    return search_.frequentSearchTerms();
}

QCoro::Task<void> ShellPaletteSearchService::recordSearchFrequency(std::string query) {
    return search_.recordSearchFrequency(std::move(query));
}

void ShellPaletteSearchService::openFoundRecord(FoundSearchHit hit) {
    // Runs on its own once the palette has gone; it reports its own failures.
    static_cast<void>(openOnNextTurn(&shell_, search_.lifetime(), sources_, toLocalSearchHit(hit)));
}

}  // namespace nurv
