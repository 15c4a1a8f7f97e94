#pragma once
// The terminal payment dialog (key "kassa-card-dialog"): rebuilt from the
// session's state after every change; its buttons call the session. A tap
// outside does not close it; Escape or the close button give up.

#include "fiscal/card/terminal_payment.h"
#include "fiscal/card/terminal_payment_view.h"

#include <QCoroTask>
#include <QDialog>

#include <memory>

class QLabel;
class QHBoxLayout;
class QStackedWidget;

namespace nurv {

class SpinningIcon;

class TerminalPaymentDialogView final : public QDialog {
public:
    TerminalPaymentDialogView(std::shared_ptr<TerminalPaymentSession> session, QWidget* parent);
    ~TerminalPaymentDialogView() override;
    void reject() override;
    // Rebuilds from the session's state.
    void refresh();
    void apply(const TerminalPaymentView& view);

private:
    std::shared_ptr<TerminalPaymentSession> session_;
    // The spinning progress indicator while the terminal works, else the
    // card or the crossed-out card.
    QStackedWidget* indicator_ = nullptr;
    SpinningIcon* spinner_ = nullptr;
    QLabel* icon_ = nullptr;
    QLabel* headline_ = nullptr;
    QLabel* details_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
};

// Opens the dialog over `parent` and completes with its result (abandoned
// when it is closed without one).
QCoro::Task<KassaCardResult> showCardPaymentDialog(QWidget* parent, Clock* clock, TerminalPaymentDialog config);

}  // namespace nurv
