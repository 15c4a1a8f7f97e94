#pragma once
// The report figures of the shell's report cache (home and report screens):
// computeReportSnapshot of the shell's one AnalyticsFactsService, over the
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

// Fills the runtime's report builder; gives the service it runs on. Without
// a worker the application's report worker is used.
std::shared_ptr<AnalyticsFactsService> installReportSnapshots(AppShellRuntime& runtime,
                                                              std::function<ScopedCashSources()> cashSources,
                                                              PersistentWorkerClient* worker = nullptr);

// The legacy backend's day-end shift close of the runtime: the number of
// shifts closed automatically; above 0 the workspace is reloaded and
// "Автоматически закрыто смен: " with the number is shown.
ShiftAutoCloseAction legacyDayEndShiftClose(AppShellRuntime& runtime);

}  // namespace nurv
