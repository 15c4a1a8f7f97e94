#include "clients/screens/common/client_question_dialog.h"

#include "shell/screens/dialog_buttons.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QCoroSignal>
#include <QPushButton>
#include <QStyle>

namespace nurv {

std::unique_ptr<QDialog> buildClientQuestionDialog(const ClientQuestion& question, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    auto* keep = makeAppButton(question.keepLabel, QStringLiteral("clientQuestionKeep"), AppButtonLook::text);
    QPushButton* confirm =
        question.danger
            ? makeFilledDangerButton(question.confirmLabel, QStringLiteral("clientQuestionConfirm"))
            : makeAppButton(question.confirmLabel, QStringLiteral("clientQuestionConfirm"), AppButtonLook::filled);
    auto dialog = std::make_unique<BrandedDialog>(
        BrandedDialogParts{question.title,
                           QString(),
                           appInfoIcon(),
                           makeDialogMessage(question.text, QStringLiteral("clientQuestionText")),
                           {keep, confirm},
                           question.danger ? colors.danger : colors.primary},
        parent);
    dialog->setObjectName(QStringLiteral("clientQuestionDialog"));
    dialog->setModal(true);
    dialog->setWindowTitle(question.title);
    QDialog* raw = dialog.get();
    QObject::connect(keep, &QPushButton::clicked, raw, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, raw, &QDialog::accept);
    return dialog;
}

QCoro::Task<bool> askClientQuestion(QPointer<QWidget> context, ClientQuestion question) {
    if (context.isNull()) co_return false;
    QPointer<QDialog> dialog = buildClientQuestionDialog(question, context->window()).release();
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog) co_return false;
    const bool confirmed = dialog->result() == QDialog::Accepted;
    dialog->deleteLater();
    co_return confirmed;
}

}  // namespace nurv
