/*
 * Asks the questions behind a cash drawer correction: how to record a discrepancy, which employee
 * answers for a shortage, and what was counted and why. Each question has a builder that makes the
 * dialog and a coroutine that runs it and turns the outcome into an optional value, empty when the
 * user backed out. The mode dialog answers through its result code; the other two fill a shared
 * slot before accepting. Nothing is booked here: the answers go back to the caller.
 */
#include "cash/shifts/screens/dialogs/drawer_adjustment_dialogs.h"

#include "cash/shifts/checks/cash_money_format.h"
#include "cash/shifts/screens/dialogs/cash_view_parts.h"
#include "cash/shifts/screens/dialogs/shift_dialogs.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace nurv {

// Three outcomes do not fit accept and reject, so each button ends the dialog with its own result
// code, which adjustmentModeDialog translates. A new button needs a code there as well, or it
// reads as a cancel.
std::unique_ptr<QDialog> buildAdjustmentModeDialog(QWidget* parent) {
    QLabel* text = cashTextLabel(
        QStringLiteral("Выравнивание изменит остаток отдельной кассовой операцией. При недостаче её можно также "
                       "начислить долгом выбранному ответственному сотруднику."),
        QStringLiteral("cash-adjust-mode-text"), currentAppColors().textSecondary);
    text->setMinimumWidth(420);
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("cash-adjust-mode-cancel"), AppButtonLook::text);
    QPushButton* debt = makeAppButton(QStringLiteral("Начислить долг сотруднику"),
                                      QStringLiteral("cash-adjust-mode-debt"), AppButtonLook::outlined);
    QPushButton* align = makeAppButton(QStringLiteral("Выровнять как есть"), QStringLiteral("cash-adjust-mode-align"),
                                       AppButtonLook::filled);
    std::unique_ptr<QDialog> dialog =
        cashBrandedDialog(BrandedDialogParts{QStringLiteral("Как оформить расхождение?"),
                                             QString(),
                                             appDrawnIconFor(QStyle::SP_MessageBoxQuestion),
                                             text,
                                             {cancel, debt, align},
                                             std::nullopt},
                          QStringLiteral("cash-adjust-mode-dialog"), parent);
    QDialog* raw = dialog.get();
    QObject::connect(cancel, &QPushButton::clicked, raw, [raw] { raw->done(kAdjustmentModeCancelled); });
    QObject::connect(align, &QPushButton::clicked, raw, [raw] { raw->done(kAdjustmentAlign); });
    QObject::connect(debt, &QPushButton::clicked, raw, [raw] { raw->done(kAdjustmentEmployeeDebt); });
    return dialog;
}

// Translates the result code into the mode's text value. Codes other than the two modes, including
// the one from closing the window, give no answer, so backing out never picks a mode.
QCoro::Task<std::optional<std::string>> adjustmentModeDialog(QPointer<QWidget> context) {
    const int answer = co_await runShiftDialog(context, buildAdjustmentModeDialog());
    if (answer == kAdjustmentAlign) co_return std::string("align");
    if (answer == kAdjustmentEmployeeDebt) co_return std::string("employee_debt");
    co_return std::nullopt;
}

// A name made only of blanks counts as missing: an employee with id 7 and the name "  " is shown
// as "Сотрудник #7". Other names are shown without outer blanks.
std::string debtEmployeeLabel(const EmployeeRecord& employee) {
    const std::string name = trimText(employee.name);
    return name.empty() ? "Сотрудник #" + std::to_string(employee.id) : name;
}

