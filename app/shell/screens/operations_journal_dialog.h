#pragma once
// The action journal dialog of the quick actions menu: "Закрыть журнал" at
// the top right over the journal panel, which pages through the activity
// journal from its start and opens the record an entry refers to. The panel
// and the page request belong to the settings screens; the shell hands them
// in.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/enums/enums_core.h"
#include "navigation/workspace/open_record_by_reference.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

struct ActivityJournalQuery {
    int offset = 0;
    std::string actorUserId;
    std::string pointId;
    std::string search;
    std::optional<Instant> from;  // the local bounds of the range
    std::optional<Instant> to;
};

// One page of the journal as the server answers it.
using ActivityJournalPageLoader = std::function<QCoro::Task<Json>(ActivityJournalQuery query)>;

inline constexpr const char* kJournalNeedsServerText = "Журнал доступен после подключения к серверу";

// On the legacy backend every page is refused with a StateError of
// kJournalNeedsServerText (nothing is sent); otherwise the server's loader.
ActivityJournalPageLoader activityJournalPageLoader(BackendKind backend, ActivityJournalPageLoader serverLoader);

struct OperationsJournalPanelInputs {
    ActivityJournalPageLoader loadPage;
    int firstOffset = 0;
    std::function<void(RecordReference)> openRecord;
};

using OperationsJournalPanelFactory = std::function<QWidget*(OperationsJournalPanelInputs inputs)>;

struct OperationsJournalDialogParts {
    BackendKind backend = BackendKind::next;
    ActivityJournalPageLoader serverLoader;
    std::function<void(RecordReference)> openRecord;
    OperationsJournalPanelFactory panel;
    // The card over the panel that names the event holding the send queue,
    // or none (a null widget: nothing holds it). `close` closes the dialog
    // on the next turn of the loop.
    std::function<QWidget*(QWidget* parent, std::function<void()> close)> queueNotice;
};

// At least 760 by 520, at most 1180 by 760, 24 px from the window's edges.
std::unique_ptr<QDialog> buildOperationsJournalDialog(const OperationsJournalDialogParts& parts, QWidget* parent);

// Shows it over the context (a press outside closes it); completes when it
// closes, at once without a context.
QCoro::Task<void> openOperationsJournalDialog(QPointer<QWidget> context, OperationsJournalDialogParts parts);

}  // namespace nurv
