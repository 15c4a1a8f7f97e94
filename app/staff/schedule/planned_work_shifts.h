#pragma once
// A planned work shift: one employee at one point on one calendar day,
// stored as a closed cash shift without money marked "work_schedule". On
// the next backend it is a `cash_shifts` entity under one id per employee,
// point and day, written with its outbox event; on the legacy backend a
// shifts_cache row with its queued table operation, both in one
// transaction.

#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/base/json.h"

#include <QDate>

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

class BusinessOperationStore;
class MainDatabase;

inline constexpr const char* kScheduleNotChangedTitle = "График не изменён";
inline constexpr const char* kWorkScheduleSource = "work_schedule";
inline constexpr const char* kScheduleEditRefused = "У пользователя нет права «Изменение» в разделе «График».";
inline constexpr const char* kScheduleChoosePoint = "Выберите точку для смены.";
inline constexpr const char* kSchedulePointWithoutServerId = "У выбранной точки нет серверного идентификатора.";
inline constexpr const char* kSchedulePlannedShiftMissing =
    "Не найдена плановая смена для удаления. Обновите график и повторите.";
inline constexpr const char* kScheduleShiftAdded = "Смена добавлена в график и зарплату";
inline constexpr const char* kScheduleShiftRemoved = "Плановая смена снята из графика";
inline constexpr const char* kScheduleShiftKept = "График не изменен: реальная кассовая смена не удаляется из плана";

// 09:00 and 18:00 local time of the day, as UTC ISO-8601 with milliseconds.
struct PlannedShiftTimes {
    std::string openedAt;
    std::string closedAt;
};
PlannedShiftTimes plannedShiftTimes(const QDate& day);

// The name-based id of the next backend's record: the employee's server id
// (else its local id), the point's server id and the day.
std::string plannedShiftEntityId(const EmployeeRecord& employee, const std::string& pointServerId, const QDate& day);
// h = (h × 31 + unit) AND 0x7FFFFFFF over the UTF-16 units of the name,
// trimmed and lower-cased.
std::int64_t schedulePointNameHash(const std::string& pointName);
// "schedule_shift_<local id>_<YYYY-MM-DD>_<point-name hash>", the point's
// name else the employee's point name.
std::string legacyPlannedShiftLocalId(const EmployeeRecord& employee, const std::optional<RentalPoint>& point,
                                      const QDate& day);
// Every column of a shifts_cache row, cached_at included.
Json toShiftsCacheRow(const EmployeeShiftRecord& shift, const std::string& cachedAt);

// One change of the schedule: put in (planned) or take out.
struct PlannedShiftChange {
    EmployeeRecord employee;
    QDate day;
    bool planned = true;
    std::optional<RentalPoint> point;
    // The signed-in user's full name, else the login; empty without one.
    std::string actorName;
};

// The next backend's steps; true when the schedule changed. A StateError
// carries the refusal; nothing is written then.
bool applyPlannedShiftNext(BusinessOperationStore& store, const PlannedShiftChange& change);

struct LegacyScheduleWrites {
    MainDatabase* database = nullptr;
    Clock* clock = nullptr;
    std::string deviceId;
};
// The legacy backend's steps: the row and its queued operation in one
// transaction; true when the schedule changed.
bool applyPlannedShiftLegacy(const LegacyScheduleWrites& writes, const PlannedShiftChange& change);

}  // namespace nurv
