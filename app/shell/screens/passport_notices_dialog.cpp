#include "shell/screens/passport_notices_dialog.h"

#include "core/text/redaction.h"
#include "shell/screens/dialog_buttons.h"
#include "shell/screens/outside_press_dismissal.h"

#include <QVBoxLayout>

#include <exception>

namespace nurv {

PassportNoticeAcknowledge acknowledgePassportChangeNotice(PassportNoticesShell shell) {
    return [shell = std::move(shell)](std::string noticeId) -> QCoro::Task<bool> {
        std::string failure;
        try {
            co_await shell.markRead(noticeId);
        } catch (const std::exception& error) {
            // what-for-log: only the debug log reads it
            failure = error.what();
            if (failure.empty()) failure = "unknown error";
        }
        if (!failure.empty()) {
            if (shell.appendDebugLog) shell.appendDebugLog("passport notice read failed: " + redactSecretText(failure));
            co_return false;
        }
        if (shell.mounted && shell.mounted()) shell.removeNotice(noticeId);
        co_return true;
    };
}

std::unique_ptr<QDialog> buildPassportNoticesDialog(const PassportNoticesShell& shell, QWidget* parent) {
    std::unique_ptr<QDialog> dialog =
        makePlainDialog(QStringLiteral("passport_notices_dialog"), QStringLiteral("Изменения паспортов"), parent);
    auto* layout = new QVBoxLayout(dialog.get());
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* panel = shell.panel(shell.notices(), acknowledgePassportChangeNotice(shell));
    panel->setObjectName(QStringLiteral("passport_notices_panel"));
    layout->addWidget(panel);
    return dialog;
}

QCoro::Task<void> showPassportNoticesDialog(QPointer<QWidget> context, PassportNoticesShell shell) {
    if (context.isNull()) co_return;
    co_await showDismissibleDialog(buildPassportNoticesDialog(shell, context->window()).release());
}

}  // namespace nurv
