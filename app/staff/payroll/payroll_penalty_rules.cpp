/*
 * Reads the dialogs' texts into checked values and sends penalties and late-opening rules through
 * the payroll client. The readers return nothing for a text they refuse, so a dialog calls them
 * first and passes on only complete inputs; prefillLateShiftRule goes the other way and turns a
 * listed rule into field texts. The sending coroutines resolve server ids before they call the
 * client, so a record without one ends in a state error and no request.
 */
#include "staff/payroll/payroll_penalty_rules.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/text/typed_decimal.h"
#include "staff/payroll/payroll_rules_client.h"

#include <charconv>
#include <cmath>

namespace nurv {

namespace {

// The whole trimmed text must be a number that fits an int: "10" gives 10, while "", "10.5", "10
// мин" and "99999999999" give none. "-5" does read as -5, so the callers test the range
// themselves.
std::optional<int> readWholeText(std::string_view text) {
    const std::string trimmed = trimText(text);
    if (trimmed.empty()) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (error != std::errc() || end != trimmed.data() + trimmed.size()) return std::nullopt;
    return value;
}

std::string numberText(const Json& value, const std::string& fallback) {
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    if (value.is_number()) {
        const double number = value.get<double>();
        // 500.0 is written "500". The bound of 1e15 keeps the cast well inside the range of long
        // long.
        if (std::floor(number) == number && std::fabs(number) < 1e15)
            return std::to_string(static_cast<long long>(number));
        // The shortest text that reads back as the same number: a rule saved
        // unchanged keeps its amount (a stream's six digits wrote
        // 12345.67 as 12345.7).
        char buffer[64];
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, number);
        return std::string(buffer, written.ptr);
    }
    if (value.is_string()) return value.get<std::string>();
    return fallback;
}

}  // namespace

std::optional<Money> readPenaltyAmountText(const std::string& text) { return readTypedAmount(text); }

std::optional<std::string> penaltyAmountRefusal(const std::string& text) {
    if (std::optional<std::string> refusal = typedMoneyRefusal(text)) return refusal;
    // Reading through the optional without a test relies on typedMoneyRefusal having refused the
    // texts that readTypedKopecks can't read, so the order of these two checks matters.
    if (*readTypedKopecks(text) <= 0) return std::string("Сумма штрафа должна быть больше нуля.");
    return std::nullopt;
}

std::optional<PenaltyInput> readPenaltyInput(const std::string& amountText, const std::string& reasonText) {
    const std::optional<Money> amount = readPenaltyAmountText(amountText);
    const std::string reason = trimText(reasonText);
    if (!amount || !amount->isPositive() || reason.empty()) return std::nullopt;
    return PenaltyInput{*amount, reason};
}

std::optional<std::string> lateRuleGraceRefusal(const std::string& text) {
    const std::optional<int> grace = readWholeText(text);
    if (!grace || *grace < 0) return std::string("Укажите задержку в минутах цифрами, например 10.");
    return std::nullopt;
}

std::optional<LateShiftRuleInput> readLateShiftRuleInput(const std::string& cutoffText, const std::string& graceText,
                                                         const std::string& amountText, const std::string& reasonText) {
    const std::string cutoff = trimText(cutoffText);
    const std::size_t colon = cutoff.find(':');
    // Exactly one colon is required: "0900" and "09:00:00" are both refused.
    if (colon == std::string::npos || cutoff.find(':', colon + 1) != std::string::npos) return std::nullopt;
    const std::optional<int> hours = readWholeText(std::string_view(cutoff).substr(0, colon));
    const std::optional<int> minutes = readWholeText(std::string_view(cutoff).substr(colon + 1));
    const std::optional<int> grace = readWholeText(graceText);
    const std::optional<Money> amount = readPenaltyAmountText(amountText);
    const std::string reason = trimText(reasonText);
    if (!hours || *hours < 0 || *hours > 23 || !minutes || *minutes < 0 || *minutes > 59) return std::nullopt;
    if (!grace || *grace < 0 || !amount || !amount->isPositive() || reason.empty()) return std::nullopt;
    // The cutoff becomes minutes since midnight: "09:30" gives 9 * 60 + 30 = 570. The sides of the
    // colon are plain whole numbers, so "9:5" passes too and gives 545.
    return LateShiftRuleInput{*hours * 60 + *minutes, *grace, *amount, reason};
}

