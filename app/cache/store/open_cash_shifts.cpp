/*
 * Collects the open shifts by following slice cursors until a slice reports nothing further. The
 * cursor starts empty and moves on after each slice, while the sets of seen ids and cursors span
 * the whole run.
 */
#include "cache/store/open_cash_shifts.h"

#include "core/base/errors.h"

#include <set>
#include <unordered_set>

namespace nurv {

std::vector<CachedEntityRecord> listOpenCashShifts(EntityCacheStore& store, const std::optional<RentalPoint>& point,
                                                   const std::map<std::string, RentalPoint>& cachedPoints,
                                                   const CashPointIdentifiers& identifiers) {
    TimelinePointFilter filter;
    if (point) {
        filter.pointIds = identifiers(*point, cachedPoints);
        // A call without a point sends an empty id list too, so going on would not limit the query
        // to this point.
        if (filter.pointIds.empty()) return {};
    }
    std::vector<CachedEntityRecord> shifts;
    std::unordered_set<std::string> seenIds;
    std::set<std::string> seenCursors;
    std::optional<TimelineCursor> cursor;
    while (true) {
        EntityTimelineSlice slice = store.queryEntityTimelineSlice("cash_shifts", cursor, "open", 500, filter);
        for (CachedEntityRecord& record : slice.rows) {
            if (seenIds.insert(record.entity_id).second) shifts.push_back(std::move(record));
        }
        if (!slice.has_more) return shifts;
        if (!slice.next_cursor) throw StateError("Open cash shift query returned an incomplete cursor");
        // A cursor met before would read the same slice again and loop without end.
        if (!seenCursors.insert(timelineCursorKey(*slice.next_cursor)).second) {
            throw StateError("Open cash shift cursor did not advance");
        }
        cursor = std::move(slice.next_cursor);
    }
}

}  // namespace nurv
