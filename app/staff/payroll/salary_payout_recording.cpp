/*
 * Turns a chosen salary amount into checked, pending payout operations with matching cash expense
 * rows. allocateSalaryPayout divides money over debts and the current month, while
 * recordSalaryPayouts takes amounts already set for each month. The recording validates every
 * request, sorts the months, resolves the shift, builds all payloads and rows in memory and checks
 * the till, and only then opens the transaction. Inside it projectSalaryPayout looks for retries
 * and conflicts before it writes each month. A refusal at any step is an exception, so the checks
 * have to stay ahead of the writes they guard.
 */
#include "staff/payroll/salary_payout_recording.h"

#include "cash/shifts/checks/cash_money_format.h"
#include "cash/shifts/intents/offline_cash_chain.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/text/money.h"
#include "rentals/operations/inputs/normalise_sale_payment_method.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/require_server_id.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"
#include "session/records/role_words.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>

namespace nurv {

namespace {

const char* const kOnlyCashOrCardMessage = "Зарплату можно выплатить только наличными или картой.";
const char* const kPayoutAboveZeroMessage = "Сумма выплаты должна быть больше нуля.";

// One request after its checks. The splits hold one or two objects, cash before card, each above
// zero and together equal to the amount; method is "cash", "card" or "mixed" to match.
struct ValidatedSalaryPayout {
    PayrollCalculation calculation;
    Money amount;
    Json splits = Json::array();
    std::string method;
};

std::string payoutLowerTrimmed(const std::string& text) { return toLowerText(trimText(text)); }

// The same payout already written under this id (a retry of one recording).
bool isSamePayout(const Json& stored, const Json& payload) {
    if (payoutLowerTrimmed(jsonTextForm(stored.value("kind", Json()))) != "salary_payout") return false;
    // These fields decide what counts as the same payout, together with the splits and the
    // requested amount. Time, shift, point and accrued amount are left out, so a retry made later
    // or on another shift still matches.
    for (const char* key : {"employee_id", "payroll_period", "expected_calculation_hash", "payment_method"}) {
        if (trimText(jsonTextForm(stored.value(key, Json()))) != trimText(jsonTextForm(payload.value(key, Json()))))
            return false;
    }
    const Json storedSplits = stored.value("payment_splits", Json());
    const Json splits = payload.at("payment_splits");
    // Splits are compared position by position, which works because recordSalaryPayouts writes
    // cash before card. A stored row without splits yields null here and is not the same payout.
    if (!storedSplits.is_array() || storedSplits.size() != splits.size()) return false;
    for (std::size_t i = 0; i < splits.size(); ++i) {
        if (!storedSplits[i].is_object()) return false;
        // Amounts go through Money so that the comparison does not depend on how the JSON number
        // was written: 1500 and 1500.0 are equal.
        if (jsonTextForm(storedSplits[i].value("payment_method", Json())) !=
                jsonTextForm(splits[i].value("payment_method", Json())) ||
            Money::fromRoubles(toDoubleLenient(storedSplits[i].value("amount", Json()))) !=
                Money::fromRoubles(toDoubleLenient(splits[i].value("amount", Json())))) {
            return false;
        }
    }
    return Money::fromRoubles(toDoubleLenient(stored.value("requested_amount", Json()))) ==
           Money::fromRoubles(toDoubleLenient(payload.value("requested_amount", Json())));
}

// Callers read fields by key, which needs an object. The scan in projectSalaryPayout uses this
// too, so a stored operation with a malformed payload aborts the recording when the scan reaches
// it.
Json payloadOfRow(const Json& row) {
    Json payload = decodeEntityPayload(row);
    if (!payload.is_object()) throw FormatError("Invalid entity payload");
    return payload;
}

// Everything one month will write, built before the transaction starts. The event id is separate
// from the operation id, and cashRows pairs each row's id with its content, one pair per split.
struct PreparedPayout {
    std::string operationId;
    std::string eventId;
    Json payload;
    std::vector<std::pair<std::string, Json>> cashRows;
};

// The transaction body: a payout already written under its id is skipped,
// a pending payout of the employee and month or a taken cash row id refuses
// the whole recording.
void projectSalaryPayout(BusinessOperationStore& store, SqliteDatabase& tx, const std::vector<PreparedPayout>& prepared,
                         const std::string& employeeId, const std::string& pointId, const std::string& recordedAt) {
    EntityCacheStore& cache = store.entityCache();
    for (const PreparedPayout& item : prepared) {
        const std::vector<Json> same = tx.query(
            "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' AND entity_id "
            "= ? AND operation <> 'delete' LIMIT 1",
            {item.operationId});
        // A retry has to leave the loop here: its cash rows already exist under the same derived
        // ids, so the check further down would refuse it. The same id with different content is a
        // conflict, not a retry.
        if (!same.empty()) {
            if (isSamePayout(payloadOfRow(same.front()), item.payload)) continue;
            throw StateError("Идентификатор выплаты уже занят другой операцией.");
        }
        // Employee, month and status are read from the decoded payload, hence the walk over all
        // operations. Only a "pending" payout blocks the month; one with another status does not,
        // so a month can be paid in several parts. Months within one recording are distinct and
        // cannot block each other.
        for (const Json& row :
             tx.query("SELECT payload_json FROM next_entity_cache WHERE entity_type = 'business_operations' AND "
                      "operation <> 'delete'")) {
            const Json stored = payloadOfRow(row);
            if (payoutLowerTrimmed(jsonTextForm(stored.value("kind", Json()))) == "salary_payout" &&
                trimText(jsonTextForm(stored.value("employee_id", Json()))) == employeeId &&
                trimText(jsonTextForm(stored.value("payroll_period", Json()))) ==
                    item.payload.at("payroll_period").get<std::string>() &&
                payoutLowerTrimmed(jsonTextForm(stored.value("status", Json()))) == "pending") {
                throw StateError("Выплата этому сотруднику за выбранный месяц уже ожидает синхронизации.");
            }
        }
        // All cash ids of the item are checked before its first row is written.
        for (const auto& [rowId, row] : item.cashRows) {
            if (!tx.query("SELECT 1 FROM next_entity_cache WHERE entity_type = 'cash_operations' AND entity_id = ? "
                          "AND operation <> 'delete' LIMIT 1",
                          {rowId})
                     .empty()) {
                throw StateError("Кассовая запись этой выплаты уже существует.");
            }
        }
        // Cash rows and their operation go through the same transaction, so neither remains
        // without the other, and a refusal at a later month also undoes the earlier ones.
        for (const auto& [rowId, row] : item.cashRows)
            upsertProjectedEntityRow(cache, tx, rowId, "cash_operations", recordedAt, row, pointId, 1);
        store.stageBusinessOperation(tx, item.eventId, recordedAt, item.operationId, item.payload, pointId);
    }
}

}  // namespace

std::string payrollBlockerText(const PayrollCalculation& calculation) {
    if (calculation.blockers.empty()) return std::string();
    const Json& first = calculation.blockers.front();
    // Text that is blank after trimming counts as absent: a message of spaces with a detail of "No
    // rate" gives "No rate". Only the first blocker is looked at, even if a later one says more.
    for (const char* key : {"message", "detail", "code"}) {
        const std::string text = trimText(jsonTextForm(first.value(key, Json())));
        if (!text.empty()) return text;
    }
    return "Расчёт заблокирован";
}

// The id is derived, not random: the same operation id and name give the same row id again, which
// lets a repeated recording be recognised. In a mixed payout the method in the name keeps the two
// rows apart, so the flag must agree with the number of splits.
std::string salaryPayoutCashOperationId(const std::string& operationId, const std::string& method, bool single) {
    return deriveNameBasedUuid(
        operationId, single ? std::string("salary_payout:cash_operation") : "salary_payout:cash_operation:" + method);
}

// Example: debts of 1000 for the older month and 500 for the newer, paid with 1200 cash and 800 by
// card. The older month takes 1000 cash, the newer takes 200 cash and 300 by card, and the
// remaining 500 by card goes to the current month.
std::vector<SalaryPayoutAllocation> allocateSalaryPayout(const std::string& currentMonthKey,
                                                         const std::map<std::string, Money>& debts,
                                                         const std::map<std::string, Money>& methodAmounts) {
    // The method name is checked whatever its amount, so an unknown method is refused here even
    // with zero.
    for (const auto& [method, amount] : methodAmounts) {
        if (method != "cash" && method != "card") throw StateError(kOnlyCashOrCardMessage);
    }
    std::vector<std::pair<std::string, std::int64_t>> pools;
    // The order is spelled out because the map would give "card" before "cash". Amounts of zero or
    // less form no pool.
    for (const char* method : {"cash", "card"}) {
        const auto found = methodAmounts.find(method);
        if (found == methodAmounts.end()) continue;
        const std::int64_t kopecks = found->second.kopecks();
        if (kopecks > 0) pools.emplace_back(method, kopecks);
    }
    const auto total = [&pools] {
        std::int64_t sum = 0;
        for (const auto& pool : pools) sum += pool.second;
        return sum;
    };
    // Draws from the pools in their order and lowers them, so each call changes what total()
    // returns next. Callers pass no more than total(), which means the parts add up to the wanted
    // sum.
    const auto take = [&pools](std::int64_t wanted) {
        std::map<std::string, Money> taken;
        for (auto& [method, held] : pools) {
            const std::int64_t part = std::min(wanted, held);
            if (part <= 0) continue;
            held -= part;
            wanted -= part;
            taken[method] = Money::fromKopecks(part);
        }
        return taken;
    };
    std::vector<SalaryPayoutAllocation> allocations;
    for (const auto& [month, remaining] : debts) {  // a std::map: keys ascending, oldest first
        // Keys are compared as text, so they need a form whose text order is also time order. The
        // check stands before the skip below, so a wrong month is refused even when the money has
        // already run out.
        if (!(month < currentMonthKey)) throw StateError("Долг должен относиться к прошлому месяцу.");
        const std::int64_t debt = remaining.kopecks();
        const std::int64_t available = total();
        if (debt <= 0 || available <= 0) continue;
        const std::int64_t part = std::min(debt, available);
        allocations.push_back(SalaryPayoutAllocation{month, Money::fromKopecks(part), take(part)});
    }
    // The remainder is not capped by any salary figure. If nothing is left, the current month gets
    // no entry, and with no positive amounts the whole result is empty.
    const std::int64_t left = total();
    if (left > 0) allocations.push_back(SalaryPayoutAllocation{currentMonthKey, Money::fromKopecks(left), take(left)});
    return allocations;
}

std::vector<std::string> recordSalaryPayouts(BusinessOperationStore& store, const SalaryPayoutRecordingInput& input) {
    if (!isAdministratorLogin(input.login) || !input.mayManagePayroll)
        throw StateError("Выплата зарплаты доступна только администратору.");
    if (input.requests.empty()) throw StateError(kPayoutAboveZeroMessage);
    // Both ids are resolved before the loop because the employee's is what each calculation must
    // match, and both go into every payload.
    const std::string pointId = requireServerId(input.point.external_id, "точки");
    const std::string employeeId = requireServerId(input.employee.local_ref, "сотрудника");

    std::set<std::string> seenMonths;
    std::vector<ValidatedSalaryPayout> payouts;
    for (const SalaryPayoutRequest& request : input.requests) {
        const PayrollCalculation& calculation = request.calculation;
        if (calculation.employee_id != employeeId) throw StateError("Расчёт зарплаты относится к другому сотруднику.");
        if (!isPayrollPeriodText(calculation.payroll_period)) throw StateError("Некорректный месяц расчёта зарплаты.");
        // Each month may appear once, since every request becomes an operation of its own for that
        // month.
        if (!seenMonths.insert(calculation.payroll_period).second)
            throw StateError("Месяц выплаты зарплаты указан дважды.");
        if (!isPayrollHashText(calculation.calculation_hash))
            throw StateError("У расчёта зарплаты нет корректного контрольного хеша.");
        if (payrollCalculationNeedsReview(calculation)) {
            const std::string blocker = payrollBlockerText(calculation);
            throw StateError(blocker.empty() ? "Серверный расчёт зарплаты заблокирован."
                                             : "Серверный расчёт зарплаты заблокирован: " + blocker);
        }
        const Money amount = request.amount;
        if (!amount.isPositive()) throw StateError(kPayoutAboveZeroMessage);
        std::map<std::string, Money> totals;
        // Different words that normalise to one method are added together. A negative part is
        // refused before the sum, so it cannot be hidden by a larger positive one, and a zero part
        // is skipped before its word is examined.
        for (const auto& [word, part] : request.methodAmounts) {
            if (part.isNegative()) throw StateError("Некорректная сумма части выплаты зарплаты.");
            if (part.isZero()) continue;
            const std::string method = normaliseSalePaymentMethod(word);
            if (method != "cash" && method != "card") throw StateError(kOnlyCashOrCardMessage);
            totals[method] += part;
        }
        ValidatedSalaryPayout payout;
        payout.calculation = calculation;
        payout.amount = amount;
        Money splitSum;
        std::vector<std::string> methods;
        for (const char* method : {"cash", "card"}) {
            const auto found = totals.find(method);
            if (found == totals.end() || !found->second.isPositive()) continue;
            Json split = Json::object();
            split["payment_method"] = method;
            split["amount"] = moneyJsonNumber(found->second);
            payout.splits.push_back(std::move(split));
            splitSum += found->second;
            methods.emplace_back(method);
        }
        // The match is exact in Money: 600 cash and 300 by card do not pass for a payout of 1000.
        // No methods remain when every part was zero.
        if (methods.empty() || splitSum != amount)
            throw StateError("Сумма наличными и картой должна точно совпадать с выплатой.");
        payout.method = methods.size() == 1 ? methods.front() : "mixed";
        payouts.push_back(std::move(payout));
    }
    // This order carries through to the writes and to the returned ids.
    std::stable_sort(payouts.begin(), payouts.end(), [](const auto& a, const auto& b) {
        return a.calculation.payroll_period < b.calculation.payroll_period;
    });

    const Clock& clock = store.clock();
    const std::optional<EmployeeShiftRecord> shift =
        resolveShiftForActorCommand(input.login, clock.now(), input.point, input.shift, clock);
    std::optional<std::string> shiftId;
    if (shift) {
        const std::string id = trimText(shift->local_shift_id.value_or(""));
        if (!id.empty()) shiftId = id;
    }
    // A shift without a local id is treated as no shift: the checks below are skipped and shift_id
    // is stored as null. A shift with a blank point name passes the point check.
    if (shiftId) {
        if (payoutLowerTrimmed(shift->status) != "active") throw StateError("Выбранная смена уже закрыта.");
        const std::string shiftPoint = payoutLowerTrimmed(shift->point_name);
        if (!shiftPoint.empty() && shiftPoint != payoutLowerTrimmed(input.point.name))
            throw StateError("Открытая смена относится к другой точке.");
    }

    // Called twice per month, first for the operation and, after its cash rows, for the event. A
    // supplied generator has to give a different value each time.
    const auto newId = input.newId ? input.newId : [] { return generateUuidV4(); };
    // Taken once, so all months and their rows carry the same moment, in UTC.
    const std::string recordedAt = clock.now().toUtc().toIso8601();
    const std::string date = formatDateYmd(clock.now().toUtc());
    const std::string actorName = !trimText(input.login->fullName).empty() ? input.login->fullName : input.login->login;
    std::vector<PreparedPayout> prepared;
    for (const ValidatedSalaryPayout& payout : payouts) {
        PreparedPayout item;
        item.operationId = newId();
        Json& payload = item.payload;
        payload["id"] = item.operationId;
        payload["kind"] = "salary_payout";
        payload["point_id"] = pointId;
        payload["shift_id"] = shiftId ? Json(*shiftId) : Json();
        payload["employee_id"] = employeeId;
        payload["payroll_period"] = payout.calculation.payroll_period;
        payload["calculation_version"] = payout.calculation.calculation_version;
        payload["expected_calculation_hash"] = payout.calculation.calculation_hash;
        payload["accrued_amount"] = moneyJsonNumber(payrollAmount(payout.calculation.accrued_amount));
        payload["requested_amount"] = moneyJsonNumber(payout.amount);
        payload["payment_method"] = payout.method;
        payload["payment_splits"] = payout.splits;
        payload["date"] = date;
        payload["occurred_at"] = recordedAt;
        const bool single = payout.splits.size() == 1;
        for (const Json& split : payout.splits) {
            const std::string method = split.at("payment_method").get<std::string>();
            const std::string rowId = salaryPayoutCashOperationId(item.operationId, method, single);
            Json row = Json::object();
            row["id"] = rowId;
            row["shift_id"] = shiftId ? Json(*shiftId) : Json();
            row["point_id"] = pointId;
            row["employee_id"] = employeeId;
            row["employee_local_id"] = input.employee.id;
            row["employee_name"] = input.employee.name;
            row["actor_name"] = actorName;
            row["type"] = "expense";
            row["category"] = "Аванс";
            // Copied from the payload's split, so the cash row and the operation cannot disagree
            // on the sum.
            row["amount"] = split.at("amount");
            row["date"] = date;
            row["occurred_at"] = recordedAt;
            row["created_at"] = recordedAt;
            row["updated_at"] = recordedAt;
            row["payment_method"] = method;
            row["payment_type_display"] = method == "cash" ? "Наличные" : "Карта";
            row["comment"] = "Зарплата";
            // These two fields lead from the cash row back to its payout operation.
            row["entity_type"] = "salary_payout";
            row["entity_id"] = item.operationId;
            row["revision"] = 1;
            item.cashRows.emplace_back(rowId, std::move(row));
        }
        item.eventId = newId();
        prepared.push_back(std::move(item));
    }

    // The months' cash comes out of the point's till together.
    Money cash;
    for (const ValidatedSalaryPayout& payout : payouts)
        for (const Json& split : payout.splits)
            if (split.at("payment_method") == "cash") cash += Money::fromRoubles(toDoubleLenient(split.at("amount")));
    // One check covers the sum over all months: 3000 and 2000 in cash are tested as 5000, where
    // separate checks would each see only their own part. Card splits do not count.
    requireCashOutWithinTill(store.entityCache(), input.point, cash);

    BusinessOperationStore& operations = store;
    operations.openPreparedDatabase();
    operations.entityCache().runEntityCacheTransaction(
        [&](SqliteDatabase& tx) { projectSalaryPayout(operations, tx, prepared, employeeId, pointId, recordedAt); });
    // A payout skipped as already written is listed too, so a retry returns the same ids as new
    // work would.
    std::vector<std::string> ids;
    for (const PreparedPayout& item : prepared) ids.push_back(item.operationId);
    return ids;
}

}  // namespace nurv
