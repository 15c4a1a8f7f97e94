/*
 * Builds a branded error dialog with one confirming button and lets a coroutine wait for its
 * closing. The message, button, icon and colour are assembled by a free function before the base
 * class is constructed, and the constructor then finds the button again to connect it.
 */
#include "shell/screens/operation_error_dialog.h"

#include "core/base/text.h"
#include "core/errors/server_rejection.h"
#include "shell/screens/dialog_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QCoroSignal>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace nurv {

namespace {

BrandedDialogParts errorDialogParts(const std::string& message, const std::string& title) {
    auto* text =
        makeDialogMessage(toQString(describeServerRejection(Json(message))), QStringLiteral("operationErrorMessage"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* understood = makeFilledDangerButton(QString::fromUtf8(kOperationErrorDialogButton),
                                              QStringLiteral("operationErrorUnderstood"));
    understood->setDefault(true);
    return {toQString(title), QString(), appWarningIcon(), text, {understood}, currentAppColors().danger};
}

}  // namespace

OperationErrorDialog::OperationErrorDialog(const std::string& message, const std::string& title, QWidget* parent)
    : BrandedDialog(errorDialogParts(message, title), parent) {
    setObjectName(QStringLiteral("operationErrorDialog"));
    setModal(true);
    setWindowTitle(toQString(title));
    // The lookup relies on the object name given in errorDialogParts; both must change together.
    auto* understood = findChild<QPushButton*>(QStringLiteral("operationErrorUnderstood"));
    connect(understood, &QPushButton::clicked, this, &QDialog::accept);
}

QCoro::Task<void> showErrorDialog(QPointer<QWidget> context, std::string message, std::string title) {
    if (context.isNull()) co_return;
    QPointer<OperationErrorDialog> dialog = new OperationErrorDialog(message, title, context->window());
    // The dialog must survive its own closing, because the coroutine deletes it after finished.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // Null when the context's window was destroyed during the wait and took the dialog along.
    if (dialog) dialog->deleteLater();
}

}  // namespace nurv