// Makes one button per candidate, in the order given, with the employee's label above the point's
// name. It neither filters nor sorts, so the caller decides who may be charged; with no candidates
// only "Отмена" is left.
ResponsibleEmployeePickerParts buildResponsibleEmployeePicker(const std::vector<EmployeeRecord>& candidates,
                                                              const RentalPoint& point, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    QVBoxLayout* layout = nullptr;
    QWidget* body = cashDialogColumn(layout, 360);
    ResponsibleEmployeePickerParts parts;
    parts.chosen = std::make_shared<std::optional<EmployeeRecord>>();
    // Holds each button with its employee until the dialog exists, because the click handlers have
    // to close it.
    std::vector<std::pair<QPushButton*, EmployeeRecord>> rows;
    for (const EmployeeRecord& employee : candidates) {
        QPushButton* row = makeAppButton(QString::fromStdString(debtEmployeeLabel(employee) + "\n" + point.name),
                                         QString::fromStdString("cash-debt-employee-" + std::to_string(employee.id)),
                                         AppButtonLook::text);
        // Appended to the style the button already has; setting the new rule alone would throw
        // away the look makeAppButton gave it.
        row->setStyleSheet(row->styleSheet() +
                           QStringLiteral("QPushButton { text-align: left; color: %1; }").arg(colors.text.name()));
        layout->addWidget(row);
        rows.emplace_back(row, employee);
    }
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("cash-debt-employee-cancel"), AppButtonLook::text);
    parts.dialog = cashBrandedDialog(BrandedDialogParts{QStringLiteral("Ответственный за недостачу"),
                                                        QString(),
                                                        appDrawnIconFor(QStyle::SP_MessageBoxWarning),
                                                        cashScrollArea(body),
                                                        {cancel},
                                                        std::nullopt},
                                     QStringLiteral("cash-debt-employee-picker"), parent);
    QDialog* raw = parts.dialog.get();
    std::shared_ptr<std::optional<EmployeeRecord>> chosen = parts.chosen;
    for (auto& [row, employee] : rows) {
        // The handler keeps a whole copy of the record: `rows` ends with this function, well
        // before a click can come.
        const EmployeeRecord picked = employee;
        QObject::connect(row, &QPushButton::clicked, raw, [raw, chosen, picked] {
            *chosen = picked;
            raw->accept();
        });
    }
    QObject::connect(cancel, &QPushButton::clicked, raw, &QDialog::reject);
    return parts;
}

QCoro::Task<std::optional<EmployeeRecord>> responsibleEmployeePicker(QPointer<QWidget> context,
                                                                     std::vector<EmployeeRecord> candidates,
                                                                     RentalPoint point) {
    ResponsibleEmployeePickerParts parts = buildResponsibleEmployeePicker(candidates, point);
    // A second hold on the slot taken before the wait; the click handler inside the dialog writes
    // to the same object.
    const std::shared_ptr<std::optional<EmployeeRecord>> chosen = parts.chosen;
    // The slot is read only after Accepted, which in this dialog comes after a row has stored its
    // employee.
    if (co_await runShiftDialog(context, std::move(parts.dialog)) != QDialog::Accepted) co_return std::nullopt;
    co_return *chosen;
}

namespace {

// The counted cash: an amount the reader reads, not below 0.
std::optional<std::string> countedAmountRefusal(const std::string& typed) {
    // The general check of a typed amount goes first, and its text wins. The sign is looked at
    // only for text that passed it; the sign test itself lets 0 through.
    if (std::optional<std::string> refusal = typedMoneyRefusal(typed)) return refusal;
    const std::optional<Money> amount = readTypedAmount(typed);
    if (amount && amount->isNegative()) return std::string("Сумма не может быть отрицательной.");
    return std::nullopt;
}

}  // namespace

