// Payroll at the stand-in: each employee's calculation of a month from the
// closed shifts, advances, penalties and salary payouts it holds, the month
// snapshot of every employee the caller may see, the late shift-opening
// rules, penalties and the payroll cash rows.

#include "core/base/text.h"
#include "core/words/cash_category_words.h"
#include "server_answers/payroll_answers.h"
#include "server_answers/server_answers.h"
#include "standin_activity_audit.h"
#include "standin_operation_support.h"
#include "standin_payroll.h"
#include "standin_route_table.h"
#include "standin_state.h"

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace nurv::standin {

namespace {

using serving::ServerResponse;

// The demo organisation pays this per worked shift unless an employee says
// otherwise.
constexpr Money kStandinShiftRate = Money::fromKopecks(250000);

// Compares text, not time: "2024-03-15T10:00:00Z" starts with "2024-03" and so belongs to March,
// with no time zone conversion. An empty period would match every row, so callers have to check
// the period first.
bool inPeriod(const Json& row, const char* key, const std::string& period) {
    return operationText(row, key).starts_with(period);
}

// Gives an empty array when the type has no table, so callers can loop without a check. The result
// is a copy, and changing it does not touch the state.
Json tableOf(const StandinState& state, const std::string& type) {
    const Json tables = state.liveTables({type});
    return tables.value(type, Json::array());
}

}  // namespace

// Adds up one employee's month from five tables and leaves the state unchanged, so the result
// always follows the rows as they stand. The period must already be a valid "YYYY-MM", because
// rows are matched by that prefix.
Json standinPayrollCalculation(const StandinState& state, const Json& employee, const std::string& period,
                               const Instant& now) {
    const std::string id = operationText(employee, "id");
    serving::PayrollFigures figures;
    figures.employeeId = id;
    figures.period = period;
    for (const Json& shift : tableOf(state, "cash_shifts")) {
        // The opening time decides the month, so a shift opened on 31 March and closed on 1 April
        // counts for March.
        if (!isWorkedShift(shift, now) || !inPeriod(shift, "opened_at", period)) continue;
        // The field may hold something other than an array, which is why the type is checked
        // before the search. An employee who is both the shift's own employee and a participant
        // still gets one shift, not two.
        const Json participants = operationMember(shift, "participants", Json::array());
        const bool worked = operationText(shift, "employee_id") == id ||
                            (participants.is_array() &&
                             std::find(participants.begin(), participants.end(), Json(id)) != participants.end());
        if (worked) ++figures.shiftDays;
    }
    const Money rate = operationMoney(employee, "salary_per_shift", kStandinShiftRate);
    // The default covers a rate of zero or below as well as a missing one. Three shifts at the
    // default of 2500.00 make 7500.00.
    figures.shiftsAmount = (rate.isPositive() ? rate : kStandinShiftRate).times(figures.shiftDays);
    for (const Json& advance : tableOf(state, "payroll_advances")) {
        if (operationText(advance, "recipient_employee_id") == id && inPeriod(advance, "occurred_at", period))
            figures.advances += operationMoney(advance, "amount");
    }
    for (const Json& penalty : tableOf(state, "payroll_penalties")) {
        if (operationText(penalty, "employee_id") == id && inPeriod(penalty, "occurred_at", period))
            figures.penalties += operationMoney(penalty, "amount");
    }
    for (const Json& payout : tableOf(state, "salary_payouts")) {
        // Payouts go by the month they pay for, not the day they were made: March salary paid in
        // April counts for March. The match is exact, unlike the prefix match used for dates.
        if (operationText(payout, "employee_id") == id && operationText(payout, "payroll_period") == period)
            figures.payouts += operationMoney(payout, "requested_amount");
    }
    // The employee's bike sales: 10 % of used-bike and 5 % of new-bike
    // sale incomes, known by the words of their category and comment.
    for (const Json& row : tableOf(state, "cash_operations")) {
        if (toLowerText(operationText(row, "type")) != "income" || operationText(row, "employee_id") != id) continue;
        // The row's own date wins, and the time of the event is used only when that date is empty.
        const std::string day =
            operationText(row, "date").empty() ? operationText(row, "occurred_at") : operationText(row, "date");
        if (!day.starts_with(period)) continue;
        const std::string key = cashRecordWordKey(operationText(row, "category"), operationText(row, "comment"));
        // Used bikes are tested first, so a key that fits both kinds is counted once, as a
        // used-bike sale.
        if (isUsedBikeSaleKey(key)) {
            // Both sums hold full sale amounts, and the shares are taken after the loop. Used
            // sales of 10000.00 and new sales of 20000.00 give 100000.00 + 100000.00, and one
            // percent of that is a bonus of 2000.00.
            figures.usedBikeSales += operationMoney(row, "amount");
        } else if (isNewBikeSaleKey(key)) {
            figures.newBikeSales += operationMoney(row, "amount");
        }
    }
    // 10 % and 5 %, summed before the one rounding to kopecks.
    figures.bicycleBonus = (figures.usedBikeSales.times(10) + figures.newBikeSales.times(5)).percentShare(1);
    return serving::payrollCalculationAnswer(figures);
}

namespace {

// Payroll handlers over the shared state. Both calculation paths check the month and the caller's
// rights, then leave the figures to standinPayrollCalculation, so a single answer and the snapshot
// agree. Penalties booked here are rows that the next calculation picks up; no totals are stored
// that would need updating.
class PayrollReads {
public:
    explicit PayrollReads(StandinRouteContext& context) : context_(context) {}

    void install(StandinRouteTable& table) {
        table.add("GET", "/api/payroll/calculation", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return calculation(c); });
        table.add("GET", "/api/payroll/calculations", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return calculations(c); });
        table.add("GET", "/api/payroll/late-shift-rules", RouteAccess::signedIn, [this](const RouteCall&) {
            Json items = Json::array();
            // Only the values are listed. The key is not lost, because saveRule also writes the
            // point id into the rule itself.
            for (const auto& [point, rule] : context_.state.section("payroll_late_shift_rules").items())
                items.push_back(rule);
            return ServerResponse::json(200, Json{{"items", items}});
        });
        table.add("PUT", "/api/payroll/late-shift-rules/{}", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return saveRule(c); });
        table.add("POST", "/api/payroll/penalties", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return penalty(c); });
        table.add("GET", "/api/payroll/operations", RouteAccess::signedIn, [this](const RouteCall&) {
            Json items = Json::array();
            for (const Json& row : tableOf(context_.state, "cash_operations")) {
                const std::string kind = operationText(row, "entity_type");
                // Payroll rows share the table with other cash rows and are told apart by
                // entity_type alone.
                if (kind == "payroll_advance" || kind == "salary_payout") items.push_back(row);
            }
            return ServerResponse::json(200, Json{{"items", items}});
        });
    }

