/*
 * Finds who is on today's work schedule at a point when the employee opening the shift is not.
 * lookupScheduledColleagues reads the schedule rows from the local cache and passes them to
 * scheduledColleagueNames, which returns nothing if the opener is among them and otherwise the
 * distinct names. A failed read is logged and gives an empty list.
 */
#include "cash/shifts/intents/scheduled_colleagues.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/words/word_key.h"

#include <exception>
#include <set>

namespace nurv {

namespace {

std::string colleagueNameKey(const std::string& name) { return normaliseWordKey(foldYo(name)); }

// Missing keys, nulls and payloads that aren't objects all come back as empty text, so callers
// need only one emptiness test.
std::string colleaguePayloadText(const CachedEntityRecord& row, const char* key) {
    if (!row.payload.is_object()) return std::string();
    const auto found = row.payload.find(key);
    if (found == row.payload.end() || found->is_null()) return std::string();
    return trimText(jsonTextForm(*found));
}

}  // namespace

std::vector<std::string> scheduledColleagueNames(const std::string& openerId, const std::string& openerName,
                                                 const std::vector<ScheduledColleague>& colleagues) {
    const std::string id = toLowerText(trimText(openerId));
    const std::string name = colleagueNameKey(openerName);
    // The whole list is searched before any name is collected, since the opener may be its last
    // entry. Either the id or the name is enough for a match; empty values never match.
    for (const ScheduledColleague& colleague : colleagues) {
        if (!id.empty() && toLowerText(trimText(colleague.employee_id)) == id) return {};
        if (!name.empty() && colleagueNameKey(colleague.employee_name) == name) return {};
    }
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const ScheduledColleague& colleague : colleagues) {
        const std::string key = colleagueNameKey(colleague.employee_name);
        // The first spelling of a name is kept, in row order; later rows with the same key are
        // dropped.
        if (key.empty() || !seen.insert(key).second) continue;
        names.push_back(trimText(colleague.employee_name));
    }
    return names;
}

std::vector<ScheduledColleague> readScheduledShiftRows(EntityCacheStore& store, const Instant& today,
                                                       const RentalPoint& point) {
    const std::string key = trimText(point.external_id.value_or(""));
    if (key.empty()) return {};
    EntityCacheQuery query;
    query.pointId = key;
    query.businessDateFrom = formatDateYmd(today);
    // Both bounds are the same day, taken from the date as passed in; lookupScheduledColleagues
    // converts the clock to local time first, so the day is the desk's and not UTC's.
    query.businessDateTo = query.businessDateFrom;
    std::vector<ScheduledColleague> colleagues;
    for (const CachedEntityRecord& row : store.queryEntityCacheRows("cash_shifts", query)) {
        // The query covers cash_shifts rows in general, so actual shifts are filtered out here and
        // only schedule entries remain.
        if (toLowerText(colleaguePayloadText(row, "schedule_source")) != "work_schedule") continue;
        if (toLowerText(colleaguePayloadText(row, "point_id")) != toLowerText(key)) continue;
        if (!colleaguePayloadText(row, "deleted_at").empty()) continue;
        const std::string name = colleaguePayloadText(row, "employee_name");
        if (name.empty()) continue;
        colleagues.push_back({toLowerText(colleaguePayloadText(row, "employee_id")), name});
    }
    return colleagues;
}

std::vector<std::string> lookupScheduledColleagues(EntityCacheStore& store, const Clock& clock,
                                                   const RentalPoint& point, const EmployeeRecord& employee,
                                                   const std::function<void(const std::string&)>& log) {
    try {
        const std::vector<ScheduledColleague> rows = readScheduledShiftRows(store, clock.now().toLocal(), point);
        return scheduledColleagueNames(employee.local_ref.value_or(""), employee.name, rows);
    } catch (const std::exception& error) {
        // The log callback may be empty, and calling an empty std::function would throw out of
        // this handler. The caller can't tell a failed lookup from a day without colleagues.
        if (log) log(std::string("shift_opener:schedule_lookup skipped error=") + error.what());
    }
    return {};
}

}  // namespace nurv
