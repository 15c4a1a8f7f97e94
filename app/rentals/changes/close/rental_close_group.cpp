/*
 * Works out how long a rental ran in whole minutes, and gathers the rentals being closed into
 * groups with a planned and an actual total. The two parts are independent: the grouping takes its
 * time-based prices from the function the caller hands in.
 */
#include "rentals/changes/close/rental_close_group.h"

#include "core/base/text.h"
#include "rentals/operations/rules/rental_durations.h"

#include <chrono>
#include <map>
#include <string>

namespace nurv {

std::int64_t elapsedRentalMinutes(const RentalRecord& item, const Instant& now) {
    const std::optional<Instant> issued = parseDateTextLocal(item.created_at);
    std::optional<Instant> start = parseDateTextLocal(item.start_time);
    if (!start) start = issued;
    if (!start) return 0;
    const Instant end = parseDateTextLocal(item.closed_at).value_or(now);
    // A rental issued for a later start (a board slot ahead of now, the
    // night tariff's evening) and ended before that start arrived ran from
    // its issue.
    if (!(*start < end) && issued && *issued < end) start = issued;
    // The cast cuts towards zero: 10:00:00 to 11:30:59 gives 90. The count is negative when
    // neither the start nor the issue lies before the end.
    return std::chrono::duration_cast<std::chrono::minutes>(end - *start).count();
}

std::vector<RentalCloseGroup> groupRentalItemsForClose(const std::vector<RentalRecord>& items,
                                                       const RentalItemPriceNow& currentPrice) {
    std::vector<RentalCloseGroup> groups;
    std::map<std::string, std::size_t> byKey;
    for (const RentalRecord& item : items) {
        const std::string groupId = trimText(item.group_id.value_or(std::string()));
        const std::string key = groupId.empty() ? "id:" + std::to_string(item.id) : "g:" + groupId;
        // emplace leaves a known key alone and hands back its first index. The map holds indexes,
        // not references, because emplace_back can move the groups.
        const auto [it, added] = byKey.emplace(key, groups.size());
        if (added) groups.emplace_back();
        RentalCloseGroup& group = groups[it->second];
        group.items.push_back(item);
        group.plannedTotal += item.price.isPositive() ? item.price : Money();
        group.actualTotal += currentPrice ? currentPrice(item) : Money();
    }
    return groups;
}

}  // namespace nurv
