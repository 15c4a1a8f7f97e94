#pragma once
// The correction of a stand-alone cash row: the current value, in change
// mode the new amount and payment method, the reason; "Сохранить" (or
// "Отменить операцию") in change mode, "Подтвердить отмену" in cancel mode.

#include "cash/shifts/corrections/cash_operation_correction.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <variant>

class QWidget;

namespace nurv {

// The method the dialog starts with: the current one when it is cash, card,
// transfer or online, else cash.
std::string initialCorrectionMethod(const CashOperationCorrectionState& state);
// The amount text the dialog starts with: whole roubles without decimals,
// else at most two decimals without trailing zeros.
std::string initialCorrectionAmountText(const CashOperationCorrectionState& state);

// The request of a submission, or the validation text that stops it.
std::variant<CashOperationCorrectionRequest, std::string> cashCorrectionSubmission(bool cancel,
                                                                                   const std::string& amountText,
                                                                                   const std::string& method,
                                                                                   const std::string& reason);

// `answer` receives the request when the dialog submits.
std::unique_ptr<QDialog> buildCashOperationCorrectionDialog(
    bool cancelMode, const std::string& title, const CashOperationCorrectionState& state,
    std::shared_ptr<std::optional<CashOperationCorrectionRequest>> answer, QWidget* parent = nullptr);
// The request, or none when the dialog was left with "Назад".
QCoro::Task<std::optional<CashOperationCorrectionRequest>> openCashCorrectionDialog(QPointer<QWidget> context,
                                                                                    bool cancelMode, std::string title,
                                                                                    CashOperationCorrectionState state);

}  // namespace nurv
