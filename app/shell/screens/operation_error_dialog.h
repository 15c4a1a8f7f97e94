#pragma once
// The modal dialog of a failed operation: error icon, the operation's title,
// the user message as selectable text and one button "Понятно". A click
// outside does not close it. This is the error dialog builder
// (`errorDialogBuilder`) the rental workspace reports its failures through.

#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <string>

namespace nurv {

inline constexpr const char* kOperationErrorDialogButton = "Понятно";

class OperationErrorDialog : public BrandedDialog {
    Q_OBJECT
public:
    // The message passes through describeServerRejection once more.
    OperationErrorDialog(const std::string& message, const std::string& title, QWidget* parent = nullptr);
};

// Shows the dialog over the context's window and completes when it is
// closed; completes at once when the context is gone.
QCoro::Task<void> showErrorDialog(QPointer<QWidget> context, std::string message, std::string title);

}  // namespace nurv
