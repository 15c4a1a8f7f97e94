#pragma once
// The reports screen's period change: the report of the new period is built
// from local data as the shell's busy action; a result is applied only while
// the request is still current, and the period is kept in the UI
// preferences ("reports.date.from", "reports.date.to").

#include "cache/lists/report_snapshot.h"
#include "core/base/instant.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv {

class AppShellRuntime;

inline constexpr const char* kReportPeriodAppliedText = "Отчёты пересчитаны за выбранный период";

// The new report, or none when nothing was applied (not mounted, busy,
// superseded, failed: the failure goes to the status line and the log).
QCoro::Task<std::optional<ReportSnapshot>> formatPeriodReportRecalculation(AppShellRuntime* runtime,
                                                                           std::optional<Instant> from,
                                                                           std::optional<Instant> to);

}  // namespace nurv
