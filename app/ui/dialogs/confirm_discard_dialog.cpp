/*
 * Asks whether unsaved input may be dropped and turns the answer into an awaited bool. The builder
 * wires one button to accept and the other to reject. The coroutine opens the dialog, waits for
 * its finished signal and reads the result code, so an ending other than Accepted counts as
 * keeping the input.
 */
#include "ui/dialogs/confirm_discard_dialog.h"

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

std::unique_ptr<QDialog> buildConfirmDiscardDialog(const QString& text, const QString& title, QWidget* parent) {
    auto* message = new QLabel(text);
    message->setObjectName(QStringLiteral("confirmDiscardText"));
    message->setWordWrap(true);
    message->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(currentAppColors().textSecondary.name()));
    QPushButton* back =
        makeAppButton(QStringLiteral("Вернуться"), QStringLiteral("confirmDiscardBack"), AppButtonLook::filled);
    QPushButton* close = makeAppButton(QStringLiteral("Закрыть без сохранения"), QStringLiteral("confirmDiscardClose"),
                                       AppButtonLook::danger);
    auto dialog = std::make_unique<BrandedDialog>(
        BrandedDialogParts{title, QString(), appWarningIcon(), message, {close, back}, currentAppColors().warning},
        parent);
    dialog->setObjectName(QStringLiteral("confirmDiscardDialog"));
    dialog->setModal(true);
    dialog->setWindowTitle(title);
    QDialog* raw = dialog.get();
    QObject::connect(back, &QPushButton::clicked, raw, &QDialog::reject);
    QObject::connect(close, &QPushButton::clicked, raw, &QDialog::accept);
    return dialog;
}

QCoro::Task<bool> confirmDiscardDialog(QPointer<QWidget> context, QString text, QString title) {
    if (context.isNull()) co_return false;
    // The unique_ptr gives up ownership here. From now on the parent window may delete the dialog,
    // and the QPointer turns null if it does.
    QPointer<QDialog> dialog = buildConfirmDiscardDialog(text, title, context->window()).release();
    // The dialog has to outlive its closing, because result() is read after finished; deleteLater
    // below takes over the deletion.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // A dialog destroyed with its window leaves nothing to read, so the input is kept.
    if (!dialog) co_return false;
    const bool discard = dialog->result() == QDialog::Accepted;
    dialog->deleteLater();
    co_return discard;
}

}  // namespace nurv
