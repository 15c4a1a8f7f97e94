#pragma once
// Opening the reports section without a current report loads the period's
// report once, as the guarded action: the result is applied only while the
// report generation, the reports' point and the period are still the ones
// it started with; a load of today's period is today's report as well.

#include "cache/lists/report_snapshot.h"
#include "core/base/clock.h"

#include <QCoroTask>

#include <functional>

namespace nurv {

class AppShellState;
class ReportCacheShell;

inline constexpr const char* kReportLoadedNotice = "Отчёт загружен";

struct ReportSectionLoad {
    AppShellState* shell = nullptr;
    ReportCacheShell* reports = nullptr;
    // The report of the shell's current period and reports point.
    std::function<QCoro::Task<ReportSnapshot>()> currentReport;
    const Clock* clock = nullptr;
};

// Completes when the load finished or was not run (a busy shell); a failure
// goes to the status line and never reaches the caller.
QCoro::Task<void> loadReportsOnSectionOpen(ReportSectionLoad load);

}  // namespace nurv
