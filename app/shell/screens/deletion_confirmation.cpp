/*
 * Builds a modal yes/no question and turns its outcome into a bool. deletionParts makes the
 * message and two named buttons, the dialog's constructor wires those buttons to reject and
 * accept, and confirmDeletion shows the dialog and awaits its result code.
 */
#include "shell/screens/deletion_confirmation.h"

#include "core/base/text.h"
#include "shell/screens/dialog_buttons.h"
#include "shell/screens/outside_press_dismissal.h"
#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>

namespace nurv {
namespace {

BrandedDialogParts deletionParts(const std::string& title, const std::string& message) {
    const AppColors& colors = currentAppColors();
    auto* text = makeDialogMessage(toQString(message), QStringLiteral("deletionMessage"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"));
    cancel->setObjectName(QStringLiteral("deletionCancel"));
    cancel->setFlat(true);
    cancel->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 14px; }").arg(colors.textSecondary.name()));
    auto* remove = makeFilledDangerButton(QStringLiteral("Удалить"), QStringLiteral("deletionConfirm"));
    return {toQString(title), QString(), appTrashIcon(), text, {cancel, remove}, colors.danger};
}

}  // namespace

DeletionConfirmationDialog::DeletionConfirmationDialog(const std::string& title, const std::string& message,
                                                       QWidget* parent)
    : BrandedDialog(deletionParts(title, message), parent) {
    setObjectName(QStringLiteral("deletionConfirmationDialog"));
    setModal(true);
    setWindowTitle(toQString(title));
    // Both buttons are found by the object names given in deletionParts; a name changed in one
    // place only leaves connect with a null sender and the button does nothing.
    connect(findChild<QPushButton*>(QStringLiteral("deletionCancel")), &QPushButton::clicked, this, &QDialog::reject);
    connect(findChild<QPushButton*>(QStringLiteral("deletionConfirm")), &QPushButton::clicked, this, &QDialog::accept);
}

// Title and message are taken by value because the coroutine may outlive the caller's strings.
QCoro::Task<bool> confirmDeletion(QPointer<QWidget> context, std::string title, std::string message) {
    if (context.isNull()) co_return false;
    // A press outside the question closes it without deleting.
    const int result =
        co_await showDismissibleDialog(new DeletionConfirmationDialog(title, message, context->window()));
    // Any code other than Accepted, a dismissal included, counts as a refusal.
    co_return result == QDialog::Accepted;
}

}  // namespace nurv
