#pragma once
// The report figures of the shell's report cache (home and report screens):
// computeReportSnapshot of the shell's one AnalyticsFactsService (built by
// the shell's service set with the builder installed here), over the
// shell's entity cache, cash data and outbox counts, aggregated on the
// report worker. The report cache reconciles rejected events itself and
// passes its pass's memo; the drawer balance is the locally known one.

#include "analytics/analytics_facts_service.h"
#include "cash/shifts/history/scoped_cash_data.h"
#include "shell/session/shift_auto_close_timer.h"

#include <functional>
#include <memory>

namespace nurv {

class AppShellRuntime;
class PersistentWorkerClient;
struct WorkspaceServiceCollaborators;

// The service set's builder of the analytics facts: the report sources over
// the set's entity cache and outbox, `cashSources` (none: the cash
// repository's), the report worker (none: the application's) and a
// projection support of its own over the projection worker (none: the
// application's).
std::function<std::shared_ptr<AnalyticsFactsService>(const WorkspaceServiceCollaborators&)> analyticsFactsBuilder(
    AppShellRuntime& runtime, std::function<ScopedCashSources()> cashSources, PersistentWorkerClient* worker = nullptr,
    PersistentWorkerClient* projectionWorker = nullptr);

// The runtime's analytics facts: the service set's; when the set was built
// before the builder was installed, built now over its collaborators. None
// before the set is built.
AnalyticsFactsService* shellAnalyticsFacts(AppShellRuntime& runtime);

// Installs the analytics facts' builder in the runtime and fills the
// runtime's report builder, which runs on the service set's service.
void installReportSnapshots(AppShellRuntime& runtime, std::function<ScopedCashSources()> cashSources,
                            PersistentWorkerClient* worker = nullptr);

// The legacy backend's day-end shift close of the runtime: the number of
// shifts closed automatically; above 0 the workspace is reloaded and
// "Автоматически закрыто смен: " with the number is shown.
ShiftAutoCloseAction legacyDayEndShiftClose(AppShellRuntime& runtime);

}  // namespace nurv
