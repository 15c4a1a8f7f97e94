/*
 * Asks for a new amount and payment method of a cash operation, or for its cancellation, and
 * returns a checked request. openCashCorrectionDialog builds the dialog, waits for it and reads
 * the answer both sides share. A click on a submitting button sends the fields through
 * cashCorrectionSubmission: a message is shown and the dialog stays open, a request is stored and
 * the dialog is accepted. Leaving the dialog in another way keeps the answer empty.
 */
#include "cash/shifts/screens/dialogs/cash_correction_dialog.h"

#include "cash/shifts/screens/dialogs/shift_dialogs.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "core/words/payment_method_catalog.h"
#include "rentals/operations/rules/format_amount_trimmed.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace nurv {

namespace {

// The order here is the order in the combo box, and the codes themselves travel as item data into
// the request.
constexpr const char* kCorrectionMethods[] = {"cash", "card", "transfer", "online"};

QLabel* correctionTextLabel(const QString& text, const QString& objectName, const QColor& color, int size, int weight) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: %2px; font-weight: %3;")
                             .arg(color.name())
                             .arg(size)
                             .arg(weight));
    return label;
}

}  // namespace

// A method outside the list, including an empty one, falls back to cash, so the combo box has a
// matching item to select.
std::string initialCorrectionMethod(const CashOperationCorrectionState& state) {
    for (const char* method : kCorrectionMethods)
        if (state.currentPaymentMethod == method) return method;
    return "cash";
}

std::string initialCorrectionAmountText(const CashOperationCorrectionState& state) {
    return formatAmountTrimmed(state.currentAmount);
}

// Gives either the request or the message to show. The reason is checked first and in both modes,
// so with a bad reason and a bad amount the cashier sees the reason's message first. The request
// carries the normalized reason, not the typed one.
std::variant<CashOperationCorrectionRequest, std::string> cashCorrectionSubmission(bool cancel,
                                                                                   const std::string& amountText,
                                                                                   const std::string& method,
                                                                                   const std::string& reason) {
    const std::string normalized = normalizeCorrectionReason(reason);
    if (!isCorrectionReasonValid(normalized)) return std::string(kCashCorrectionReasonMessage);
    // A cancellation ignores the amount text: with a valid reason and "abc" as the amount it still
    // gives a request, with a default Money and the cancel flag set.
    if (cancel) return CashOperationCorrectionRequest{Money(), method, normalized, true};
    // An empty or blank field gets the amount message here, before the text is parsed.
    if (trimText(amountText).empty()) return std::string(kCashCorrectionAmountMessage);
    const std::optional<Money> amount = readTypedAmount(amountText);
    // The dereference relies on typedMoneyRefusal having a message for any text that
    // readTypedAmount does not accept; keep the two in step.
    if (!amount) return *typedMoneyRefusal(amountText);
    // "0" can be read as an amount but corrects nothing, so it gets the same message as an empty
    // field.
    if (!amount->isPositive()) return std::string(kCashCorrectionAmountMessage);
    return CashOperationCorrectionRequest{*amount, method, normalized, false};
}

