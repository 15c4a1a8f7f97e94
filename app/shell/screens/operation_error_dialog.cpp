#include "shell/screens/operation_error_dialog.h"

#include "core/base/text.h"
#include "core/errors/server_rejection.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QCoroSignal>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace nurv {

namespace {

BrandedDialogParts errorDialogParts(const std::string& message, const std::string& title) {
    auto* text = new QLabel(toQString(describeServerRejection(Json(message))));
    text->setObjectName(QStringLiteral("operationErrorMessage"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* understood = new QPushButton(QString::fromUtf8(kOperationErrorDialogButton));
    understood->setObjectName(QStringLiteral("operationErrorUnderstood"));
    understood->setDefault(true);
    const AppColors& colors = currentAppColors();
    text->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 14px; }").arg(colors.text.name()));
    understood->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                                             "border-radius: 8px; padding: 8px 18px; font-weight: 600; }")
                                  .arg(colors.danger.name(), colors.onPrimary.name()));
    return {toQString(title), QString(),    QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical), text,
            {understood},     colors.danger};
}

}  // namespace

OperationErrorDialog::OperationErrorDialog(const std::string& message, const std::string& title, QWidget* parent)
    : BrandedDialog(errorDialogParts(message, title), parent) {
    setObjectName(QStringLiteral("operationErrorDialog"));
    setModal(true);
    setWindowTitle(toQString(title));
    auto* understood = findChild<QPushButton*>(QStringLiteral("operationErrorUnderstood"));
    connect(understood, &QPushButton::clicked, this, &QDialog::accept);
}

QCoro::Task<void> showErrorDialog(QPointer<QWidget> context, std::string message, std::string title) {
    if (context.isNull()) co_return;
    QPointer<OperationErrorDialog> dialog = new OperationErrorDialog(message, title, context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog) dialog->deleteLater();
}

}  // namespace nurv