// Shows the point's current amount and takes the counted one with a reason. The refusal line under
// the amount follows the typing, and "Зафиксировать" checks both fields again before it stores an
// answer, so the caller only sees an amount and a reason that passed.
DrawerAdjustmentDialogParts buildCashDrawerAdjustmentDialog(const std::string& pointName, Money currentAmount,
                                                            QWidget* parent) {
    const AppColors& colors = currentAppColors();
    QVBoxLayout* layout = nullptr;
    QWidget* body = cashDialogColumn(layout, 420);
    layout->addWidget(cashTextLabel(QString::fromStdString(pointName + " · сейчас " + formatRublesExact(currentAmount)),
                                    QStringLiteral("cash-adjust-current"), colors.text, 0, 700));
    layout->addWidget(cashTextLabel(QStringLiteral("Фактически в кассе"), QStringLiteral("cash-adjust-counted-caption"),
                                    colors.textSecondary, 12, 600));
    // The field starts with the current amount, so the user edits the known figure instead of
    // typing it from nothing.
    auto* counted = new QLineEdit(QString::fromStdString(formatFieldAmount(currentAmount)));
    counted->setObjectName(QStringLiteral("cash-adjust-counted"));
    counted->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    layout->addWidget(counted);
    // The refusal's room is kept, so «Причина корректировки» stays under
    // the pointer as it comes; it goes once the amount is corrected.
    QLabel* error = makeFieldRefusalLine(QStringLiteral("cash-adjust-error"));
    keepFieldRefusalRoom(error);
    layout->addWidget(error);
    // The same check is used while typing and on confirming. Keep it one function: with two rules
    // the line could clear for an amount the button still refuses.
    followFieldRefusal(counted, error, countedAmountRefusal);
    layout->addWidget(cashTextLabel(QStringLiteral("Причина корректировки"),
                                    QStringLiteral("cash-adjust-reason-caption"), colors.textSecondary, 12, 600));
    auto* reason = new QPlainTextEdit;
    reason->setObjectName(QStringLiteral("cash-adjust-reason"));
    // Room for two lines of text plus 16 px: with a line spacing of 17 the field is 50 px high.
    reason->setFixedHeight(reason->fontMetrics().lineSpacing() * 2 + 16);
    layout->addWidget(reason);
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("cash-adjust-cancel"), AppButtonLook::text);
    QPushButton* confirm =
        makeAppButton(QStringLiteral("Зафиксировать"), QStringLiteral("cash-adjust-confirm"), AppButtonLook::filled);
    DrawerAdjustmentDialogParts parts;
    // Stays empty until a confirmation passes both checks, so a cancelled dialog leaves no
    // half-filled answer behind.
    parts.answer = std::make_shared<std::optional<DrawerAdjustmentAnswer>>();
    parts.dialog = cashBrandedDialog(BrandedDialogParts{QStringLiteral("Корректировка наличной кассы"),
                                                        QString(),
                                                        appDrawnIconFor(QStyle::SP_DialogSaveButton),
                                                        body,
                                                        {cancel, confirm},
                                                        std::nullopt},
                                     QStringLiteral("cash-adjust-dialog"), parent);
    QDialog* raw = parts.dialog.get();
    std::shared_ptr<std::optional<DrawerAdjustmentAnswer>> answer = parts.answer;
    QObject::connect(cancel, &QPushButton::clicked, raw, &QDialog::reject);
    // The dialog is the connection's context, so the handler, which holds plain pointers to the
    // fields, is disconnected when the dialog is destroyed.
    QObject::connect(confirm, &QPushButton::clicked, raw, [raw, answer, counted, reason, error] {
        const std::string typed = counted->text().toStdString();
        const std::optional<Money> amount = readTypedAmount(typed);
        // A refused amount is shown in the line and ends the attempt with the dialog still open.
        // The amount is dereferenced only below this point.
        if (!showFieldRefusal(error, countedAmountRefusal(typed))) return;
        // Trimmed before it is measured and stored, so blanks neither count towards the minimum
        // nor reach the answer.
        const std::string why = trimText(reason->toPlainText().toStdString());
        // The minimum is three UTF-16 units, not bytes: "ок" has 2 units and keeps the dialog
        // open, though its 4 bytes in UTF-8 would pass a test on the string's size.
        if (utf16Length(why) < 3) return;
        *answer = DrawerAdjustmentAnswer{*amount, why};
        raw->accept();
    });
    // Done last, when the field already sits in the dialog, so it has the focus when the dialog is
    // shown.
    counted->setFocus(Qt::OtherFocusReason);
    return parts;
}

// Counted minus current, so the sign tells the direction: 950 roubles counted against 1000 gives
// -5000 kopecks, a shortage, while a surplus is positive and an exact match is 0.
std::int64_t drawerAdjustmentKopecks(Money countedAmount, Money currentAmount) {
    return (countedAmount - currentAmount).kopecks();
}

// The name and amount are taken by value, so the coroutine has its own copies and does not depend
// on the caller's variables while the dialog is open.
QCoro::Task<std::optional<DrawerAdjustmentAnswer>> cashDrawerAdjustmentDialog(QPointer<QWidget> context,
                                                                              std::string pointName,
                                                                              Money currentAmount) {
    DrawerAdjustmentDialogParts parts = buildCashDrawerAdjustmentDialog(pointName, currentAmount);
    // Taken before the dialog is moved out to be run; the confirm handler writes to this same
    // slot.
    const std::shared_ptr<std::optional<DrawerAdjustmentAnswer>> answer = parts.answer;
    if (co_await runShiftDialog(context, std::move(parts.dialog)) != QDialog::Accepted) co_return std::nullopt;
    co_return *answer;
}

}  // namespace nurv
