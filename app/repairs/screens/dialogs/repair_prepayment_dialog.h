#pragma once
// "Принять предоплату": how much the client brings now and how; the amount
// may not exceed what is left to pay. It only collects and checks the input.

#include "repairs/screens/actions/repair_shell.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

namespace nurv {

// The repair sum minus the prepaid amount, rounded to kopecks.
Money repairPrepaymentRemaining(Money total, Money prepaid);
// "Сумма ремонта … · предоплачено … · осталось …" (the prepaid part only
// when something was prepaid).
std::string repairPrepaymentSummary(Money total, Money prepaid);
std::string repairPrepaymentInstruction(const std::string& method);
// The typed amount (readTypedAmount: a comma or a point, grouped thousands,
// kopecks at most, an optional trailing "₽"); none unless it is above 0 and
// not above the remaining amount in kopecks.
std::optional<Money> parsePrepaymentAmount(const std::string& text, Money remaining);
std::string repairPrepaymentAmountError(Money remaining);
// The refusal under the amount: repairPrepaymentAmountError for an empty
// field and an amount not above 0 or above the rest, the amount reader's
// words (typedMoneyRefusal) for a text that is no amount; none when
// parsePrepaymentAmount takes it.
std::optional<std::string> repairPrepaymentRefusal(const std::string& text, Money remaining);

// Key "repair-prepayment-dialog"; none when dismissed.
QCoro::Task<std::optional<RepairPrepaymentDecision>> openRepairPrepaymentDialog(QPointer<QWidget> context,
                                                                                RepairPrepaymentDialog inputs);

}  // namespace nurv