std::unique_ptr<QDialog> buildCashOperationCorrectionDialog(
    bool cancelMode, const std::string& title, const CashOperationCorrectionState& state,
    std::shared_ptr<std::optional<CashOperationCorrectionRequest>> answer, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    auto* body = new QWidget;
    body->setMinimumWidth(420);
    body->setMaximumWidth(520);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(
        correctionTextLabel(state.direction == "income" ? QStringLiteral("Доход") : QStringLiteral("Расход"),
                            QStringLiteral("cash-operation-correction-direction"), colors.text, 15, 800));
    layout->addSpacing(6);
    layout->addWidget(correctionTextLabel(
        QStringLiteral("Текущее значение: ") + QString::fromStdString(formatRublesExact(state.currentAmount)),
        QStringLiteral("cash-operation-correction-current"), colors.textSecondary, 13, 500));
    // These stay null in cancel mode, which has only the reason field; the connections and the
    // submit step below test them instead of the mode.
    QLineEdit* amount = nullptr;
    QComboBox* method = nullptr;
    if (!cancelMode) {
        layout->addSpacing(14);
        layout->addWidget(correctionTextLabel(QStringLiteral("Новая сумма, ₽"), QString(),
                                              colors.textSecondary, 12, 600));
        amount = new QLineEdit(QString::fromStdString(initialCorrectionAmountText(state)));
        amount->setObjectName(QStringLiteral("cash-operation-correction-amount"));
        amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        layout->addWidget(amount);
        layout->addSpacing(12);
        layout->addWidget(
            correctionTextLabel(QStringLiteral("Новый способ оплаты"), QString(), colors.textSecondary, 12, 600));
        method = new QComboBox;
        method->setObjectName(QStringLiteral("cash-operation-correction-method"));
        const std::string initial = initialCorrectionMethod(state);
        for (const char* code : kCorrectionMethods) {
            method->addItem(QString::fromStdString(paymentMethodName(code)), QString::fromUtf8(code));
            // The item just added is the last one, so count minus one is its index: for
            // "transfer", the third code, the index is 2.
            if (initial == code) method->setCurrentIndex(method->count() - 1);
        }
        layout->addWidget(method);
    }
    layout->addSpacing(12);
    layout->addWidget(
        correctionTextLabel(cancelMode ? QStringLiteral("Причина отмены") : QStringLiteral("Причина изменения"),
                            QString(), colors.textSecondary, 12, 600));
    auto* reason = new QPlainTextEdit;
    reason->setObjectName(QStringLiteral("cash-operation-correction-reason"));
    reason->setPlaceholderText(QStringLiteral("Например: ошибочно указана сумма"));
    reason->setMinimumHeight(48);
    reason->setMaximumHeight(90);
    layout->addWidget(reason);
    layout->addSpacing(8);
    QLabel* validation =
        correctionTextLabel(QString(), QStringLiteral("cash-operation-correction-validation"), colors.danger, 13, 700);
    validation->setVisible(false);
    layout->addWidget(validation);

    std::vector<QWidget*> buttons;
    QPushButton* back =
        makeAppButton(QStringLiteral("Назад"), QStringLiteral("cash-operation-correction-back"), AppButtonLook::text);
    buttons.push_back(back);
    QPushButton* cancelOperation = nullptr;
    if (!cancelMode) {
        cancelOperation = makeAppButton(QStringLiteral("Отменить операцию"),
                                        QStringLiteral("cash-operation-correction-cancel"), AppButtonLook::danger);
        setAppButtonIcon(cancelOperation, appCrossIcon(), AppButtonLook::danger);
        buttons.push_back(cancelOperation);
    }
    QPushButton* submit =
        cancelMode ? makeAppButton(QStringLiteral("Подтвердить отмену"),
                                   QStringLiteral("cash-operation-correction-confirm-cancel"), AppButtonLook::filled)
                   : makeAppButton(QStringLiteral("Сохранить"), QStringLiteral("cash-operation-correction-submit"),
                                   AppButtonLook::filled);
    buttons.push_back(submit);
    // The caller's title is used only for a correction; a cancellation has its own fixed heading.
    const QString heading = cancelMode ? QStringLiteral("Отмена кассовой операции") : QString::fromStdString(title);
    auto dialog = std::make_unique<BrandedDialog>(
        BrandedDialogParts{heading, QString(), appAssetIcon(QStringLiteral("receipt")), body, buttons, std::nullopt},
        parent);
    dialog->setObjectName(QStringLiteral("cash-operation-correction-dialog"));
    dialog->setWindowTitle(heading);
    dialog->setModal(true);
    QDialog* raw = dialog.get();
    // Hides the old message as soon as the cashier changes a field, so it does not stand beside
    // input it was not about.
    const auto clear = [validation] {
        validation->clear();
        validation->setVisible(false);
    };
    QObject::connect(reason, &QPlainTextEdit::textChanged, raw, clear);
    // textEdited and activated fire on the user's actions only, not on changes made from code,
    // unlike the textChanged used for the reason.
    if (amount) QObject::connect(amount, &QLineEdit::textEdited, raw, clear);
    if (method) QObject::connect(method, &QComboBox::activated, raw, clear);
    QObject::connect(back, &QPushButton::clicked, raw, &QDialog::reject);
    // The closure holds the shared answer, so the slot to write to lives as long as the
    // connections do. Without the fields the amount is empty and the method is "cash", which a
    // cancellation does not check.
    const auto submitAs = [raw, answer, amount, method, reason, validation](bool cancel) {
        const std::string amountText = amount ? amount->text().toStdString() : std::string();
        const std::string code = method ? method->currentData().toString().toStdString() : std::string("cash");
        std::variant<CashOperationCorrectionRequest, std::string> outcome =
            cashCorrectionSubmission(cancel, amountText, code, reason->toPlainText().toStdString());
        if (const std::string* text = std::get_if<std::string>(&outcome)) {
            validation->setText(QString::fromStdString(*text));
            validation->setVisible(true);
            return;
        }
        *answer = std::get<CashOperationCorrectionRequest>(std::move(outcome));
        // The answer is stored before the dialog is accepted, because acceptance lets the waiting
        // caller go on and read it.
        raw->accept();
    };
    // The main button follows the dialog's mode, while the extra button of a correction always
    // submits a cancellation; that one still needs a valid reason and disregards the typed amount.
    QObject::connect(submit, &QPushButton::clicked, raw, [submitAs, cancelMode] { submitAs(cancelMode); });
    if (cancelOperation) QObject::connect(cancelOperation, &QPushButton::clicked, raw, [submitAs] { submitAs(true); });
    return dialog;
}

QCoro::Task<std::optional<CashOperationCorrectionRequest>> openCashCorrectionDialog(
    QPointer<QWidget> context, bool cancelMode, std::string title, CashOperationCorrectionState state) {
    // Shared between this coroutine and the dialog's handlers, so it can still be read after the
    // dialog is gone.
    auto answer = std::make_shared<std::optional<CashOperationCorrectionRequest>>();
    // The dialog's own result is dropped on purpose: a filled answer already means a submitted
    // request, and an empty one means the cashier went back.
    static_cast<void>(
        co_await runShiftDialog(context, buildCashOperationCorrectionDialog(cancelMode, title, state, answer)));
    co_return *answer;
}

}  // namespace nurv
