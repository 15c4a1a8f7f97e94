#pragma once
// The question before signing out while actions wait to be sent: how many
// are queued, that they stay on this computer, "Остаться" and "Выйти".

#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <string>

namespace nurv {

class SignOutConfirmationDialog : public BrandedDialog {
    Q_OBJECT
public:
    SignOutConfirmationDialog(long long queuedActions, QWidget* parent = nullptr);
};

// The question's text for `queuedActions` (above 0) actions.
std::string signOutQueueWarningText(long long queuedActions);

// True only when "Выйти" was chosen; false without a mounted context and for
// a dialog closed otherwise.
QCoro::Task<bool> confirmSignOutWithQueuedActions(QPointer<QWidget> context, long long queuedActions);

}  // namespace nurv
