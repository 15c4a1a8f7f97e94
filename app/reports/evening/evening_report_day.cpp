/*
 * Chooses the calendar day an evening report covers and merges two lists of shifts into one. The
 * choice filters shifts by normalised point name, splits them into open and recently closed, sorts
 * the group that applies and turns its first shift into a local midnight. Unreadable moments fall
 * back to today instead of failing. Nothing is kept between calls, and the caller's lists are left
 * unchanged.
 */
#include "reports/evening/evening_report_day.h"

#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "core/words/word_key.h"

#include <algorithm>
#include <chrono>
#include <map>

namespace nurv {
namespace {

std::optional<Instant> readShiftMoment(const std::optional<std::string>& text, const Clock& clock) {
    if (!text) return std::nullopt;
    return parseFlexibleDate(std::string_view(*text), clock);
}

bool isOpenEveningShift(const EmployeeShiftRecord& shift) { return toLowerText(trimText(shift.status)) == "active"; }

std::string eveningShiftKey(const EmployeeShiftRecord& shift) {
    // A blank local id counts as missing. The fallback then leaves an absent start empty, as in
    // "7|P|D|", so records alike in those four parts share one key.
    const std::string local = trimText(shift.local_shift_id.value_or(""));
    if (!local.empty()) return local;
    return std::to_string(shift.id) + "|" + shift.point_name + "|" + shift.date + "|" + shift.started_at.value_or("");
}

// Newest first; a shift without a readable moment sorts last.
template <typename MomentOf>
void sortEveningShiftsNewestFirst(std::vector<EmployeeShiftRecord>& shifts, MomentOf momentOf) {
    std::stable_sort(shifts.begin(), shifts.end(), [&](const EmployeeShiftRecord& a, const EmployeeShiftRecord& b) {
        const std::optional<Instant> x = momentOf(a);
        const std::optional<Instant> y = momentOf(b);
        // Two unreadable moments compare as equal, which keeps the ordering valid for the sort and
        // leaves such shifts in their given order.
        if (x && y) return *x > *y;
        return x.has_value() && !y.has_value();
    });
}

}  // namespace

Instant localDayStart(const Instant& moment) {
    CalendarFields day = moment.toLocal().fields();
    day.hour = day.minute = day.second = day.microsecond = 0;
    return Instant::fromLocalFields(day).value_or(moment);
}

std::optional<Instant> shiftCalendarDay(const EmployeeShiftRecord& shift, const Clock& clock) {
    const std::optional<Instant> moment = shiftEffectiveDate(shift, clock);
    if (!moment) return std::nullopt;
    return localDayStart(*moment);
}

Instant pickEveningReportDay(const Instant& now, const std::string& pointName,
                             const std::vector<EmployeeShiftRecord>& shifts, const Clock& clock) {
    const Instant today = localDayStart(now);
    const std::string point = normaliseWordKey(pointName);
    // Without this return, a blank name would match shifts whose own point name is blank.
    if (point.empty()) return today;
    std::vector<EmployeeShiftRecord> open;
    std::vector<EmployeeShiftRecord> closedLately;
    for (const EmployeeShiftRecord& shift : shifts) {
        if (normaliseWordKey(shift.point_name) != point) continue;
        if (isOpenEveningShift(shift)) {
            open.push_back(shift);
            continue;
        }
        const std::optional<Instant> completed = readShiftMoment(shift.completed_at, clock);
        // A closing time after now is refused and the limit is inclusive: at 03:00 a shift closed
        // at 19:00 counts, one closed at 18:59 does not.
        if (completed && *completed <= now && now - *completed <= std::chrono::hours(8)) closedLately.push_back(shift);
    }
    std::vector<EmployeeShiftRecord>* chosen = &open;
    if (open.empty()) {
        // Hour 5 still passes, so 05:59 looks at closed shifts and 06:00 gives today. An open
        // shift skips this test at whatever hour.
        if (now.toLocal().fields().hour > 5) return today;
        chosen = &closedLately;
        sortEveningShiftsNewestFirst(
            closedLately, [&](const EmployeeShiftRecord& s) { return readShiftMoment(s.completed_at, clock); });
    } else {
        sortEveningShiftsNewestFirst(open, [&](const EmployeeShiftRecord& s) {
            const std::optional<Instant> started = readShiftMoment(s.started_at, clock);
            return started ? started : readShiftMoment(std::optional<std::string>(s.date), clock);
        });
    }
    // Guards front(): the closed group can be empty here, the open one cannot.
    if (chosen->empty()) return today;
    return shiftCalendarDay(chosen->front(), clock).value_or(today);
}

std::vector<EmployeeShiftRecord> mergeEveningReportShifts(const std::vector<EmployeeShiftRecord>& loaded,
                                                          const std::vector<EmployeeShiftRecord>& fresh) {
    std::vector<EmployeeShiftRecord> merged;
    // Positions are stored, not pointers, because merged may move its elements as it grows.
    std::map<std::string, std::size_t> placeOf;
    const auto put = [&](const EmployeeShiftRecord& shift) {
        const std::string key = eveningShiftKey(shift);
        const auto found = placeOf.find(key);
        if (found != placeOf.end()) {
            merged[found->second] = shift;
            return;
        }
        placeOf.emplace(key, merged.size());
        merged.push_back(shift);
    };
    // Loaded shifts go first so that a fresh one overwrites them; repeats within one list also
    // collapse to the last.
    for (const EmployeeShiftRecord& shift : loaded) put(shift);
    for (const EmployeeShiftRecord& shift : fresh) put(shift);
    return merged;
}

}  // namespace nurv
