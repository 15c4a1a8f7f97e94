/*
 * Puts the text that describeClientCreationFailure gives for an error into a modal dialog with one
 * accepting button, and returns it without showing it. The error text is read during the call
 * only.
 */
#include "clients/screens/client_creation_failed_dialog.h"

#include "clients/creation/client_creation_rules.h"
#include "core/base/text.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace nurv {

// The caller owns the result. When a parent is given, the dialog must be destroyed or released
// from the pointer before the parent goes, because a Qt parent deletes its children as well.
std::unique_ptr<QDialog> buildClientCreationFailedDialog(std::string_view error, QWidget* parent) {
    auto* message = new QLabel(toQString(describeClientCreationFailure(error)));
    message->setObjectName(QStringLiteral("clientCreationFailedMessage"));
    message->setWordWrap(true);
    message->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(currentAppColors().text.name()));
    QPushButton* ok =
        makeAppButton(QStringLiteral("ОК"), QStringLiteral("clientCreationFailedOk"), AppButtonLook::filled);
    auto dialog = std::make_unique<BrandedDialog>(
        BrandedDialogParts{QString::fromUtf8(kClientCreationFailedTitle), QString(), appWarningIcon(), message, {ok}},
        parent);
    dialog->setObjectName(QStringLiteral("clientCreationFailedDialog"));
    dialog->setModal(true);
    dialog->setWindowTitle(QString::fromUtf8(kClientCreationFailedTitle));
    QObject::connect(ok, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    return dialog;
}

}  // namespace nurv