private:
    // Refuses "2024-13" and "2024-1". The strictness matters because months are matched by prefix:
    // a bare "2024" would add up a whole year. The pattern is static, so it is compiled once.
    static bool validPeriod(const std::string& period) {
        static const std::regex pattern("^[0-9]{4}-(0[1-9]|1[0-2])$");
        return std::regex_match(period, pattern);
    }

    ServerResponse calculation(const RouteCall& call) const {
        const std::string period = standinQueryValue(call.request, "period");
        const std::string employeeId = standinQueryValue(call.request, "employee_id");
        if (!validPeriod(period)) return standinProblem(422, "Unprocessable Entity", "Некорректный месяц расчёта.");
        const std::optional<StoredEntity> employee = liveEntity(context_.state, "employees", employeeId);
        if (!employee) return standinProblem(404, "Not Found", "Сотрудник не найден на сервере.");
        // Administrators may ask for anyone, and other callers only for the employee their own
        // account is tied to.
        if (!isStandinAdministrator(call) && ownEmployee(call) != employeeId)
            return standinProblem(403, "Forbidden", "Нет доступа к расчёту этого сотрудника.");
        return ServerResponse::json(
            200, standinPayrollCalculation(context_.state, employee->payload, period, context_.clock.now()));
    }

    // Callers without administrator rights are not refused here: their snapshot is narrowed to
    // their own row, and it is empty when their account names no employee.
    ServerResponse calculations(const RouteCall& call) const {
        const std::string period = standinQueryValue(call.request, "period");
        if (!validPeriod(period)) return standinProblem(422, "Unprocessable Entity", "Некорректный месяц расчёта.");
        const bool all = isStandinAdministrator(call);
        const std::string own = ownEmployee(call);
        std::vector<Json> items;
        for (const Json& employee : tableOf(context_.state, "employees")) {
            // An employee without the flag counts as active. The single calculation has no such
            // test, so someone no longer active can still be calculated by id.
            if (!employee.value("is_active", true)) continue;
            if (!all && operationText(employee, "id") != own) continue;
            items.push_back(standinPayrollCalculation(context_.state, employee, period, context_.clock.now()));
        }
        // The scope label tells the reader whether a short list means few employees or a narrowed
        // view.
        return ServerResponse::json(
            200, serving::payrollSnapshotAnswer(period, all ? "all_active_employees" : "own_employee", items));
    }

    // An account that is not an object, or has no user in it, ends up as empty text instead of an
    // exception.
    static std::string ownEmployee(const RouteCall& call) {
        const Json user = call.account.is_object() ? call.account.value("user", Json::object()) : Json::object();
        return operationText(user, "employee_id");
    }

    // Stores the rule under the point from the path, which also overwrites any point_id in the
    // body. The other body fields are kept as sent, apart from the cutoff, which is converted.
    ServerResponse saveRule(const RouteCall& call) {
        if (!isStandinAdministrator(call)) return standinProblem(403, "Forbidden", "Правило меняет администратор.");
        Json rule = standinRequestBody(call.request);
        rule["point_id"] = call.captures[0];
        // Listed as the rule list gives it: the cutoff as "HH:MM".
        const Json minute = rule.value("cutoff_minute", Json());
        // The type is tested first, so that reading the number cannot throw on text or null. 1439
        // passes, while 1440, 90.5 and "90" are refused. The range is checked on the wide type,
        // before the value is narrowed to int.
        if (!minute.is_number_integer() || minute.get<long long>() < 0 || minute.get<long long>() >= 24 * 60)
            return standinProblem(422, "Unprocessable Entity", "Время правила — минута суток от 0 до 1439.");
        const int minutes = static_cast<int>(minute.get<long long>());
        // Pads to two digits: minute 545 is hour 9 and minute 5, which becomes "09:05".
        const auto twoDigits = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
        const std::string cutoff = twoDigits(minutes / 60) + ":" + twoDigits(minutes % 60);
        // The minute form is removed so that the stored rule carries the cutoff in one form only.
        rule.erase("cutoff_minute");
        rule["cutoff_time"] = cutoff;
        // Replaces the point's whole rule, so a field left out of the request is gone afterwards.
        context_.state.section("payroll_late_shift_rules")[call.captures[0]] = rule;
        context_.state.save();
        return ServerResponse::json(200, rule);
    }

    ServerResponse penalty(const RouteCall& call) {
        if (!isStandinAdministrator(call)) return standinProblem(403, "Forbidden", "Штраф начисляет администратор.");
        const Json body = standinRequestBody(call.request);
        const std::string employeeId = operationText(body, "employee_id");
        // Written as a negated comparison so that NaN is refused too, along with zero and negative
        // amounts.
        if (employeeId.empty() || !(operationNumber(body, "amount") > 0))
            return standinProblem(422, "Unprocessable Entity", "В штрафе нет сотрудника или суммы.");
        // A penalty repeated under its idempotency key is booked once: the
        // repeat gets the penalty booked first.
        const std::string key = operationText(body, "idempotency_key");
        // A reference into the state, so the key added further down is part of the same save as
        // the penalty.
        Json& keys = context_.state.section("payroll_penalty_keys");
        // A repeat is answered with 200 and a new booking with 201. If the key is known but its
        // penalty cannot be found, the code goes on and books a new one under that key.
        if (!key.empty() && keys.contains(key)) {
            if (const std::optional<StoredEntity> booked =
                    context_.state.entity("payroll_penalties", keys[key].get<std::string>()))
                return ServerResponse::json(200, booked->payload);
        }
        // The number follows the state's cursor, so distinct ids depend on the cursor having moved
        // on since the last penalty.
        const std::string id = "penalty-" + std::to_string(context_.state.cursor() + 1);
        // Only the listed fields are taken from the body. The idempotency key is not among them,
        // so it stays out of the penalty and lives only in the key section.
        const StoredEntity written = context_.state.writeEntity(
            "payroll_penalties", id,
            operationFields(body, {"employee_id", "point_id", "amount", "reason", "occurred_at"}), "upsert",
            context_.clock.now());
        if (!key.empty()) keys[key] = id;
        recordStandinCallActivity(context_.state, "payroll_penalty", id, written.payload, call.account,
                                  context_.clock.now());
        // One save after the penalty, its key and the activity entry are all in place, so that the
        // file does not get the penalty without the key that recognises a repeat.
        context_.state.save();
        return ServerResponse::json(201, written.payload);
    }

    StandinRouteContext& context_;
};

}  // namespace

// The table takes over the shared pointer because the installed handlers point at this object. The
// context is only referenced, so it has to outlive the table's use of them.
void addPayrollReads(StandinRouteTable& table, StandinRouteContext& context) {
    auto reads = std::make_shared<PayrollReads>(context);
    reads->install(table);
    table.keep(std::move(reads));
}

}  // namespace nurv::standin
