#include "cash/shifts/writes/cash_operation_row.h"

#include "cache/lists/cash_drawer_snapshot_store.h"
#include "cache/store/open_cash_shifts.h"
#include "cash/shifts/checks/cash_drawer_effect.h"
#include "cash/shifts/history/cash_history_keyset.h"
#include "cash/shifts/history/point_cash_shifts.h"
#include "cash/shifts/history/scoped_cash_data.h"
#include "cash/shifts/rows/local_pending_id.h"
#include "cash/shifts/rows/money_operation_shift.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "session/records/role_words.h"

#include <QDate>

#include <map>
#include <vector>

namespace nurv {

namespace {

std::string cashRowPointKey(const std::optional<RentalPoint>& point) {
    return point ? trimText(point->external_id.value_or("")) : std::string();
}

std::optional<std::string> cashRowDay(const std::string& date) {
    const QDate parsed = QDate::fromString(QString::fromStdString(trimText(date)), Qt::ISODate);
    if (!parsed.isValid()) return std::nullopt;
    return formatIsoDate(parsed);
}

Json cashRowTextOrNull(const std::string& text) {
    const std::string trimmed = trimText(text);
    return trimmed.empty() ? Json() : Json(trimmed);
}

std::string cashRowActorName(const LoginRecord* login) {
    if (!login) return std::string();
    const std::string full = trimText(login->fullName);
    return full.empty() ? trimText(login->login) : full;
}

}  // namespace

std::optional<CachedEntityRecord> findOperationShift(BusinessOperationStore& cash, const std::string& date,
                                                     const std::optional<EmployeeRecord>& employee,
                                                     const std::optional<RentalPoint>& point, bool plainEmployee) {
    EntityCacheStore& store = cash.entityCache();
    const std::string key = cashRowPointKey(point);
    std::map<std::string, RentalPoint> pointMap;
    if (!key.empty()) pointMap[key] = *point;
    const CashPointIdentifiers identifiers = [](const RentalPoint& p, const std::map<std::string, RentalPoint>& map) {
        const std::set<std::string> keys = pointIdentifiersForCashFilter(p, map);
        return std::vector<std::string>(keys.begin(), keys.end());
    };
    const std::optional<RentalPoint> scope = key.empty() ? std::nullopt : point;
    const std::vector<CachedEntityRecord> openRows = listOpenCashShifts(store, scope, pointMap, identifiers);
    const std::optional<std::string> day = cashRowDay(date);
    const std::string userKey = plainEmployee ? std::string() : toLowerText(trimText(cash.currentActorId()));
    const std::optional<std::int64_t> employeeId =
        employee && !plainEmployee ? std::optional<std::int64_t>(employee->id) : std::nullopt;
    const bool today = day && *day == todayIsoDate(cash.clock());

    if (today && !key.empty()) {
        const std::optional<CashDrawerSnapshot> drawer =
            store.runEntityCacheTransaction([&](SqliteDatabase& db) -> std::optional<CashDrawerSnapshot> {
                std::optional<CashDrawerSnapshot> stored = readCashDrawerSnapshotCache(db, key);
                if (!stored || !isCashDrawerSnapshotComplete(*stored)) return std::nullopt;
                return stored;
            });
        if (drawer) {
            const std::string open = trimText(drawer->open_shift_id.value_or(""));
            if (open.empty()) return std::nullopt;
            for (const CachedEntityRecord& row : openRows) {
                if (trimText(row.entity_id) != open || !isOpenCashShiftRow(row)) continue;
                if (!plainEmployee) {
                    if (employeeId && cashShiftRowEmployee(row) != employeeId) return std::nullopt;
                    if (!userKey.empty() && !isShiftOpenedByUser(row, userKey)) return std::nullopt;
                }
                return row;
            }
            return std::nullopt;
        }
    }

    MoneyOperationShiftQuery query;
    if (!userKey.empty()) query.userId = userKey;
    query.employeeId = employeeId;
    query.date = day;
    query.requireOpen = true;
    const std::optional<CachedEntityRecord> best = pickShiftRowForMoneyOperation(openRows, query);
    if (plainEmployee) return best;
    if (best && today) return best;
    if (day) {
        MoneyOperationShiftQuery sameDay = query;
        sameDay.requireOpen = false;
        sameDay.requireSameDate = true;
        const std::vector<CachedEntityRecord> dayRows = queryPointCashShifts(store, *day, *day, scope, pointMap);
        if (std::optional<CachedEntityRecord> ofDay = pickShiftRowForMoneyOperation(dayRows, sameDay)) return ofDay;
    }
    return best;
}

Json buildCashOperationRow(BusinessOperationStore& cash, const CashOperationInput& input, const std::string& type) {
    const std::string trimmedDate = trimText(input.date);
    const std::string date = trimmedDate.empty() ? todayIsoDate(cash.clock()) : trimmedDate;
    const bool plainEmployee = input.login != nullptr && !isAdministratorLogin(input.login);
    std::optional<CachedEntityRecord> shift;
    if (!input.general) {
        shift =
            findOperationShift(cash, date, plainEmployee ? std::nullopt : input.employee, input.point, plainEmployee);
    }
    const std::string actor = trimText(cash.currentActorId());
    const std::optional<CachedEntityRecord> accepted = acceptShiftRowForLogin(
        shift, input.login, actor.empty() ? std::nullopt : std::optional<std::string>(actor), cash.clock().now());

    std::string pointId;
    if (!input.general) {
        pointId = cashRowPointKey(input.point);
        if (pointId.empty() && accepted && accepted->payload.is_object() && accepted->payload.contains("point_id") &&
            !accepted->payload.at("point_id").is_null()) {
            pointId = trimText(jsonTextForm(accepted->payload.at("point_id")));
        }
    }
    if (!input.general && pointId.empty()) throw StateError(kCashOperationPointWithoutIdMessage);
    if (!input.general && plainEmployee && !accepted) throw StateError(kCashOperationNeedsShiftMessage);

    const std::string now = cash.clock().now().toUtc().toIso8601();
    const std::string category = trimText(input.category);
    const std::string shown = trimText(input.paymentType);
    Json row = Json::object();
    row["id"] = newBusinessOperationUuid();
    row["shift_id"] = !input.general && accepted ? Json(accepted->entity_id) : Json();
    row["point_id"] = input.general ? Json() : Json(pointId);
    row["type"] = type;
    row["category"] = category.empty() ? (type == "income" ? "Income" : "Expense") : category;
    row["amount"] = moneyJsonReal(input.amount);
    row["payment_method"] = normalizeSalePaymentMethod(Json(input.paymentType));
    row["payment_type_display"] = shown.empty() ? std::string("Наличные") : shown;
    row["comment"] = cashRowTextOrNull(input.comment);
    row["entity_type"] = input.entityType ? cashRowTextOrNull(*input.entityType) : Json();
    row["entity_id"] = nullptr;
    row["created_at"] = now;
    row["updated_at"] = now;
    row["revision"] = 1;
    row["date"] = date;
    row["employee_id"] = input.employee ? cashRowTextOrNull(input.employee->local_ref.value_or("")) : Json();
    row["employee_local_id"] = input.employee ? Json(input.employee->id) : Json();
    row["employee_name"] = input.employee ? input.employee->name : std::string();
    row["actor_name"] = cashRowActorName(input.login);
    return row;
}

}  // namespace nurv
