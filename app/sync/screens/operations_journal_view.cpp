/*
 * Turns local change entries into list rows and answers the taps and context actions of those
 * rows. setEntries stores the entries and builds the rows from them in the same order; the row
 * callbacks carry just an index, which openDetails and runContextAction look up in entries_.
 * Entries and rows must therefore be replaced together. The details dialog and the copy function
 * do the rest of the work.
 */
#include "sync/screens/operations_journal_view.h"

#include "core/base/text.h"
#include "sync/journal/local_change_texts.h"
#include "sync/screens/local_change_copy.h"
#include "sync/screens/local_change_details_dialog.h"
#include "sync/screens/sync_sign_icons.h"
#include "ui/kit/data_list_view.h"
#include "ui/theme/app_colors.h"

#include <QVBoxLayout>

namespace nurv {

namespace {

QIcon localChangeIconOf(LocalChangeIcon icon) {
    const AppColors& colors = currentAppColors();
    switch (icon) {
        case LocalChangeIcon::problem:
            return syncSignIcon(SyncSign::error, colors.danger);
        case LocalChangeIcon::applied:
            return syncSignIcon(SyncSign::check, colors.success);
        // Leaves the switch for the sync sign below, which also serves a value that has no case of
        // its own.
        case LocalChangeIcon::inProgress:
            break;
    }
    return syncSignIcon(SyncSign::sync, colors.textMuted);
}

}  // namespace

DataListRow localChangeDataListRow(const LocalChangeEntry& entry, std::function<void()> onTap,
                                   std::function<void(const QString&)> onContextAction) {
    const LocalChangeRowTexts texts = localChangeRowTexts(entry);
    DataListRow row;
    row.tableKey = QStringLiteral("local_changes");
    row.leading = localChangeIconOf(texts.icon);
    // The number after the text is the column's weight: 3, 4 and 2 make 9, so the summary is the
    // widest with 4 of 9.
    DataListCell action{cellTitleSubtitle(toQString(texts.actionLabel), toQString(texts.sectionLabel)), 3};
    DataListCell summary{cellTitleSubtitle(toQString(texts.summary), toQString(texts.secondLine)), 4};
    summary.hoverText = toQString(texts.tooltip);
    DataListCell state{cellTitleSubtitle(toQString(texts.stateLabel), toQString(texts.timeText)), 2};
    // A long text shows in full on two lines before it is cut.
    for (DataListCell* cell : {&action, &summary, &state}) cell->maxLines = 2;
    // The cells are copied here, so the hover text and line limit have to be set before this step.
    row.cells = {action, summary, state};
    row.onTap = std::move(onTap);
    // runContextAction compares against these same ids; an action added here needs a branch there,
    // as an unknown id is ignored.
    row.contextActions = {
        {toQString(kLocalChangeDetailsActionId), toQString(kLocalChangeDetailsActionLabel)},
        {toQString(kLocalChangeCopyActionId), toQString(kLocalChangeCopyActionLabel)},
    };
    row.onContextAction = std::move(onContextAction);
    return row;
}

OperationsJournalView::OperationsJournalView(std::vector<LocalChangeEntry> entries, QWidget* parent)
    : QWidget(parent), list_(new DataListView(this)) {
    setObjectName(QStringLiteral("operations_journal_view"));
    list_->setObjectName(QStringLiteral("operations_journal_list"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    // Comes last because it fills the model of list_, which must exist by then.
    setEntries(std::move(entries));
}

void OperationsJournalView::setEntries(std::vector<LocalChangeEntry> entries) {
    entries_ = std::move(entries);
    std::vector<DataListRow> rows;
    rows.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // The index is captured by value, so each row keeps its own position after the loop has
        // moved on.
        DataListRow row = localChangeDataListRow(
            entries_[i], [this, i] { openDetails(i); }, [this, i](const QString& id) { runContextAction(i, id); });
        // The key names a position, not a change: three entries give local_change_0 to
        // local_change_2, and after the next setEntries the same key can stand for another entry.
        row.key = QStringLiteral("local_change_%1").arg(i);
        rows.push_back(std::move(row));
    }
    list_->listModel()->setRows(std::move(rows));
}

// The range check covers a callback that arrives after the list has shrunk: index 4 with three
// entries left does nothing.
void OperationsJournalView::openDetails(std::size_t index) {
    if (index < entries_.size()) showLocalChangeDetails(this, entries_[index]);
}

void OperationsJournalView::runContextAction(std::size_t index, const QString& id) {
    if (index >= entries_.size()) return;
    if (id == toQString(kLocalChangeDetailsActionId)) {
        showLocalChangeDetails(this, entries_[index]);
    } else if (id == toQString(kLocalChangeCopyActionId)) {
        copyLocalChangeEntry(this, entries_[index]);
    }
}

}  // namespace nurv
