#pragma once
// The global search over the local data of both backend generations, with
// the per-user count of the search texts that opened a hit. One service per
// window; the search palette is handed the same one.

#include "core/base/clock.h"
#include "core/database/main_database.h"
#include "core/database/ui_preference_store.h"
#include "shell/search/local_search_hit.h"
#include "shell/search/local_search_queries.h"

#include <QCoroTask>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kSearchFrequencyPreference = "global_search.frequency.v1";
inline constexpr std::size_t kSearchFrequencyLimit = 30;

struct SearchFrequencyEntry {
    std::int64_t count = 0;
    std::int64_t lastUsed = 0;  // milliseconds since the epoch, UTC

    bool operator==(const SearchFrequencyEntry&) const = default;
};

// Trimmed, every run of white space one blank.
std::string cleanSearchQuery(const std::string& query);

// The stored entries: anything but a JSON object reads as none; values that
// are not objects are skipped; counts and times that are not whole numbers
// read as 0. In stored order.
std::vector<std::pair<std::string, SearchFrequencyEntry>> readSearchFrequencies(const std::string& text);

// Higher counts first, then the later use.
bool compareSearchFrequencies(const std::pair<std::string, SearchFrequencyEntry>& a,
                              const std::pair<std::string, SearchFrequencyEntry>& b);
inline constexpr std::size_t kFrequentQueryCount = 5;

class LocalSearchService {
public:
    // `database` is the service's own holder: its connection is opened at the
    // first search and kept.
    LocalSearchService(std::unique_ptr<MainDatabase> database, UiPreferenceStore& preferences,
                       Clock& clock = Clock::system());

    // Clients, inventory, parts, services and repairs, at most four of each,
    // in this order; nothing for a query under 2 characters.
    QCoro::Task<std::vector<LocalSearchHit>> searchLocalCaches(std::string query);

    // Counts the search text for the signed-in user; at most 30 texts stay.
    QCoro::Task<void> recordSearchFrequency(std::string query);

    // The signed-in user's most frequent search texts, at most 5.
    QCoro::Task<std::vector<std::string>> frequentSearchTerms();

    UiPreferenceStore& preferences() { return preferences_; }

    // Expires with the service. The service lives no longer than the shell
    // runtime that owns it, so a coroutine that began a search and waits
    // goes on touching the shell only while this has not expired.
    std::weak_ptr<const bool> lifetime() const { return alive_; }

private:
    std::unique_ptr<MainDatabase> database_;
    UiPreferenceStore& preferences_;
    Clock& clock_;
    // Prepared once per change of the data, not per keystroke.
    LocalSearchRows rows_;
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace nurv
