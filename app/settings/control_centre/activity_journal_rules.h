#pragma once
// The activity journal's rules below its panel: the page request's query,
// the merge of an appended page, the display order, the sort switch, the
// picked dates, the filter bar widths, a row's link and success mark, and
// the note on a late server receipt.

#include "core/base/instant.h"
#include "core/net/http_types.h"
#include "settings/control_centre/control_centre_records.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr int kActivityJournalPageSize = 50;

struct ActivityJournalRange {
    Instant from;  // local, 00:00:00 of its day
    Instant to;    // local, 23:59:59 of its day
};

// The query of one page: the local bounds in UTC ISO-8601, the trimmed
// filters when not empty, include_filters for the first page, limit 50 and
// the offset.
QueryParameters activityJournalQuery(const std::optional<Instant>& from, const std::optional<Instant>& to,
                                     const std::string& search, const std::string& pointId,
                                     const std::string& actorUserId, int offset);

// The local day of a moment at 00:00:00, or at 23:59:59 for the end.
Instant journalDayBound(const Instant& moment, bool endOfDay);
// The stored yyyy-MM-dd text's day, else the day of `now`.
Instant storedJournalDay(const std::optional<std::string>& stored, const Instant& now, bool endOfDay);
// A picked from day moves to onto it when the range would invert; a picked
// to day moves from likewise.
ActivityJournalRange applyPickedJournalDate(ActivityJournalRange range, const Instant& picked, bool isFrom);

// Appending: the loaded entries and the answer's new ids, total and limit
// of the answer, its options unless it has none. Otherwise the answer.
ActivityJournalPage mergeActivityJournalPage(const std::optional<ActivityJournalPage>& current,
                                             ActivityJournalPage answer, bool append);

struct ActivityJournalSort {
    std::string column = "date";
    bool ascending = false;
    friend bool operator==(const ActivityJournalSort&, const ActivityJournalSort&) = default;
};
// The same column flips; another starts ascending, "date" descending.
ActivityJournalSort setActivityJournalSort(ActivityJournalSort sort, const std::string& column);
// A sorted copy: employee, point, description or result by text ignoring
// case, anything else by time (absent first); ties by time; reversed
// unless ascending.
std::vector<ActivityJournalEntry> sortActivityJournalRows(const std::vector<ActivityJournalEntry>& entries,
                                                          const ActivityJournalSort& sort);

// The width of each of the five filter controls at the available width.
int activityJournalFilterWidth(int availableWidth);
// A next page is due while scrolling.
bool activityJournalNextPageDue(int distanceToEnd, bool loading, const std::optional<ActivityJournalPage>& page);

// The result's words of success: success, ok, выполнено, успешно.
bool isActivityJournalSuccess(const std::string& result);
// Opened from a row: an action given, an entity id and one of the six
// record kinds.
bool canOpenActivityJournalEntry(const ActivityJournalEntry& entry, bool hasOpenAction);
// Empty under a minute apart; else the note with days, hours and (without
// days) minutes.
std::string describeLateServerReceipt(const std::optional<Instant>& occurred, const std::optional<Instant>& received);

}  // namespace nurv
