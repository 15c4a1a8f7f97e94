/*
 * Asks why a repair is cancelled and how paid money goes back, and returns the decision without
 * storing anything. The text and check functions hold the rules and need no widgets; the dialog
 * coroutine wires them to its controls. The chosen refund method lives in a shared value that the
 * chips write and the confirm button reads.
 */
#include "repairs/screens/dialogs/repair_cancel_dialog.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "fiscal/sale/repair_money_choices.h"
#include "repairs/screens/dialogs/repair_dialog_frame.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"

#include <QCoroSignal>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace nurv {

namespace {

// Counted in QString units, not in UTF-8 bytes.
constexpr int kReasonLimit = 500;

bool present(Money amount) { return amount.isPositive(); }

}  // namespace

// An unfinished repair gets one text whether paid or not, so paid matters only for a finished one.
std::string repairCancelConsequencesText(bool finished, bool paid) {
    if (!finished) {
        return "Ремонт закроется со статусом «Отменён». Запчасти со склада до выдачи не списывались — остатки не "
               "изменятся, мастеру ничего не начислится.";
    }
    std::string text = "Выданный ремонт получит статус «Отменён». ";
    if (paid) {
        text +=
            "Оплата вернётся клиенту целиком, начисление мастеру и кешбэк снимутся; если зарплата за этот месяц "
            "уже выплачена, разница перейдёт на следующий месяц. ";
    }
    return text + "Запчасти остаются списанными — они в вещи клиента; если их вернули на склад, оформите приход.";
}

// With no method the text asks for a choice. Codes other than cash, card and transfer fall through
// to the client balance text, so a new code needs its own branch here.
std::string repairCancelRefundInstruction(const std::optional<std::string>& method, bool finished) {
    const std::string money = finished ? "оплату" : "предоплату";
    if (!method) return "Выберите, как вернуть " + money + ".";
    if (*method == "cash") return "Выдайте деньги из кассы точки.";
    if (*method == "card") {
        return "Если " + money +
               " принимали через терминал NURV, после отмены он предложит вернуть её на карту. Иначе сделайте "
               "«Возврат» на терминале сами.";
    }
    if (*method == "transfer") return "Переведите деньги клиенту.";
    return "Сумма вернётся на баланс клиента в NURV.";
}

RepairCancelCheck checkRepairCancelInput(const std::string& reasonText, Money paidAmount,
                                         const std::optional<std::string>& method) {
    const std::string reason = trimText(reasonText);
    // The length is taken from the QString because std::string counts bytes: "Да" is 4 bytes in
    // UTF-8 but 2 characters, and is refused.
    if (QString::fromStdString(reason).size() < 3) return RepairCancelCheck{"Кратко укажите причину", std::nullopt};
    // A missing method gives neither a decision nor an error text. The dialog stays open, and the
    // instruction under the chips, bold and in the danger colour, is what tells the user to
    // choose.
    if (present(paidAmount) && !method) return RepairCancelCheck{};
    // A method is dropped when nothing was paid, so a decision carries one only together with
    // money to return.
    return RepairCancelCheck{{}, RepairCancelDecision{reason, present(paidAmount) ? method : std::nullopt}};
}

