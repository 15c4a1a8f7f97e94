/*
 * Assembles the journal dialog from supplied parts: a close button, an optional queue notice and
 * the journal panel, which fetches its pages through a loader chosen by backend. The opening
 * coroutine builds it over the context's window and waits for the dismissible dialog to finish.
 */
#include "shell/screens/operations_journal_dialog.h"

#include "core/base/errors.h"
#include "shell/screens/dialog_buttons.h"
#include "shell/screens/dialog_frame_size.h"
#include "shell/screens/outside_press_dismissal.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

ActivityJournalPageLoader activityJournalPageLoader(BackendKind backend, ActivityJournalPageLoader serverLoader) {
    if (backend == BackendKind::next) return serverLoader;
    // The co_return after the throw makes this lambda a coroutine, so the error travels in the
    // task to whoever awaits the page instead of leaving the call itself.
    return [](ActivityJournalQuery) -> QCoro::Task<Json> {
        throw StateError(kJournalNeedsServerText);
        co_return Json();
    };
}

std::unique_ptr<QDialog> buildOperationsJournalDialog(const OperationsJournalDialogParts& parts, QWidget* parent) {
    std::unique_ptr<QDialog> dialog =
        makePlainDialog(QStringLiteral("operations_journal_dialog"), QStringLiteral("Журнал действий"), parent);
    auto* column = new QVBoxLayout(dialog.get());
    column->setContentsMargins(16, 12, 16, 16);
    auto* head = new QHBoxLayout;
    head->addStretch(1);
    auto* close =
        makeOutlinedDialogButton(QStringLiteral("Закрыть журнал"), QStringLiteral("operations_journal_close"));
    QObject::connect(close, &QPushButton::clicked, dialog.get(), &QDialog::reject);
    head->addWidget(close);
    column->addLayout(head);
    if (parts.queueNotice) {
        QPointer<QDialog> shown(dialog.get());
        // The queued call lets the notice's handler return before the dialog closes, and the
        // QPointer makes a late call harmless.
        std::function<void()> close = [shown] {
            if (shown) QMetaObject::invokeMethod(shown, &QDialog::reject, Qt::QueuedConnection);
        };
        // The builder may return null; then no row is added.
        if (QWidget* notice = parts.queueNotice(dialog.get(), std::move(close))) column->addWidget(notice);
    }
    QWidget* panel = parts.panel(OperationsJournalPanelInputs{
        activityJournalPageLoader(parts.backend, parts.serverLoader), 0, parts.openRecord});
    panel->setObjectName(QStringLiteral("operations_journal_panel"));
    column->addWidget(panel, 1);
    dialog->setMinimumSize(kWideDialogLimits.least);
    dialog->setMaximumSize(kWideDialogLimits.greatest);
    dialog->resize(dialogFrameSize(parent, kWideDialogLimits));
    return dialog;
}

QCoro::Task<void> openOperationsJournalDialog(QPointer<QWidget> context, OperationsJournalDialogParts parts) {
    if (context.isNull()) co_return;
    // Ownership leaves the unique_ptr here and passes to the awaited call.
    co_await showDismissibleDialog(buildOperationsJournalDialog(parts, context->window()).release());
}

}  // namespace nurv
