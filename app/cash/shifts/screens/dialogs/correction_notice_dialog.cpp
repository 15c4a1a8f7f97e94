#include "cash/shifts/screens/dialogs/correction_notice_dialog.h"

#include "cash/shifts/screens/dialogs/shift_dialogs.h"
#include "ui/controls/app_buttons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace nurv {

std::unique_ptr<QDialog> buildCorrectionNoticeDialog(const CorrectionNotice& notice, QWidget* parent) {
    auto* text = new QLabel(QString::fromStdString(notice.text));
    text->setObjectName(QStringLiteral("correction-notice-text"));
    text->setWordWrap(true);
    text->setMinimumWidth(380);
    text->setMaximumWidth(520);
    text->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; font-size: 14px;").arg(currentAppColors().text.name()));
    QPushButton* close =
        makeAppButton(QStringLiteral("Понятно"), QStringLiteral("correction-notice-close"), AppButtonLook::filled);
    auto dialog = std::make_unique<BrandedDialog>(
        BrandedDialogParts{QString::fromStdString(notice.title),
                           QString(),
                           QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation),
                           text,
                           {close},
                           std::nullopt},
        parent);
    dialog->setObjectName(QStringLiteral("correction-notice-dialog"));
    dialog->setWindowTitle(QString::fromStdString(notice.title));
    dialog->setModal(true);
    QObject::connect(close, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    return dialog;
}

QCoro::Task<void> showCorrectionNotice(QPointer<QWidget> context, CorrectionNotice notice) {
    static_cast<void>(co_await runShiftDialog(context, buildCorrectionNoticeDialog(notice)));
}

}  // namespace nurv
