/*
 * Builds two modal questions about payment as coroutines that end with a code string, or with none
 * when the person backs out. Both take their window and title from framedPaymentDialog, add
 * buttons that store a code and accept the dialog, open it without blocking and wait for its
 * finished signal. The answer lives in shared storage outside the dialog, so it can still be read
 * once the dialog is closed. The amount is only displayed here; recording the payment is left to
 * the caller.
 */
#include "rentals/screens/edit/additional_payment_dialog.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/wrapped_text_fit.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QCoroSignal>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace nurv {

namespace {

// The colour is written into the label's style when it is made, so a label does not follow a later
// theme change.
QLabel* paymentDialogText(const QString& value, int size, int weight, QWidget* parent) {
    auto* label = new QLabel(value, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: %2; color: %3;")
                             .arg(size)
                             .arg(weight)
                             .arg(currentAppColors().text.name()));
    return label;
}

// Hands the dialog's layout back through `layout`, with the title already in it, so callers add
// their rows below.
QDialog* framedPaymentDialog(QWidget* window, const QString& objectName, const QString& title, QVBoxLayout*& layout) {
    auto* dialog = new QDialog(window);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    applyActiveTheme(dialog);
    // setStyleSheet replaces the whole sheet, so the rule is appended to what applyActiveTheme
    // left. The object name in the selector keeps the background to this dialog.
    dialog->setStyleSheet(
        dialog->styleSheet() +
        QStringLiteral("QDialog#%1 { background: %2; }").arg(objectName, currentAppColors().surface.name()));
    layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);
    layout->addWidget(paymentDialogText(title, 17, 800, dialog));
    return dialog;
}

}  // namespace

std::string additionalPaymentAmountText(Money amount) { return formatRublesExact(amount); }

// The arguments are taken by value because the coroutine outlives the call that starts it;
// references could dangle by the time it resumes.
QCoro::Task<std::optional<std::string>> showAdditionalPaymentDialog(QPointer<QWidget> context, Money paid, Money total,
                                                                    std::vector<PaymentMethodChoice> methods) {
    if (context.isNull()) co_return std::nullopt;
    // An empty list falls back to the choices of the current payment method catalog.
    if (methods.empty()) methods = rentalPaymentMethodChoices(currentPaymentMethodCatalog());
    // The missing part only: a total of 1500 with 1000 paid asks for 500, and that sum stands on
    // each method's button.
    const Money due = total - paid;
    QVBoxLayout* layout = nullptr;
    QPointer<QDialog> dialog = framedPaymentDialog(context->window(), QStringLiteral("additional-payment-dialog"),
                                                   QStringLiteral("Осталась доплата"), layout);
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedWidth(420);
    auto* content = new QWidget(scroll);
    // The lines stand on the dialog's own surface, in either theme.
    scroll->setObjectName(QStringLiteral("additional-payment-lines"));
    content->setObjectName(QStringLiteral("additional-payment-lines-content"));
    dialog->setStyleSheet(dialog->styleSheet() +
                          QStringLiteral("QScrollArea#additional-payment-lines, "
                                         "QWidget#additional-payment-lines-content { background: transparent; }"));
    auto* lines = new QVBoxLayout(content);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->addWidget(
        paymentDialogText(toQString("Стоимость проката: " + additionalPaymentAmountText(total)), 14, 600, content));
    lines->addWidget(
        paymentDialogText(toQString("Уже учтено: " + additionalPaymentAmountText(paid)), 14, 600, content));
    lines->addWidget(paymentDialogText(toQString("К доплате: " + additionalPaymentAmountText(due)), 14, 800, content));
    lines->addWidget(
        paymentDialogText(QStringLiteral("Ранее внесённая оплата сохранена. Если деньги уже получены, выбери способ "
                                         "недостающей суммы. NURV учтёт только доплату — повторного списания с карты "
                                         "не будет."),
                          13, 500, content));
    scroll->setWidget(content);
    layout->addWidget(scroll);
    // Held by this coroutine and by each click handler. It stays empty unless a button stores a
    // value, so closing in another way returns none.
    auto answer = std::make_shared<std::optional<std::string>>();
    const auto addButton = [&](const QString& label, const QString& name, const std::string& value,
                               AppButtonLook look) {
        auto* button = makeAppButton(label, name, look, dialog);
        // The handler captures by value because it runs long after addButton has returned. The
        // answer is stored before accept(), since accept() emits finished and the waiting
        // coroutine then reads it.
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, answer, value] {
            *answer = value;
            dialog->accept();
        });
        layout->addWidget(button);
    };
    for (const PaymentMethodChoice& method : methods) {
        addButton(toQString("Учесть " + additionalPaymentAmountText(due) + " · " + method.label),
                  toQString("rental-additional-" + method.code), method.code, AppButtonLook::filled);
    }
    // "later" travels in the same string as the method codes, so callers have to tell it apart
    // from a real method.
    addButton(QStringLiteral("Сохранить без доплаты"), QStringLiteral("rental-additional-later"), "later",
              AppButtonLook::outlined);
    auto* back = makeAppButton(QStringLiteral("Вернуться к редактированию"), QStringLiteral("rental-additional-back"),
                               AppButtonLook::text, dialog);
    QObject::connect(back, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addWidget(back);
    fitDialogToWrappedText(dialog);
    // open() returns at once, and the wait below keeps the event loop free. The QPointer is tested
    // afterwards because the parent window may have destroyed the dialog meanwhile.
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // The coroutine can resume inside the dialog's own finished signal, so deletion is left to the
    // event loop.
    if (dialog) dialog->deleteLater();
    co_return *answer;
}

QCoro::Task<std::optional<std::string>> choosePaymentMethod(QPointer<QWidget> context, std::string message,
                                                            std::string title) {
    if (context.isNull()) co_return std::nullopt;
    QVBoxLayout* layout = nullptr;
    QPointer<QDialog> dialog =
        framedPaymentDialog(context->window(), QStringLiteral("payment-method-chooser"), toQString(title), layout);
    dialog->setFixedWidth(460);
    auto* body = paymentDialogText(toQString(message), 13, 500, dialog);
    body->setObjectName(QStringLiteral("payment-method-chooser-message"));
    layout->addWidget(body);
    auto answer = std::make_shared<std::optional<std::string>>();
    // A fixed list, independent of the payment method catalog, which showAdditionalPaymentDialog
    // falls back to; it also offers the client's balance. Each handler copies its code because the
    // loop variable ends with its pass.
    for (const std::string code : {"cash", "card", "transfer", "client_balance"}) {
        auto* button = makeAppButton(toQString(paymentMethodName(code)), toQString("payment-method-" + code),
                                     AppButtonLook::tonal, dialog);
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, answer, value = code] {
            *answer = value;
            dialog->accept();
        });
        layout->addWidget(button);
    }
    auto* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("payment-method-cancel"), AppButtonLook::text, dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addWidget(cancel);
    fitDialogToWrappedText(dialog);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog) dialog->deleteLater();
    co_return *answer;
}

}  // namespace nurv
