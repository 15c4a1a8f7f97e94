#pragma once
// The local changes dialog: "История: " and the area word, the unsent
// changes in the local changes table (or the empty state) and "Закрыть".

#include "core/base/instant.h"
#include "core/enums/enums_core.h"
#include "core/files/app_data_directory.h"
#include "sync/journal/local_change_entry.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

namespace nurv {

class OperationsJournalView;

// A header of "Действие", "Детали" and "Состояние / время" (40 high, not
// sortable) over the list of the entries.
class LocalChangesTable : public QWidget {
    Q_OBJECT
public:
    explicit LocalChangesTable(std::vector<LocalChangeEntry> entries, QWidget* parent = nullptr);
    OperationsJournalView* view() const { return view_; }

private:
    OperationsJournalView* view_;
};

std::unique_ptr<QDialog> buildLocalChangesDialog(const std::string& areaWord, std::vector<LocalChangeEntry> entries,
                                                 QWidget* parent = nullptr);

// Collects the changes and, while `view` is still shown, lists them in the
// dialog; completes when it closes (at once when the view is gone). A
// database failure reaches the caller.
QCoro::Task<void> showRecordLocalChanges(QPointer<QWidget> view, AppDataLocation location, BackendKind backend,
                                         std::string areaWord, std::string recordId, std::string entityType,
                                         Instant now);

}  // namespace nurv
