/*
 * Collects a prepayment for a repair: an amount and a payment method, handed back to the awaiting
 * caller as a decision. The small functions work out the rest to pay, the wording and the checks,
 * and the coroutine builds the dialog around them. The same refusal function serves the field
 * while it is edited and the confirm button, so both judge a text alike. The chosen method and the
 * result live in shared pointers, because button and chip callbacks write them while the coroutine
 * is suspended until the dialog finishes.
 */
#include "repairs/screens/dialogs/repair_prepayment_dialog.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "fiscal/sale/repair_money_choices.h"
#include "repairs/screens/dialogs/repair_dialog_frame.h"
#include "ui/controls/app_buttons.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/theme/app_colors.h"

#include <QCoroSignal>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace nurv {

Money repairPrepaymentRemaining(Money total, Money prepaid) { return total - prepaid; }

// A total of 5000 with 1500 prepaid names all three sums and ends with 3500 left; with nothing
// prepaid the middle part drops out and the rest equals the total.
std::string repairPrepaymentSummary(Money total, Money prepaid) {
    std::string text = "Сумма ремонта " + formatRublesExact(total);
    if (prepaid.isPositive()) text += " · предоплачено " + formatRublesExact(prepaid);
    return text + " · осталось " + formatRublesExact(repairPrepaymentRemaining(total, prepaid));
}

// Any code other than "card" and "transfer" gets the cash wording, so a new method needs its own
// branch here.
std::string repairPrepaymentInstruction(const std::string& method) {
    if (method == "card") return "Если на точке касса NURV, терминал попросит карту или QR-код, чек пробьётся сам.";
    if (method == "transfer") return "Перевод без чека, как при выдаче.";
    return "Положите деньги в кассу точки; чек пробьётся сам, если касса есть.";
}

std::optional<Money> parsePrepaymentAmount(const std::string& text, Money remaining) {
    // The amount as typed, kopecks at most, with the rouble sign it may show.
    const std::optional<Money> value = readTypedAmount(text);
    if (!value) return std::nullopt;
    const Money amount = *value;
    // The whole rest is accepted, so 3500 passes when 3500 is left and anything above it does not.
    // Once the repair is fully prepaid the rest is zero and no amount can pass.
    if (!amount.isPositive() || amount > remaining) return std::nullopt;
    return amount;
}

std::string repairPrepaymentAmountError(Money remaining) {
    return "Сумма больше нуля и не больше " + formatRublesExact(remaining);
}

// The first check knows nothing of the rest, so a readable amount that is too large is caught by
// the second. That one asks the parser itself, which keeps the refusal and the value taken on
// confirm in agreement.
std::optional<std::string> repairPrepaymentRefusal(const std::string& text, Money remaining) {
    const std::string outOfRange = repairPrepaymentAmountError(remaining);
    if (std::optional<std::string> refusal = typedPositiveMoneyRefusal(text, outOfRange)) return refusal;
    if (!parsePrepaymentAmount(text, remaining)) return outOfRange;
    return std::nullopt;
}

QCoro::Task<std::optional<RepairPrepaymentDecision>> openRepairPrepaymentDialog(QPointer<QWidget> context,
                                                                                RepairPrepaymentDialog inputs) {
    if (context.isNull()) co_return std::nullopt;
    const AppColors& colors = currentAppColors();
    // Shared by the chips, which overwrite it, and the confirm handler, which reads it at the
    // moment of the click.
    auto method = std::make_shared<std::string>(initialRepairPrepaymentMethod(inputs.defaultMethod));
    const Money remaining = repairPrepaymentRemaining(inputs.total, inputs.paid);
    const RepairDialogFrame frame = makeRepairDialogFrame(context.data(), QStringLiteral("repair-prepayment-dialog"),
                                                          QStringLiteral("Принять предоплату"), 460);
    QPointer<QDialog> dialog = frame.dialog;
    QWidget* content = frame.body->parentWidget();
    // A blank subtitle adds no line at all, so no empty gap opens above the sums.
    if (const std::string subtitle = trimText(inputs.subtitle); !subtitle.empty()) {
        frame.body->addWidget(repairDialogText(subtitle, content, true));
    }
    QLabel* rest = repairDialogText(repairPrepaymentSummary(inputs.total, inputs.paid), content);
    rest->setObjectName(QStringLiteral("repair-prepayment-rest"));
    frame.body->addWidget(rest);
    QLabel* note = repairDialogText(
        "Деньги закрепятся за этим ремонтом: при выдаче они зачтутся, при отмене ремонта вернутся клиенту.", content);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
    frame.body->addWidget(note);
    frame.body->addWidget(repairDialogText("Сумма предоплаты", content));
    auto* fieldRow = new QHBoxLayout();
    auto* amount = new QLineEdit(content);
    amount->setObjectName(QStringLiteral("repair-prepayment-amount"));
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // No validator: a minus or a letter typed stays in the field and is
    // refused under it, never dropped while typing.
    fieldRow->addWidget(amount, 1);
    fieldRow->addWidget(new QLabel(QStringLiteral("₽"), content));
    frame.body->addLayout(fieldRow);
    QLabel* error = repairDialogError(QStringLiteral("repair-prepayment-amount-error"), content);
    // Its room is kept: a refusal neither moves the chips under the pointer
    // nor makes the body scroll.
    keepFieldRefusalRoom(error);
    frame.body->addWidget(error);
    QLabel* instruction = repairDialogText(repairPrepaymentInstruction(*method), content);
    instruction->setObjectName(QStringLiteral("repair-prepayment-instruction"));
    instruction->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textSecondary.name()));
    // The instruction label is created before the chips because their callback captures it, yet it
    // is added to the layout after them and so stands below.
    frame.body->addWidget(repairMethodChips(
        repairPrepaymentChoices(), *method, QStringLiteral("repair-prepayment-method-"),
        [method, instruction](const std::string& code) {
            *method = code;
            instruction->setText(QString::fromStdString(repairPrepaymentInstruction(code)));
        },
        content));
    frame.body->addWidget(instruction);
    frame.body->addStretch(1);

    QPushButton* cancel = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("repair-prepayment-cancel"),
                                        AppButtonLook::outlined, dialog.data());
    QPushButton* confirm = makeAppButton(QStringLiteral("Принять"), QStringLiteral("repair-prepayment-confirm"),
                                         AppButtonLook::filled, dialog.data());
    frame.buttons->addWidget(cancel);
    frame.buttons->addWidget(confirm);
    // Stays empty unless the confirm handler fills it, so cancelling or closing the dialog yields
    // none.
    auto result = std::make_shared<std::optional<RepairPrepaymentDecision>>();
    QObject::connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    const auto accept = [dialog, amount, error, method, remaining, result] {
        const std::string typed = amount->text().toStdString();
        // The dereference below depends on this return: a text without a refusal is one
        // parsePrepaymentAmount has already accepted for the same rest.
        if (!showFieldRefusal(error, repairPrepaymentRefusal(typed, remaining))) return;
        *result = RepairPrepaymentDecision{*parsePrepaymentAmount(typed, remaining), *method};
        dialog->accept();
    };
    followFieldRefusal(amount, error,
                       [remaining](const std::string& typed) { return repairPrepaymentRefusal(typed, remaining); });
    // "Принять" is the default button: Enter in the field presses it.
    QObject::connect(confirm, &QPushButton::clicked, dialog.data(), accept);
    openRepairDialogFrame(frame);
    amount->setFocus();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // The pointer clears itself if the dialog was destroyed together with its parent, in which
    // case there is nothing left to delete.
    if (dialog) dialog->deleteLater();
    co_return *result;
}

}  // namespace nurv
