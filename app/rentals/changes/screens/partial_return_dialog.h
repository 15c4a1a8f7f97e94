#pragma once
// The partial return dialog: the open items of one rental to tick as
// returned, for a paid rental the refund for them and how it is paid back,
// after a reopen the reason. It changes nothing; it closes with a
// `PartialReturnResult` or none.

#include "rentals/changes/partial/partial_return_model.h"
#include "rentals/changes/screens/change_dialog_frame.h"

#include <map>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace nurv {

class LabeledChoiceField;

inline constexpr int kPartialReturnDialogMaxWidth = 560;

class PartialReturnDialog : public ChangeDialog {
    Q_OBJECT
public:
    explicit PartialReturnDialog(PartialReturnDialogInput input, QWidget* parent = nullptr);
    const PartialReturnDialogState& state() const { return state_; }
    const std::optional<PartialReturnResult>& returnResult() const { return result_; }

private:
    PartialReturnDialog(PartialReturnDialogInput input, ChangeDialogFrame parts, QWidget* parent);
    void refresh();
    void submit() override;

    PartialReturnDialogInput input_;
    PartialReturnDialogState state_;
    std::optional<PartialReturnResult> result_;

    std::map<std::string, QCheckBox*> ticks_;
    std::map<std::string, QLabel*> subtitles_;
    QPlainTextEdit* reason_ = nullptr;
    QWidget* refundBlock_ = nullptr;
    QLineEdit* refund_ = nullptr;
    QLabel* refundHint_ = nullptr;
    QLabel* refundError_ = nullptr;
    QWidget* methodBlock_ = nullptr;
    LabeledChoiceField* method_ = nullptr;
    QLabel* refundNote_ = nullptr;
    QLabel* count_ = nullptr;
};

// The dialog over the context's window and its result once it closes; none
// at once without a context.
QCoro::Task<std::optional<PartialReturnResult>> openPartialReturnDialog(QPointer<QWidget> context,
                                                                        PartialReturnDialogInput input);

}  // namespace nurv
