/*
 * Asks whether to sign out while actions are still queued, and turns the answer into a bool. The
 * dialog's parts are built first and handed to the branded base, after which the constructor finds
 * the two buttons by object name and wires them to reject and accept. The awaiting function shows
 * the dialog and compares its result.
 */
#include "shell/screens/sign_out_confirmation.h"

#include "core/base/text.h"
#include "shell/screens/dialog_buttons.h"
#include "shell/screens/outside_press_dismissal.h"
#include "ui/controls/app_icons.h"
#include "ui/status/connection_status.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>

namespace nurv {
namespace {

// Runs before the base class is constructed, so the widgets are created here without a parent and
// passed on in the returned parts.
BrandedDialogParts signOutParts(long long queuedActions) {
    const AppColors& colors = currentAppColors();
    auto* text =
        makeDialogMessage(toQString(signOutQueueWarningText(queuedActions)), QStringLiteral("signOutQueueMessage"));
    auto* stay = new QPushButton(QStringLiteral("Остаться"));
    stay->setObjectName(QStringLiteral("signOutStay"));
    stay->setFlat(true);
    stay->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 14px; }").arg(colors.textSecondary.name()));
    auto* leave = makeFilledDangerButton(QStringLiteral("Выйти"), QStringLiteral("signOutConfirm"));
    return {QStringLiteral("Выйти из программы?"), QString(), appWarningIcon(), text, {stay, leave}, colors.warning};
}

}  // namespace

std::string signOutQueueWarningText(long long queuedActions) {
    return "Не отправлено на сервер: " + formatActionCount(queuedActions) +
           ". Они сохранены на этом компьютере и уйдут на сервер после следующего входа.";
}

SignOutConfirmationDialog::SignOutConfirmationDialog(long long queuedActions, QWidget* parent)
    : BrandedDialog(signOutParts(queuedActions), parent) {
    setObjectName(QStringLiteral("signOutConfirmationDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("Выйти из программы?"));
    // Both names must match those set in `signOutParts`; a lookup that finds nothing leaves the
    // button without effect.
    connect(findChild<QPushButton*>(QStringLiteral("signOutStay")), &QPushButton::clicked, this, &QDialog::reject);
    connect(findChild<QPushButton*>(QStringLiteral("signOutConfirm")), &QPushButton::clicked, this, &QDialog::accept);
}

QCoro::Task<bool> confirmSignOutWithQueuedActions(QPointer<QWidget> context, long long queuedActions) {
    if (context.isNull()) co_return false;
    // The dialog hangs on the context's top-level window rather than on the widget that asked. Any
    // result other than Accepted counts as staying.
    const int result = co_await showDismissibleDialog(new SignOutConfirmationDialog(queuedActions, context->window()));
    co_return result == QDialog::Accepted;
}

}  // namespace nurv
