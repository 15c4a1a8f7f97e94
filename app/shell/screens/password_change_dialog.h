#pragma once
// The password dialog of the workspace's account menu over its model: the
// three hidden fields, the notice, the problem line and the two buttons.
// Enter in a field saves; the dialog closes with true after a change.

#include "session/signin/password_change_dialog.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace nurv {

class PasswordChangeDialog : public QDialog {
    Q_OBJECT
public:
    PasswordChangeDialog(PasswordChangeDialogModel::SubmitOperation submit, QWidget* parent = nullptr);

    const PasswordChangeDialogModel& model() const { return model_; }

private:
    void save();
    void refresh();

    PasswordChangeDialogModel model_;
    QLineEdit* current_ = nullptr;
    QLineEdit* next_ = nullptr;
    QLineEdit* repeat_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace nurv
