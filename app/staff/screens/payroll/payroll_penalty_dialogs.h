#pragma once
// The penalty dialog of the payroll card and the late shift-opening rule
// dialog of "Автоштрафы". Each is built by a function of its own (for tests
// and screenshots) and awaited by another; they only collect the texts, the
// payroll screen reads and sends them.

#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "core/base/json.h"
#include "staff/payroll/payroll_penalty_rules.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace nurv {

struct PenaltyDialogTexts {
    std::string amount;
    std::string reason;
};

// The fields "Сумма штрафа" ("penalty-amount", its refusal under it on
// "penalty-amount-error") and "Причина" ("penalty-reason") under the
// employee's name.
QWidget* buildPenaltyDialogContent(QLineEdit* amount, QPlainTextEdit* reason, const EmployeeRecord& employee,
                                   QLabel* amountRefusal = nullptr);

struct PenaltyDialogParts {
    std::unique_ptr<QDialog> dialog;  // "penalty-dialog"; buttons "penalty-cancel", "penalty-submit"
    std::shared_ptr<PenaltyDialogTexts> texts;
};
PenaltyDialogParts buildPenaltyDialog(const EmployeeRecord& employee, QWidget* parent = nullptr);
// The typed texts after "Начислить штраф", which keeps the dialog open while
// the amount is refused (penaltyAmountRefusal); none after "Отмена".
QCoro::Task<std::optional<PenaltyDialogTexts>> showPenaltyDialog(QPointer<QWidget> context, EmployeeRecord employee);

// "Точка" ("late-rule-point"), "Правило включено" ("late-rule-enabled"),
// "late-rule-cutoff", "late-rule-grace", "late-rule-amount" (its refusal on
// "late-rule-amount-error", "Сохранить" keeps the dialog open while the
// amount is refused), "late-rule-reason".
struct LateShiftRuleDialogParts {
    std::unique_ptr<QDialog> dialog;  // "late-rule-dialog"; buttons "late-rule-cancel", "late-rule-save"
    std::shared_ptr<LateShiftRuleDialogState> state;
};
QWidget* buildLateShiftRuleDialogContent(std::shared_ptr<LateShiftRuleDialogState> state,
                                         const std::vector<RentalPoint>& points, const std::vector<Json>& rules);
LateShiftRuleDialogParts buildLateShiftRuleDialog(LateShiftRuleDialogState state, std::vector<RentalPoint> points,
                                                  std::vector<Json> rules, QWidget* parent = nullptr);
QCoro::Task<std::optional<LateShiftRuleDialogState>> showLateShiftRuleDialog(QPointer<QWidget> context,
                                                                             LateShiftRuleDialogState state,
                                                                             std::vector<RentalPoint> points,
                                                                             std::vector<Json> rules);

}  // namespace nurv