QCoro::Task<std::optional<RepairCancelDecision>> openRepairCancelDialog(QPointer<QWidget> context,
                                                                        RepairCancelDialog inputs) {
    if (context.isNull()) co_return std::nullopt;
    const AppColors& colors = currentAppColors();
    const bool paid = present(inputs.paidAmount);
    const RepairRefundChoiceInputs choiceInputs{inputs.hasClient, inputs.paidAmount, inputs.prepaymentHeld,
                                                inputs.defaultMethod};
    const std::vector<RepairMoneyChoice> offered = repairRefundChoices(choiceInputs);
    // Shared because the chip callback and the confirm handler both outlast this block and must
    // see the same choice.
    auto method = std::make_shared<std::optional<std::string>>(initRepairRefundChoice(choiceInputs, offered));

    const RepairDialogFrame frame = makeRepairDialogFrame(context.data(), QStringLiteral("repair-cancel-dialog"),
                                                          QStringLiteral("Отменить ремонт?"), 480);
    QPointer<QDialog> dialog = frame.dialog;
    QWidget* content = frame.body->parentWidget();
    if (const std::string subtitle = trimText(inputs.subtitle); !subtitle.empty()) {
        frame.body->addWidget(repairDialogText(subtitle, content, true));
    }
    QLabel* consequences = repairDialogText(repairCancelConsequencesText(inputs.finished, paid), content);
    consequences->setObjectName(QStringLiteral("repair-cancel-consequences"));
    frame.body->addWidget(consequences);
    QLabel* instruction = nullptr;
    QWidget* chips = nullptr;
    if (paid) {
        frame.body->addWidget(
            repairDialogText(std::string(inputs.finished ? "Клиент оплатил" : "Клиент внёс предоплату") + " " +
                                 formatRublesExact(inputs.paidAmount) + ". Как вернуть:",
                             content, true));
        instruction = repairDialogText({}, content);
        instruction->setObjectName(QStringLiteral("repair-cancel-refund-instruction"));
        const bool finished = inputs.finished;
        // Colours are captured by copy, so the handler does not rely on the theme reference taken
        // above.
        const auto showInstruction = [instruction, method, finished, colors] {
            instruction->setText(QString::fromStdString(repairCancelRefundInstruction(*method, finished)));
            instruction->setStyleSheet(*method
                                           ? QStringLiteral("color: %1;").arg(colors.textSecondary.name())
                                           : QStringLiteral("color: %1; font-weight: 700;").arg(colors.danger.name()));
        };
        // With no initial method the selected code is empty. The instruction label already exists
        // at this point because the callback writes to it, though it is placed below the chips.
        chips = repairMethodChips(
            offered, method->value_or(""), QStringLiteral("repair-cancel-refund-"),
            [method, showInstruction](const std::string& code) {
                *method = code;
                showInstruction();
            },
            content);
        frame.body->addWidget(chips);
        // Fills the label for the initial choice, as the callback runs only on a click.
        showInstruction();
        frame.body->addWidget(instruction);
    }
    frame.body->addWidget(repairDialogText("Причина отмены", content));
    auto* reason = new QPlainTextEdit(content);
    reason->setObjectName(QStringLiteral("repair-cancel-reason"));
    reason->setPlaceholderText(QStringLiteral("Например: клиент забрал без ремонта"));
    const int line = reason->fontMetrics().lineSpacing();
    // Room for two lines of text, growing to four at most: with a line spacing of 16 that is 44 to
    // 76 pixels.
    reason->setMinimumHeight(line * 2 + 12);
    reason->setMaximumHeight(line * 4 + 12);
    QObject::connect(reason, &QPlainTextEdit::textChanged, reason, [reason] {
        const QString text = reason->toPlainText();
        if (text.size() <= kReasonLimit) return;
        // Setting the text fires textChanged again, and the second pass stops at the size test. A
        // pasted text of 620 is cut to 500. The cursor is then moved to the end, since replacing
        // the text puts it back at the start.
        reason->setPlainText(text.left(kReasonLimit));
        reason->moveCursor(QTextCursor::End);
    });
    frame.body->addWidget(reason);
    QLabel* error = repairDialogError(QStringLiteral("repair-cancel-reason-error"), content);
    frame.body->addWidget(error);
    frame.body->addStretch(1);

    QPushButton* keep = makeAppButton(QStringLiteral("Не отменять"), QStringLiteral("repair-cancel-keep"),
                                      AppButtonLook::outlined, dialog.data());
    QPushButton* confirm = makeAppButton(QStringLiteral("Отменить ремонт"), QStringLiteral("repair-cancel-confirm"),
                                         AppButtonLook::danger, dialog.data());
    setAppButtonIcon(confirm, appCrossIcon(), AppButtonLook::danger);
    frame.buttons->addWidget(keep);
    frame.buttons->addWidget(confirm);
    // Starts empty and is filled only by an accepted check, so the keep button or any other
    // dismissal returns none.
    auto result = std::make_shared<std::optional<RepairCancelDecision>>();
    QObject::connect(keep, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    const Money paidAmount = inputs.paidAmount;
    QObject::connect(confirm, &QPushButton::clicked, dialog.data(),
                     [dialog, reason, error, method, paidAmount, result] {
                         const RepairCancelCheck check =
                             checkRepairCancelInput(reason->toPlainText().toStdString(), paidAmount, *method);
                         // Set on each attempt, so an empty error hides the message left by an
                         // earlier one.
                         setRepairDialogError(error, check.reasonError);
                         if (!check.decision) return;
                         *result = check.decision;
                         dialog->accept();
                     });
    openRepairDialogFrame(frame);
    // The frame opens the dialog without blocking, and the coroutine waits here for it to finish.
    co_await qCoro(dialog.data(), &QDialog::finished);
    // The dialog can be destroyed with its parent window during the wait, hence the QPointer test.
    // The result is held outside the dialog and stays valid either way.
    if (dialog) dialog->deleteLater();
    co_return *result;
}

}  // namespace nurv
