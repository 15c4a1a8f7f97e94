/*
 * Asks whether to print a refund receipt and returns the answer as a bool. The text and buttons
 * are built first and passed to the base dialog, the print button records the choice in print_,
 * and askRefundReceipt waits for the close and reads it. Every other way out counts as no receipt.
 */
#include "rentals/changes/screens/refund_receipt_prompt_dialog.h"

#include "rentals/changes/screens/change_dialog_parts.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"

#include <QApplication>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace nurv {

// Built before the dialog so the base can take the frame, while the two button pointers are kept
// for connecting in the private constructor.
struct RefundReceiptPromptDialog::Parts {
    BrandedDialogParts frame;
    QPushButton* skip = nullptr;
    QPushButton* print = nullptr;
};

namespace {

RefundReceiptPromptDialog::Parts refundReceiptParts(Money refund, bool paymentsUnknown) {
    RefundReceiptPromptDialog::Parts parts;
    QLabel* text = changeDialogTextLine(refundReceiptPromptText(refund, paymentsUnknown),
                                        QStringLiteral("kassa-cash-refund-receipt-text"));
    text->setMaximumWidth(kRefundReceiptTextWidth);
    // In a row of its own: a column measures a wrapped text at the column's
    // width, not at its own narrower one, and would cut its lines.
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    // The text takes the free width up to its maximum, and the stretch after it takes what
    // remains.
    row->addWidget(text, 1);
    row->addStretch();
    parts.skip =
        makeAppButton(QStringLiteral("Без чека"), QStringLiteral("kassa-cash-refund-no-receipt"), AppButtonLook::text);
    parts.print = makeAppButton(QStringLiteral("Пробить чек возврата"), QStringLiteral("kassa-cash-refund-print"),
                                AppButtonLook::filled);
    parts.frame =
        BrandedDialogParts{QStringLiteral("Чек возврата"), QString(),   appAssetIcon(QStringLiteral("receipt")), box,
                           {parts.skip, parts.print},      std::nullopt};
    return parts;
}

}  // namespace

// The flag changes the opening sentence alone: either the server gave no answer about the payment,
// or it was made by hand. The request and the amount are the same for both.
QString refundReceiptPromptText(Money refund, bool paymentsUnknown) {
    const QString lead = paymentsUnknown ? QStringLiteral("Сервер не ответил, проходила ли оплата через кассу. ")
                                         : QStringLiteral("Оплата прошла мимо NURV (вручную). ");
    return lead + QStringLiteral("Если клиенту пробивали чек — пробейте чек возврата ") + changeDialogMoney(refund) +
           QStringLiteral(".");
}

RefundReceiptPromptDialog::RefundReceiptPromptDialog(Money refund, bool paymentsUnknown, QWidget* parent)
    : RefundReceiptPromptDialog(refundReceiptParts(refund, paymentsUnknown), parent) {}

RefundReceiptPromptDialog::RefundReceiptPromptDialog(Parts parts, QWidget* parent)
    : BrandedDialog(parts.frame, parent) {
    setObjectName(QStringLiteral("kassa-cash-refund-receipt-dialog"));
    setWindowTitle(parts.frame.title);
    setModal(true);
    connect(parts.skip, &QPushButton::clicked, this, &QDialog::reject);
    connect(parts.print, &QPushButton::clicked, this, [this] {
        // Set before accept(), because finished may resume the waiting coroutine at once.
        print_ = true;
        accept();
    });
}

// False covers a missing context, a dialog destroyed during the wait and a reject; true comes from
// the print button alone.
QCoro::Task<bool> askRefundReceipt(QPointer<QWidget> context, Money refund, bool paymentsUnknown) {
    if (context.isNull()) co_return false;
    QPointer<RefundReceiptPromptDialog> dialog =
        new RefundReceiptPromptDialog(refund, paymentsUnknown, context->window());
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog) co_return false;
    // Read before the deletion is scheduled, which is deferred because this may still run within
    // the dialog's finished signal.
    const bool print = dialog->printChosen();
    dialog->deleteLater();
    co_return print;
}

}  // namespace nurv
