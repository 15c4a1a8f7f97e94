#pragma once
// The evening report run: a sync of at most 3 s (server data only), the
// business day from the point's shifts, the day's report from local data on
// the reports screen, its text on the clipboard, and a refresh when a slow
// sync ends later. One run at a time: a second press joins the first.

#include "cache/lists/report_snapshot.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/async/async_completion.h"
#include "core/async/in_flight_join.h"
#include "core/base/instant.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

class AppShellRuntime;
class ReportClipboard;

inline constexpr const char* kEveningReportStartedText = "Формируем вечерний отчёт...";
inline constexpr const char* kEveningReportBackgroundText =
    "Вечерний отчёт обновлён после фоновой синхронизации. При необходимости скопируйте его ещё раз.";

// What the reports section shares between its screen and the runs.
struct ReportsSectionContext {
    AppShellRuntime* runtime = nullptr;
    ReportClipboard* clipboard = nullptr;
    // A 4-second message over the shell's window; may be empty.
    std::function<void(const std::string&)> showSnack;
    // The screen shown now hands itself here (the messages float over its
    // window); may be empty.
    std::function<void(QWidget*)> snackHost;
    // The sync before the report; none: syncBeforeEveningReport.
    std::function<QCoro::Task<void>()> syncBeforeReport;
    // The sign-in whose restored period the reports took already.
    std::int64_t restoredPeriodLogin = -1;
    // The run in progress, shared by all callers.
    InFlightJoin<void> eveningReportInFlight;
};

// Starts a run or joins the one in progress; a failure reaches the caller.
QCoro::Task<void> runEveningReportOnce(ReportsSectionContext* context);

// The run itself; ends silently when its request went stale.
QCoro::Task<void> buildEveningReport(ReportsSectionContext* context);

// Device registration, forced push, pull with the drawer refresh, access.
QCoro::Task<void> syncBeforeEveningReport(AppShellRuntime* runtime);

// Waits for the sync that outlived the 3 s, then rebuilds the report while
// the request is still current; the clipboard is left alone.
QCoro::Task<void> continueEveningReportAfterSync(ReportsSectionContext* context, Completion<void> sync, Instant day,
                                                 std::int64_t generation, std::optional<RentalPoint> point);

// The business day (local midnight) to report for the point; none: today.
Instant resolveEveningReportDate(AppShellRuntime* runtime, const std::optional<RentalPoint>& point);

// The report of the shell's period for the reports' point ("reports-current").
QCoro::Task<ReportSnapshot> loadCurrentReportSnapshot(AppShellRuntime* runtime);

// Writes the text; the failure is returned as its text, empty when written.
std::string writeReportClipboard(ReportClipboard& clipboard, const std::string& text);

}  // namespace nurv
