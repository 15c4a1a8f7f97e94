#include "staff/schedule/schedule_rules.h"

#include "cache/records/record_predicates.h"
#include "core/base/text.h"
#include "core/words/word_key.h"
#include "session/scope/point_scope.h"
#include "staff/employees/staff_shared.h"
#include "staff/schedule/work_schedule_state.h"

#include <QString>

#include <algorithm>
#include <array>
#include <iterator>

namespace nurv {

namespace {

// A plain YYYY-MM-DD date, read without the general date reader.
std::optional<QDate> plainIsoDate(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const auto number = [&text](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    if (!date.isValid()) return std::nullopt;
    return date;
}

std::optional<QDate> effectiveDay(const EmployeeShiftRecord& shift, const Clock& clock) {
    // Nearly every row carries its day as a plain date: the first field.
    if (const std::optional<QDate> plain = plainIsoDate(shift.date)) return plain;
    const std::optional<Instant> moment = shiftEffectiveDate(shift, clock);
    if (!moment) return std::nullopt;
    const CalendarFields fields = moment->toLocal().fields();
    return QDate(fields.year, fields.month, fields.day);
}

bool sameMonth(const QDate& a, const QDate& b) { return a.year() == b.year() && a.month() == b.month(); }

// For each employee, the indexes (in list order) of the rows that belong to
// it as recordBelongsToEmployee says: the same id, or the same non-empty
// normalised name. Each row's name is normalised once.
std::vector<std::vector<std::size_t>> rowsOfEmployees(const std::vector<EmployeeRecord>& employees,
                                                      const std::vector<EmployeeShiftRecord>& shifts) {
    std::map<std::int64_t, std::vector<std::size_t>> byId;
    std::map<std::string, std::vector<std::size_t>> byName;
    for (std::size_t i = 0; i < shifts.size(); ++i) {
        if (shifts[i].employee_id) byId[*shifts[i].employee_id].push_back(i);
        std::string name = normaliseWordKey(shifts[i].employee_name);
        if (!name.empty()) byName[std::move(name)].push_back(i);
    }
    std::vector<std::vector<std::size_t>> result;
    result.reserve(employees.size());
    for (const EmployeeRecord& employee : employees) {
        std::vector<std::size_t> rows;
        if (const auto found = byId.find(employee.id); found != byId.end()) rows = found->second;
        const std::string name = normaliseWordKey(employee.name);
        if (!name.empty()) {
            if (const auto found = byName.find(name); found != byName.end()) {
                std::vector<std::size_t> merged;
                std::set_union(rows.begin(), rows.end(), found->second.begin(), found->second.end(),
                               std::back_inserter(merged));
                rows = std::move(merged);
            }
        }
        result.push_back(std::move(rows));
    }
    return result;
}

}  // namespace

QDate scheduleToday(const Clock& clock) {
    const CalendarFields fields = clock.now().toLocal().fields();
    return QDate(fields.year, fields.month, fields.day);
}

bool isShiftDayAfterToday(const EmployeeShiftRecord& shift, const QDate& today, const Clock& clock) {
    const std::optional<QDate> day = effectiveDay(shift, clock);
    return day && isDayAfterToday(*day, today);
}

bool isPlannedShift(const EmployeeShiftRecord& shift, const QDate& today, const Clock& clock) {
    return !isCancelledShiftStatus(shift) && !isStatusActive(shift) && isShiftDayAfterToday(shift, today, clock);
}

bool isCompletedScheduleShift(const EmployeeShiftRecord& shift, const QDate& today, const Clock& clock) {
    return !isCancelledShiftStatus(shift) && !isStatusActive(shift) && !isPlannedShift(shift, today, clock);
}

bool isScheduleShownShift(const EmployeeShiftRecord& shift) {
    return isWorkScheduleRecord(shift) || isStatusActive(shift);
}

bool isShiftInScheduleMonth(const WorkScheduleScreenState& state, const EmployeeShiftRecord& shift,
                            const Clock& clock) {
    if (!isScheduleShownShift(shift)) return false;
    const std::optional<QDate> day = effectiveDay(shift, clock);
    return day && sameMonth(*day, state.month);
}

std::vector<EmployeeRecord> filteredScheduleEmployees(const WorkScheduleScreenState& state,
                                                      const std::vector<EmployeeRecord>& employees) {
    bool number = false;
    const qlonglong id = QString::fromStdString(trimText(state.employeeFilter)).toLongLong(&number);
    if (!number) return employees;
    std::vector<EmployeeRecord> shown;
    for (const EmployeeRecord& employee : employees)
        if (employee.id == id) shown.push_back(employee);
    return shown;
}

ScheduleMonthCounts scheduleMonthCounts(const std::vector<EmployeeRecord>& shown,
                                        const std::vector<EmployeeShiftRecord>& monthRows, int daysInMonth,
                                        const QDate& today, const Clock& clock) {
    ScheduleMonthCounts counts;
    counts.employees = static_cast<std::int64_t>(shown.size());
    // A row counts once, whichever shown employees it belongs to.
    std::vector<bool> ofShown(monthRows.size(), false);
    for (const std::vector<std::size_t>& rowsOfOne : rowsOfEmployees(shown, monthRows))
        for (const std::size_t i : rowsOfOne) ofShown[i] = true;
    std::int64_t rows = 0;
    for (std::size_t i = 0; i < monthRows.size(); ++i) {
        if (!ofShown[i]) continue;
        const EmployeeShiftRecord& shift = monthRows[i];
        ++rows;
        // The same rules as isPlannedShift and isCompletedScheduleShift, the
        // row's day read once.
        if (isCancelledShiftStatus(shift)) continue;
        if (isStatusActive(shift)) {
            ++counts.active;
            continue;
        }
        const std::optional<QDate> day = effectiveDay(shift, clock);
        if (day && isDayAfterToday(*day, today))
            ++counts.planned;
        else
            ++counts.completed;
    }
    counts.freeDays = std::max<std::int64_t>(0, daysInMonth * counts.employees - rows);
    return counts;
}

ScheduleCellState scheduleCellState(const std::optional<EmployeeShiftRecord>& shift, const QDate& day,
                                    const QDate& today) {
    if (!shift) return ScheduleCellState::empty;
    if (isStatusActive(*shift)) return ScheduleCellState::active;
    if (isCancelledShiftStatus(*shift)) return ScheduleCellState::empty;
    return isDayAfterToday(day, today) ? ScheduleCellState::planned : ScheduleCellState::completed;
}

std::optional<int> scheduleShiftDayInMonth(const EmployeeShiftRecord& shift, const QDate& month, const Clock& clock) {
    const std::optional<QDate> day = effectiveDay(shift, clock);
    if (!day || !sameMonth(*day, month)) return std::nullopt;
    return day->day();
}

PlannedShiftsByDay indexPlannedShiftsByDay(const std::vector<EmployeeRecord>& employees,
                                           const std::vector<EmployeeShiftRecord>& shifts, const QDate& month,
                                           const Clock& clock) {
    // Each shift's day once, not once per employee.
    std::vector<std::optional<int>> days;
    days.reserve(shifts.size());
    for (const EmployeeShiftRecord& shift : shifts)
        days.push_back(isScheduleShownShift(shift) ? scheduleShiftDayInMonth(shift, month, clock) : std::nullopt);
    const std::vector<std::vector<std::size_t>> owned = rowsOfEmployees(employees, shifts);
    PlannedShiftsByDay index;
    for (std::size_t e = 0; e < employees.size(); ++e) {
        std::map<int, EmployeeShiftRecord>& byDay = index[employees[e].id];
        for (const std::size_t i : owned[e]) {
            if (!days[i]) continue;
            const EmployeeShiftRecord& shift = shifts[i];
            const auto held = byDay.find(*days[i]);
            if (held == byDay.end())
                byDay.emplace(*days[i], shift);
            else if (shiftRowPriority(shift) > shiftRowPriority(held->second))
                held->second = shift;
        }
    }
    return index;
}

std::string abbreviatePointName(const std::string& name) {
    const std::vector<std::string> words = splitAtWhiteSpace(trimText(name));
    if (words.empty()) return {};
    if (words.size() < 2) {
        // A longer word keeps three characters and the abbreviation's dot:
        // four bare letters read as a word cut at the cell's edge.
        const QString word = toQString(words.front());
        QString head;
        int characters = 0;
        int i = 0;
        for (; i < word.size() && characters < 4; ++characters) {
            const int length = word.at(i).isHighSurrogate() && i + 1 < word.size() ? 2 : 1;
            if (characters < 3) head += word.mid(i, length);
            i += length;
        }
        if (i >= word.size()) return word.toStdString();
        return (head + u'.').toStdString();
    }
    QString letters;
    for (std::size_t i = 0; i < words.size() && i < 3; ++i) {
        const QString word = toQString(words[i]);
        const int length = word.size() > 1 && word.at(0).isHighSurrogate() ? 2 : 1;
        letters += word.left(length).toUpper();
    }
    return letters.toStdString();
}

std::optional<RentalPoint> pointOfPlannedShift(const EmployeeShiftRecord& shift,
                                               const std::vector<RentalPoint>& points) {
    const std::string name = toLowerText(trimText(shift.point_name));
    if (name.empty()) return std::nullopt;
    for (const RentalPoint& point : points)
        if (toLowerText(trimText(point.name)) == name) return point;
    return std::nullopt;
}

std::vector<RentalPoint> sortPointsForEmployee(const std::vector<RentalPoint>& points, const EmployeeRecord& employee) {
    std::vector<RentalPoint> sorted = points;
    const auto own = [&employee](const RentalPoint& point) {
        return sameNormalisedName(point.name, employee.point_name);
    };
    std::stable_sort(sorted.begin(), sorted.end(), [&own](const RentalPoint& a, const RentalPoint& b) {
        const bool ownA = own(a);
        const bool ownB = own(b);
        if (ownA != ownB) return ownA;
        return QString::fromStdString(a.name).localeAwareCompare(QString::fromStdString(b.name)) < 0;
    });
    return sorted;
}

int scheduleGridMinimumWidth(int dayCount) { return kScheduleNameColumnWidth + kScheduleDayColumnWidth * dayCount; }

double multiDateDayWidth(double availableWidth, int dayCount) {
    if (dayCount <= 0) return 44;
    return std::clamp((availableWidth - kMultiDateNameColumnWidth) / dayCount, 44.0, 120.0);
}

std::string weekdayAbbreviation(int dayOfWeek) {
    static const std::array<const char*, 7> names = {"ПН", "ВТ", "СР", "ЧТ", "ПТ", "СБ", "ВС"};
    if (dayOfWeek < 1 || dayOfWeek > 7) return {};
    return names[static_cast<std::size_t>(dayOfWeek - 1)];
}

ScheduleDayMarkers scheduleDayMarkersOf(const std::vector<EmployeeRecord>& employees,
                                        const std::vector<EmployeeShiftRecord>& rows, const QDate& month,
                                        const QDate& today, const Clock& clock) {
    const std::vector<std::vector<std::size_t>> owned = rowsOfEmployees(employees, rows);
    ScheduleDayMarkers markers;
    for (std::size_t e = 0; e < employees.size(); ++e) {
        for (const std::size_t i : owned[e]) {
            const EmployeeShiftRecord& shift = rows[i];
            if (!isWorkScheduleRecord(shift) || isCancelledShiftStatus(shift)) continue;
            const std::optional<int> day = scheduleShiftDayInMonth(shift, month, clock);
            if (!day) continue;
            ScheduleDayMarker marker;
            marker.pointName = shift.point_name;
            if (isStatusActive(shift))
                marker.state = ScheduleCellState::active;
            else
                marker.state = isDayAfterToday(QDate(month.year(), month.month(), *day), today)
                                   ? ScheduleCellState::planned
                                   : ScheduleCellState::completed;
            markers[employees[e].id][*day] = marker;
        }
    }
    return markers;
}

}  // namespace nurv
