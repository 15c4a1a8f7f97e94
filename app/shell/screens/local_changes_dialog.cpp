/*
 * Shows an area's unsent changes in a dialog and waits in a coroutine until it closes.
 * showRecordLocalChanges collects the entries first and hands them to buildLocalChangesDialog,
 * which puts either the table or an empty-state placeholder between the heading and the close
 * button. The table wraps an operations journal view and copies its own header's column
 * proportions into the view's rows. After release() the coroutine holds the dialog only through a
 * QPointer and deletes it once finished has been emitted.
 */
#include "shell/screens/local_changes_dialog.h"

#include "core/base/text.h"
#include "shell/changes/record_local_changes.h"
#include "shell/screens/dialog_buttons.h"
#include "sync/screens/operations_journal_view.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"
#include "ui/kit/empty_state_placeholder.h"
#include "ui/kit/windows_table_header.h"
#include "ui/theme/app_colors.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

// The view is created without a parent and gets one when the layout below takes it, so view_ is a
// plain pointer into this widget's child tree.
LocalChangesTable::LocalChangesTable(std::vector<LocalChangeEntry> entries, QWidget* parent)
    : QWidget(parent), view_(new OperationsJournalView(std::move(entries))) {
    setObjectName(QStringLiteral("local_changes_table"));
    WindowsTableHeaderOptions header;
    header.columns = {{QStringLiteral("Действие"), 3, std::nullopt},
                      {QStringLiteral("Детали"), 7, std::nullopt},
                      {QStringLiteral("Состояние / время"), 3, std::nullopt}};
    header.height = 40;
    auto* head = new WindowsTableHeader(header);
    head->setObjectName(QStringLiteral("local_changes_header"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(head);
    column->addWidget(view_, 1);
    // The rows take the header's column widths.
    std::vector<DataListRow> rows = view_->list()->listModel()->rows();
    // The shorter of row and header sets the limit: with three columns the cells get 3, 7 and 3,
    // and a fourth cell would keep its own flex.
    for (DataListRow& row : rows) {
        for (std::size_t i = 0; i < row.cells.size() && i < header.columns.size(); ++i) {
            row.cells[i].flex = header.columns[i].flex;
        }
    }
    // The loop changed a copy of the rows, so the new widths reach the list only through this
    // call.
    view_->list()->listModel()->setRows(std::move(rows));
}

std::unique_ptr<QDialog> buildLocalChangesDialog(const std::string& areaWord, std::vector<LocalChangeEntry> entries,
                                                 QWidget* parent) {
    const QString title = QStringLiteral("История: ") + toQString(areaWord);
    std::unique_ptr<QDialog> dialog = makePlainDialog(QStringLiteral("local_changes_dialog"), title, parent);
    auto* column = new QVBoxLayout(dialog.get());
    auto* head = new QHBoxLayout;
    QLabel* icon = drawnIconLabel(appHistoryIcon(), currentAppColors().textSecondary, 20);
    icon->setProperty("iconName", QStringLiteral("history"));
    head->addWidget(icon);
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("local_changes_title"));
    heading->setStyleSheet(QStringLiteral("QLabel { font-size: 16px; font-weight: 600; }"));
    head->addWidget(heading, 1);
    column->addLayout(head);
    QWidget* body = nullptr;
    // Emptiness is tested before the entries are moved into the table.
    if (entries.empty()) {
        body =
            new EmptyStatePlaceholder(QIcon(), QStringLiteral("Локальных изменений нет"),
                                      QStringLiteral("Для этого раздела пока нет операций в очереди синхронизации."));
        body->setObjectName(QStringLiteral("local_changes_empty"));
    } else {
        body = new LocalChangesTable(std::move(entries));
        body->setObjectName(QStringLiteral("local_changes_list"));
    }
    // One fixed size for both bodies keeps the dialog equally large with and without entries.
    body->setFixedSize(980, 520);
    column->addWidget(body);
    auto* close = makeOutlinedDialogButton(QStringLiteral("Закрыть"), QStringLiteral("local_changes_close"));
    close->setDefault(true);
    QObject::connect(close, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    column->addLayout(buttons);
    return dialog;
}

QCoro::Task<void> showRecordLocalChanges(QPointer<QWidget> view, AppDataLocation location, BackendKind backend,
                                         std::string areaWord, std::string recordId, std::string entityType,
                                         Instant now) {
    std::vector<LocalChangeEntry> entries =
        collectRecordLocalChanges(location, backend, areaWord, recordId, entityType, now);
    // A view closed while the data was read gets no dialog.
    if (view.isNull() || !view->isVisible()) co_return;
    // The dialog must outlive this statement, so the unique_ptr gives it up; the QPointer turns
    // null if something else destroys the dialog during the wait.
    QPointer<QDialog> dialog = buildLocalChangesDialog(trimText(areaWord), std::move(entries), view).release();
    dialog->setModal(true);
    dialog->open();
    // open() returns at once; this wait is what keeps the coroutine going until the dialog closes.
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog) dialog->deleteLater();
}

}  // namespace nurv
