#pragma once
// The close rental dialog: who and what is returned, the amount by the time
// ridden, as planned or typed, how a surcharge is paid or a difference
// refunded, the debt switch and what happens to a held cash deposit. It
// changes nothing; it closes with a `CloseRentalDialogResult` or none.

#include "rentals/changes/close/close_rental_dialog_model.h"
#include "rentals/changes/screens/change_dialog_frame.h"

#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace nurv {

class LabeledChoiceField;

inline constexpr int kCloseRentalDialogMaxWidth = 410;

class CloseRentalDialog : public ChangeDialog {
    Q_OBJECT
public:
    explicit CloseRentalDialog(CloseRentalDialogInput input, QWidget* parent = nullptr);
    const CloseRentalDialogState& state() const { return state_; }
    const std::optional<CloseRentalDialogResult>& closeResult() const { return result_; }

private:
    CloseRentalDialog(CloseRentalDialogInput input, ChangeDialogFrame parts, QWidget* parent);
    void refresh();
    void submit() override;

    CloseRentalDialogInput input_;
    CloseRentalDialogState state_;
    std::optional<CloseRentalDialogResult> result_;

    QRadioButton* actual_ = nullptr;
    QRadioButton* planned_ = nullptr;
    QRadioButton* custom_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QLabel* amountRefusal_ = nullptr;
    QLabel* summary_ = nullptr;
    LabeledChoiceField* paymentType_ = nullptr;
    QWidget* surchargeBlock_ = nullptr;
    LabeledChoiceField* surchargeType_ = nullptr;
    QWidget* debtBlock_ = nullptr;
    QCheckBox* sendToDebt_ = nullptr;
    QLabel* debtReasonCaption_ = nullptr;
    QPlainTextEdit* debtReason_ = nullptr;
    QWidget* refundBlock_ = nullptr;
    LabeledChoiceField* refundMethod_ = nullptr;
    QWidget* depositBlock_ = nullptr;
    LabeledChoiceField* depositAction_ = nullptr;
    LabeledChoiceField* depositReturnMethod_ = nullptr;
    QLineEdit* depositForfeitReason_ = nullptr;
};

// None at once for no groups; else the dialog over the context's window,
// and its result once it closes.
QCoro::Task<std::optional<CloseRentalDialogResult>> openCloseRentalDialog(QPointer<QWidget> context,
                                                                          std::vector<RentalCloseGroup> groups,
                                                                          Money refundedBefore, Money clientDebt,
                                                                          std::string formPaymentType);

}  // namespace nurv