void prefillLateShiftRule(LateShiftRuleDialogState& state, const std::vector<Json>& rules) {
    const std::string pointId = trimText(state.point.external_id.value_or(""));
    const Json* rule = nullptr;
    for (const Json& item : rules) {
        const Json id = item.value("point_id", Json());
        // The rule's point id may be a JSON number or a string; as text, 7 and "7" both match the
        // point "7". The first match wins.
        if (trimText(numberText(id, "")) == pointId) {
            rule = &item;
            break;
        }
    }
    const LateShiftRuleDialogState defaults;
    if (rule == nullptr) {
        state.enabled = defaults.enabled;
        state.cutoff = defaults.cutoff;
        state.grace = defaults.grace;
        state.amount = defaults.amount;
        state.reason = defaults.reason;
        return;
    }
    // A listed rule without a boolean here is shown switched off, unlike a point with no rule at
    // all, which takes the default of on. The text fields fall back to their defaults one by one.
    const Json enabled = rule->value("enabled", Json());
    state.enabled = enabled.is_boolean() && enabled.get<bool>();
    state.cutoff = numberText(rule->value("cutoff_time", Json()), defaults.cutoff);
    state.grace = numberText(rule->value("grace_minutes", Json()), defaults.grace);
    state.amount = numberText(rule->value("amount", Json()), defaults.amount);
    state.reason = numberText(rule->value("reason", Json()), defaults.reason);
}

std::string requireEmployeeServerId(const EmployeeRecord& employee) {
    const std::string id = trimText(employee.local_ref.value_or(""));
    if (id.empty()) throw StateError("У сотрудника нет серверного идентификатора.");
    return id;
}

std::string requirePointServerId(const RentalPoint& point) {
    const std::string id = trimText(point.external_id.value_or(""));
    if (id.empty()) throw StateError("У точки нет серверного идентификатора.");
    return id;
}

// The records and texts are taken by value because the coroutine outlives the call's arguments
// while it waits. The client is a bare pointer and must stay alive until the task ends.
QCoro::Task<void> chargeEmployeePenalty(PayrollRulesClient* client, std::vector<RentalPoint> points,
                                        EmployeeRecord employee, Money amount, std::string reason, Instant occurredAt) {
    const std::string employeeId = requireEmployeeServerId(employee);
    // Stays empty when the employee has no point or it is not in the list; the penalty is then
    // sent without a point, whereas a missing employee id stops it.
    std::optional<std::string> pointId;
    if (employee.point_id)
        for (const RentalPoint& point : points)
            if (point.id == *employee.point_id) {
                pointId = point.external_id;
                break;
            }
    co_await client->createPayrollPenalty(employeeId, occurredAt, pointId, std::move(reason), amount);
}

QCoro::Task<void> saveLateShiftRuleForPoint(PayrollRulesClient* client, RentalPoint point, bool enabled,
                                            int cutoffMinute, int graceMinutes, Money amount, std::string reason) {
    const std::string pointId = requirePointServerId(point);
    co_await client->saveLateShiftRule(pointId, enabled, cutoffMinute, graceMinutes, amount, std::move(reason));
}

// The empty list stands both for a failure and for a server without rules, so the caller can't
// tell the two apart; prefillLateShiftRule gives defaults in either case.
QCoro::Task<std::vector<Json>> loadLateShiftRules(PayrollRulesClient* client) {
    try {
        std::vector<Json> rules = co_await client->listLateShiftRules();
        co_return rules;
    } catch (const std::exception&) {
    }
    co_return std::vector<Json>();
}

}  // namespace nurv
