#pragma once
// The local change list: one row per change that still travels through a
// send queue, with what it did, whether the server took it and why not. A
// tap opens the details; the context menu opens them or copies the row.

#include "sync/journal/local_change_entry.h"
#include "ui/kit/data_list_row.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace nurv {

class DataListView;

// The list row of one entry: the state's sign, action over section,
// summary over reason or data (with the hover text), state over time.
DataListRow localChangeDataListRow(const LocalChangeEntry& entry, std::function<void()> onTap,
                                   std::function<void(const QString&)> onContextAction);

class OperationsJournalView : public QWidget {
    Q_OBJECT
public:
    explicit OperationsJournalView(std::vector<LocalChangeEntry> entries, QWidget* parent = nullptr);

    DataListView* list() const { return list_; }
    void setEntries(std::vector<LocalChangeEntry> entries);

private:
    void openDetails(std::size_t index);
    void runContextAction(std::size_t index, const QString& id);

    std::vector<LocalChangeEntry> entries_;
    DataListView* list_;
};

}  // namespace nurv
