#pragma once
// The question after a cash refund whose payment the fiscal register does
// not show: print a refund receipt or not. A tap outside does not close it.

#include "core/text/money.h"
#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QPointer>

namespace nurv {

inline constexpr int kRefundReceiptTextWidth = 460;

// The text of the question; `paymentsUnknown` when the register's payment
// list could not be read.
QString refundReceiptPromptText(Money refund, bool paymentsUnknown);

class RefundReceiptPromptDialog : public BrandedDialog {
    Q_OBJECT
public:
    RefundReceiptPromptDialog(Money refund, bool paymentsUnknown, QWidget* parent = nullptr);
    // True once "Пробить чек возврата" was chosen.
    bool printChosen() const { return print_; }
    struct Parts;

private:
    RefundReceiptPromptDialog(Parts parts, QWidget* parent);
    bool print_ = false;
};

// True for "Пробить чек возврата"; false for "Без чека", a closed dialog or
// no context.
QCoro::Task<bool> askRefundReceipt(QPointer<QWidget> context, Money refund, bool paymentsUnknown);

}  // namespace nurv
