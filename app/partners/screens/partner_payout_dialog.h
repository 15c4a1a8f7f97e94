#pragma once
// "Выплата · <partner>": records a payout actually made to a partner from
// one point's cash. Once a request was sent without a confirmed outcome, or
// a saved unconfirmed payout is offered again, the fields lock and the
// confirm button only resends that very request.

#include "core/words/payment_method_catalog.h"
#include "partners/states/partner_payout_form.h"
#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace nurv {

struct PartnerPayoutDialogWidgets {
    QWidget* body = nullptr;
    QLabel* pendingNotice = nullptr;
    QComboBox* point = nullptr;
    QLabel* pointError = nullptr;
    QLineEdit* amount = nullptr;
    QLabel* amountError = nullptr;
    QComboBox* method = nullptr;
    QPlainTextEdit* comment = nullptr;
    QLabel* commentError = nullptr;
    QLabel* message = nullptr;
    QPushButton* close = nullptr;
    QPushButton* confirm = nullptr;
};

// Keys: "partner-payout-dialog", "payout-rule", "payout-pending-notice",
// "payout-point", "payout-point-error", "payout-amount",
// "payout-amount-error", "payout-method", "payout-comment",
// "payout-comment-error", "payout-message", "payout-close",
// "payout-confirm". Accepted only after a confirmed payout.
class PartnerPayoutDialog final : public BrandedDialog {
    Q_OBJECT
public:
    PartnerPayoutDialog(std::shared_ptr<PartnerPayoutFormState> form, const PaymentMethodCatalog& methods,
                        QWidget* parent = nullptr);
    ~PartnerPayoutDialog() override;

    const std::shared_ptr<PartnerPayoutFormState>& form() const { return form_; }
    // Applies the form's state to the fields and buttons.
    void refresh();
    // Copies what was typed and chosen into the form.
    void readFields();
    const PartnerPayoutDialogWidgets& widgets() const { return w_; }
    void showFieldErrors(bool shown) { fieldErrorsShown_ = shown; }

    void reject() override;

private:
    PartnerPayoutDialog(std::shared_ptr<PartnerPayoutFormState> form, const PaymentMethodCatalog& methods,
                        PartnerPayoutDialogWidgets widgets, QWidget* parent);

    std::shared_ptr<PartnerPayoutFormState> form_;
    PartnerPayoutDialogWidgets w_;
    bool fieldErrorsShown_ = false;
};

// The confirm button: validates (the messages stand under the fields),
// sends the request in flight, the saved one or a new one, and closes with
// true on a confirmed payout.
QCoro::Task<void> submitPartnerPayoutForm(QPointer<PartnerPayoutDialog> dialog);

// Shows the dialog over `context`; true only for a confirmed payout.
QCoro::Task<bool> showPartnerPayoutDialog(QPointer<QWidget> context, std::shared_ptr<PartnerPayoutFormState> form,
                                          PaymentMethodCatalog methods);

}  // namespace nurv
