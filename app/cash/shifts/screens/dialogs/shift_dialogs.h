#pragma once
// The dialogs of the shift flows: the reconciliation before an opening
// (with the opener notice and today's scheduled names), the cash on hand of
// a drawer never initialised, the notice after a recorded discrepancy, the
// close with its counted cash, and the leave confirmation. Each is built by
// a function of its own (for screenshots and tests) and awaited by another.

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>

#include "core/text/money.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

// The answers of the reconciliation dialog, as its result codes.
enum ShiftReconciliationAnswer { kReconciliationCancelled = 0, kCountMatches = 1, kCountDiffers = 2, kSwitchUser = 3 };

struct OpeningReconciliationContent {
    std::string employeeName;
    Money expectedAmount;
    std::string pointName;
    std::vector<std::string> scheduledNames;
    // The opener notice with "Это не я — сменить пользователя".
    bool withSwitchUser = true;
};

std::unique_ptr<QDialog> buildOpeningReconciliationDialog(const OpeningReconciliationContent& content,
                                                          QWidget* parent = nullptr);
// true: the count matches, false: a discrepancy, none: cancelled or the
// switch-user action (which then has run).
QCoro::Task<std::optional<bool>> openingReconciliationDialog(QPointer<QWidget> context,
                                                             OpeningReconciliationContent content,
                                                             std::function<void()> switchUser);

std::unique_ptr<QDialog> initialDrawerAmountDialog(const std::string& employeeName, const QString& prefilled,
                                                   QWidget* parent = nullptr);
// The field read as a typed amount; none when cancelled.
QCoro::Task<std::optional<Money>> askInitialDrawerAmount(QPointer<QWidget> context, std::string employeeName,
                                                         QString prefilled);

std::unique_ptr<QDialog> buildDiscrepancyRecordedDialog(QWidget* parent = nullptr);
QCoro::Task<void> discrepancyRecordedDialog(QPointer<QWidget> context);

struct ShiftCloseDecision {
    Money countedAmount;
    bool eveningReport = false;
    bool matches = false;
};

// The refusal of the typed opening amount (typedMoneyRefusal, or a negative
// amount), none when the shift may open with it.
std::optional<std::string> initialDrawerAmountRefusal(const std::string& typed);

// The refusal of "Сумма сходится — закрыть" for the typed count: none when
// the field is empty or holds the expected amount's kopecks.
std::optional<std::string> shiftCloseMatchRefusal(const std::string& typed, Money expected);

// The refusal of "В кассе расхождение" for the counted amount (as read, in
// whole kopecks), none when it is a usable discrepancy: not negative and not
// the expected amount's kopecks.
std::optional<std::string> shiftCloseDiscrepancyRefusal(std::int64_t countedKopecks, Money expected);

// The close dialog and the decision its buttons leave behind.
struct ShiftCloseDialogParts {
    std::unique_ptr<QDialog> dialog;
    std::shared_ptr<std::optional<ShiftCloseDecision>> decision;
};

// The evening report's box is shown only when `offerEveningReport` (there
// is a report to open); without it the decision never asks for one.
ShiftCloseDialogParts buildShiftCloseDialog(const std::string& employeeName, Money expectedAmount,
                                            QWidget* parent = nullptr, bool offerEveningReport = true);
QCoro::Task<std::optional<ShiftCloseDecision>> showShiftCloseDialog(QPointer<QWidget> context, std::string employeeName,
                                                                    Money expectedAmount, bool offerEveningReport);

// "Уйти со смены?": true only for "Уйти со смены".
QCoro::Task<bool> confirmShiftLeave(QPointer<QWidget> context);

// Opens the dialog over the context's window and waits for it; its result
// code, 0 without a context or when it went away.
QCoro::Task<int> runShiftDialog(QPointer<QWidget> context, std::unique_ptr<QDialog> dialog);

}  // namespace nurv
