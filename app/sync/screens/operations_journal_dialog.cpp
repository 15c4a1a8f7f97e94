/*
 * Shows the journal panel inside an action dialog and suspends until that dialog is done. The
 * content builder passed to showActionDialog makes the close bar and the panel, and the close
 * button reaches back to the dialog around it.
 */
#include "sync/screens/operations_journal_dialog.h"

#include "ui/dialogs/action_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

constexpr double kJournalDialogWidth = 960;

QWidget* journalDialogContent(const JournalPanelBuilder& panel) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("operations_journal_dialog_content"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    auto* close = new QPushButton(QString::fromUtf8(kCloseJournalLabel));
    close->setObjectName(QStringLiteral("operations_journal_close"));
    // The dialog is looked up at the click, since the content has no dialog around it yet while it
    // is being built.
    QObject::connect(close, &QPushButton::clicked, content, [content] {
        if (auto* dialog = qobject_cast<ActionDialog*>(content->window())) dialog->requestRouteClose();
    });
    bar->addWidget(close);
    layout->addLayout(bar);
    // An empty builder or a null panel leaves just the close bar.
    if (panel) {
        if (QWidget* built = panel()) layout->addWidget(built, 1);
    }
    return content;
}

}  // namespace

QCoro::Task<void> openOperationsJournalDialog(QPointer<QWidget> shell, JournalPanelBuilder panel) {
    if (shell.isNull()) co_return;
    ActionDialogOptions options;
    options.width = kJournalDialogWidth;
    // The lambda keeps its own copy of the panel builder, and each call makes a new content
    // widget.
    DialogContentBuilder content = [panel](DialogRebuild) { return journalDialogContent(panel); };
    co_await showActionDialog(shell, std::move(content), QString(), std::move(options));
}

}  // namespace nurv
