#include "support/screens/devices/unattended_access_confirm.h"

#include "core/base/text.h"
#include "support/devices/support_device_card.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QCoroSignal>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace nurv {

std::unique_ptr<QDialog> buildUnattendedAccessConfirm(bool enable, QWidget* parent) {
    const UnattendedAccessQuestion question = unattendedAccessQuestion(enable);
    auto* message = new QLabel(toQString(question.text));
    message->setObjectName(QStringLiteral("unattended-access-confirm-text"));
    message->setWordWrap(true);
    message->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(currentAppColors().textSecondary.name()));
    QPushButton* cancel = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("unattended-access-confirm-cancel"),
                                        AppButtonLook::text);
    QPushButton* yes = makeAppButton(toQString(question.confirm), QStringLiteral("unattended-access-confirm-yes"),
                                     enable ? AppButtonLook::filled : AppButtonLook::danger);
    auto dialog = std::make_unique<BrandedDialog>(
        BrandedDialogParts{
            toQString(question.title), QString(), appWarningIcon(), message, {cancel, yes}, currentAppColors().warning},
        parent);
    dialog->setObjectName(QStringLiteral("unattended-access-confirm"));
    dialog->setModal(true);
    dialog->setWindowTitle(toQString(question.title));
    QDialog* raw = dialog.get();
    QObject::connect(cancel, &QPushButton::clicked, raw, &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, raw, &QDialog::accept);
    return dialog;
}

QCoro::Task<bool> confirmUnattendedAccess(QPointer<QWidget> context, bool enable) {
    if (context.isNull()) co_return false;
    QPointer<QDialog> dialog = buildUnattendedAccessConfirm(enable, context->window()).release();
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog) co_return false;
    const bool agreed = dialog->result() == QDialog::Accepted;
    dialog->deleteLater();
    co_return agreed;
}

}  // namespace nurv
