#pragma once
// What the server deducts from salaries besides the calculation: a penalty
// charged to one employee and the per-point rule of the automatic penalty
// for a shift opened late. The dialogs only collect text; these read and
// check it and send it through the payroll client. Nothing is stored here.

#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/text/money.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

class PayrollRulesClient;

inline constexpr const char* kPenaltyInputRefused = "Укажите сумму и причину штрафа.";
inline constexpr const char* kLateRuleInputRefused = "Проверьте время, задержку, сумму и причину.";
inline constexpr const char* kLateRuleSaved = "Правило автоштрафа сохранено.";
inline constexpr const char* kDefaultLateRuleReason = "Опоздание на открытие смены";

// A typed amount (readTypedAmount: "1 500,50", "1500.5", "500 ₽"); none
// when it is no amount.
std::optional<Money> readPenaltyAmountText(const std::string& text);
// The refusal shown under a penalty's amount field: typedMoneyRefusal, or
// "Сумма штрафа должна быть больше нуля."; none when the amount is usable.
std::optional<std::string> penaltyAmountRefusal(const std::string& text);
// The refusal shown under the late rule's delay: a whole number of minutes,
// 0 or more, else "Укажите задержку в минутах цифрами, например 10.".
std::optional<std::string> lateRuleGraceRefusal(const std::string& text);

struct PenaltyInput {
    Money amount;
    std::string reason;
};
// An amount above 0 and a reason that is not blank; else none.
std::optional<PenaltyInput> readPenaltyInput(const std::string& amountText, const std::string& reasonText);

struct LateShiftRuleInput {
    int cutoffMinute = 0;
    int graceMinutes = 0;
    Money amount;
    std::string reason;
};
// "H:MM" with hours 0-23 and minutes 0-59, a whole delay of 0 or more, an
// amount above 0 and a reason; else none.
std::optional<LateShiftRuleInput> readLateShiftRuleInput(const std::string& cutoffText, const std::string& graceText,
                                                         const std::string& amountText, const std::string& reasonText);

// The rule dialog's point, switch and four fields.
struct LateShiftRuleDialogState {
    RentalPoint point;
    bool enabled = true;
    std::string cutoff = "09:00";
    std::string grace = "0";
    std::string amount = "500";
    std::string reason = kDefaultLateRuleReason;
};
// The fields of the chosen point from its listed rule, else the defaults.
void prefillLateShiftRule(LateShiftRuleDialogState& state, const std::vector<Json>& rules);

// The employee's server id (its local_ref, trimmed), else the state error
// "У сотрудника нет серверного идентификатора.".
std::string requireEmployeeServerId(const EmployeeRecord& employee);
// The point's server id (its external id, trimmed), else the state error
// "У точки нет серверного идентификатора.".
std::string requirePointServerId(const RentalPoint& point);

// Posts the penalty with the server id of the employee's point when known.
QCoro::Task<void> chargeEmployeePenalty(PayrollRulesClient* client, std::vector<RentalPoint> points,
                                        EmployeeRecord employee, Money amount, std::string reason, Instant occurredAt);
QCoro::Task<void> saveLateShiftRuleForPoint(PayrollRulesClient* client, RentalPoint point, bool enabled,
                                            int cutoffMinute, int graceMinutes, Money amount, std::string reason);
// The penalty under the name the shell's staff actions use.
inline QCoro::Task<void> recordEmployeePenalty(PayrollRulesClient* client, std::vector<RentalPoint> points,
                                               EmployeeRecord employee, Money amount, std::string reason,
                                               Instant occurredAt) {
    return chargeEmployeePenalty(client, std::move(points), std::move(employee), amount, std::move(reason), occurredAt);
}
// The listed rules; none on any failure (the dialog opens with defaults).
QCoro::Task<std::vector<Json>> loadLateShiftRules(PayrollRulesClient* client);

}  // namespace nurv
