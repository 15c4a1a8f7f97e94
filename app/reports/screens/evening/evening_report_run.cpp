/*
 * Runs the evening report from the button press to the shown and copied result.
 * runEveningReportOnce guards buildEveningReport, which gives the sync a short head start, picks
 * the business day, draws the snapshot from local data, puts it into the report cache and copies
 * its text. The generation number and the reports point taken at the start identify the request;
 * they are compared again after waits, and a run that no longer matches stops without touching the
 * newer state. A sync that outlasts the wait is handed to continueEveningReportAfterSync, which
 * redraws the report under the same generation.
 */
#include "reports/screens/evening/evening_report_run.h"

#include "cache/lists/report_cache_refresh.h"
#include "cash/shifts/history/cash_history_readers.h"
#include "core/async/async_time.h"
#include "core/base/errors.h"
#include "core/errors/failure_log_text.h"
#include "core/errors/person_error_text.h"
#include "core/errors/state_refusal_text.h"
#include "reports/evening/evening_report_day.h"
#include "reports/evening/evening_report_text.h"
#include "reports/screens/evening/report_clipboard.h"
#include "reports/screens/evening/report_period_restore.h"
#include "session/scope/point_scope.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/section_opening.h"

#include <chrono>
#include <exception>
#include <map>

namespace nurv {
namespace {

constexpr Duration kEveningSyncWait = std::chrono::seconds(3);

// How the wait ended, not whether a report can be made: the run goes on with local data after each
// of the three.
enum class EveningSyncOutcome { finished, stillRunning, failed };

struct EveningSyncWait {
    EveningSyncOutcome outcome = EveningSyncOutcome::finished;
    std::string error;
};

// Copies the end of the sync into the completion being waited on. The caller drops this task, so a
// failure has to travel through waited instead of being thrown. Both completions are taken by
// value because the sync may end long after waitForEveningSync has returned.
QCoro::Task<void> forwardEveningSync(Completion<void> sync, Completion<void> waited) {
    try {
        co_await sync;
        waited.setValue();
    } catch (...) {
        waited.setError(std::current_exception());
    }
}

// Awaits the sync for at most 3 s on the shell's clock; the sync runs on.
QCoro::Task<EveningSyncWait> waitForEveningSync(Clock* clock, Completion<void> sync) {
    Completion<void> waited;
    ScheduledCall timer(*clock, kEveningSyncWait, [waited]() mutable { waited.setValue(); });
    static_cast<void>(forwardEveningSync(sync, waited));
    EveningSyncWait result;
    try {
        co_await waited;
        // Either the timer or the sync may have released the wait, and waited does not tell which;
        // the sync's own state does.
        if (!sync.isDone()) result.outcome = EveningSyncOutcome::stillRunning;
    } catch (...) {
        result.outcome = EveningSyncOutcome::failed;
        // For the log only: the sync's failure is not shown.
        result.error = failureLogText(std::current_exception());
    }
    co_return result;
}

// Compares local calendar days, so 00:10 and 23:50 of one date are equal.
bool sameEveningReportDay(const Instant& a, const Instant& b) { return localDayStart(a) == localDayStart(b); }

// Two absent points are the same scope, and an absent one never equals a present one; only two
// present points are compared by their content.
bool sameEveningPointScope(const std::optional<RentalPoint>& a, const std::optional<RentalPoint>& b) {
    if (!a || !b) return !a && !b;
    return pointMatchesSelection(*a, *b);
}

// The run's request: same generation and same reports point.
bool eveningRequestStands(AppShellRuntime* runtime, std::int64_t generation, const std::optional<RentalPoint>& point) {
    return runtime->lists.reportCache().reportLoadGeneration == generation &&
           sameEveningPointScope(runtime->lists.scopedPointOfReports(), point);
}

// Stricter than eveningRequestStands, as it also needs a mounted shell and passes the day as both
// ends of the period. It therefore fits only after the run has stored that day in periodFrom and
// periodTo.
bool eveningRequestCurrent(AppShellRuntime* runtime, const Instant& day, std::int64_t generation,
                           const std::optional<RentalPoint>& point) {
    return runtime->state.mounted() && isCurrentPointScopeRequest(runtime->lists, day, day, generation, point);
}

// The snapshot becomes the shown report, and today's report for today.
void applyEveningSnapshot(AppShellRuntime* runtime, const Instant& day, const ReportSnapshot& snapshot) {
    ReportCacheState& cache = runtime->lists.reportCache();
    cache.periodReport = snapshot;
    // A report for yesterday's business day is shown as the period report only; today's cached
    // report stays as it was and keeps the stale mark set at the start of the run.
    if (sameEveningReportDay(day, startOfToday(runtime->state.clock()))) {
        cache.todayEveningReport = snapshot;
        cache.todayReportStale = false;
    }
    // The shown section takes the report in place, as it takes fresh lists
    // (a screen built while the run was in flight shows its progress).
    ++runtime->state.workspaceListsGeneration;
}

void showEveningOutcome(ReportsSectionContext* context, const std::string& text) {
    AppShellState& shell = context->runtime->state;
    shell.applyChange([&shell, &text] { shell.postStatus(text); });
    if (context->showSnack) context->showSnack(text);
}

// Shifts already in memory, used as the base for picking the day and as the fallback when the
// local read fails. The separate list of today's shifts wins; the shifts of the today record serve
// only when that list is empty.
std::vector<EmployeeShiftRecord> loadedWorkspaceShifts(AppShellRuntime* runtime) {
    AppShellState& shell = runtime->state;
    if (shell.backend == BackendKind::legacy) return shell.legacyLists.shifts;
    const CashHistoryState& cash = shell.lists.cash;
    if (!cash.todayShifts.empty()) return cash.todayShifts;
    return cash.today ? cash.today->shifts : std::vector<EmployeeShiftRecord>{};
}

}  // namespace

std::string writeReportClipboard(ReportClipboard& clipboard, const std::string& text) {
    try {
        clipboard.writeText(text);
        return {};
    } catch (...) {
        const std::string failure = personErrorText(std::current_exception());
        // An empty result means success to the caller, so a failure without a text of its own
        // still has to return something.
        return failure.empty() ? std::string("unknown error") : failure;
    }
}

QCoro::Task<void> runEveningReportOnce(ReportsSectionContext* context) {
    std::function<QCoro::Task<void>()> start = [context] { return buildEveningReport(context); };
    co_await context->eveningReportInFlight.run(start);
}

// The steps run strictly in turn, and an exception in one skips the rest and reaches the run as a
// failed sync. Events that were sent but not applied do not stop it: with 5 sent and 3 applied, 2
// are logged and the pull still follows.
QCoro::Task<void> syncBeforeEveningReport(AppShellRuntime* runtime) {
    ShellSyncBindings& sync = runtime->sync;
    co_await sync.ensureSyncDeviceRegistration();
    OutboxPushParameters parameters;
    parameters.force = true;
    const PushResult push = co_await sync.pushOutboxEvents(parameters);
    const int notApplied = push.sent - push.applied;
    if (notApplied > 0)
        runtime->state.appendDebugLog("evening_report: " + std::to_string(notApplied) +
                                      " pending events were not applied");
    co_await sync.syncThenRefreshCashDrawer();
    co_await sync.refreshScopedUserAccess();
}

Instant resolveEveningReportDate(AppShellRuntime* runtime, const std::optional<RentalPoint>& point) {
    AppShellState& shell = runtime->state;
    const Clock& clock = shell.clock();
    const Instant today = startOfToday(clock);
    if (!point) return today;
    std::vector<EmployeeShiftRecord> shifts = loadedWorkspaceShifts(runtime);
    try {
        std::vector<EmployeeShiftRecord> fresh;
        if (shell.backend == BackendKind::next) {
            const std::map<std::string, RentalPoint>& names = shell.lists.workspace.rentalPointMap;
            std::optional<std::map<std::string, RentalPoint>> pointMap;
            if (!names.empty()) pointMap = names;
            // Twelve hours before midnight falls inside yesterday even when the clocks change.
            // Taking off 24 hours after a 23-hour day would land at 23:00 two days back and give
            // the wrong date.
            const Instant yesterday = localDayStart(today - std::chrono::hours(12));
            fresh = listCachedShiftsForPeriod(runtime->services.entityCache.get(), point, pointMap, yesterday, today);
        } else {
            fresh = runtime->services.legacyCash.get().listLegacyShifts();
        }
        // Assigned only after the read and the merge have succeeded, so on an exception shifts
        // still holds the loaded list that the day is then picked from.
        shifts = mergeEveningReportShifts(shifts, fresh);
    } catch (const std::exception& error) {
        shell.appendDebugLog(std::string("evening_report shift date fallback to loaded cache: ") + error.what());
    }
    return pickEveningReportDay(clock.now(), point->name, shifts, clock);
}

// The hook takes no period, so the caller must have set periodFrom and periodTo beforehand. A
// shell without the hook throws, which the run turns into its failure message.
QCoro::Task<ReportSnapshot> loadCurrentReportSnapshot(AppShellRuntime* runtime) {
    const std::function<QCoro::Task<ReportSnapshot>()>& drawer = runtime->state.sectionHooks.currentReportDrawer;
    if (!drawer) throw StateError("Отчёты недоступны в этой сборке программы.");
    ReportSnapshot snapshot = co_await drawer();
    co_return snapshot;
}

// Exceptions raised inside the try block become a log entry and a message on screen; those raised
// before it pass to the caller.
QCoro::Task<void> buildEveningReport(ReportsSectionContext* context) {
    AppShellRuntime* runtime = context->runtime;
    AppShellState& shell = runtime->state;
    if (!shell.mounted()) co_return;
    // The sign-in's restored period is taken before the run sets its day:
    // the section, first built after the run, keeps the run's report.
    adoptRestoredReportPeriod(*runtime, context->restoredPeriodLogin);
    ReportCacheState& cache = runtime->lists.reportCache();
    // Raising the number makes report requests that hold an older one stale; the point is read
    // once here so that a later switch can be noticed.
    const std::int64_t generation = ++cache.reportLoadGeneration;
    const std::optional<RentalPoint> point = runtime->lists.scopedPointOfReports();
    // Marked before any work, so a run that fails or is abandoned does not leave an old report
    // counted as fresh.
    cache.todayReportStale = true;
    shell.applyChange([&shell] {
        shell.selectedSection = AppSection::reports;
        shell.postStatus(kEveningReportStartedText);
    });

    std::optional<Completion<void>> background;
    if (shell.backend == BackendKind::next) {
        Completion<void> sync;
        QCoro::Task<void> syncing =
            context->syncBeforeReport ? context->syncBeforeReport() : syncBeforeEveningReport(runtime);
        // The task is detached and reports through sync, which lets the same completion be awaited
        // here and again by the background refresh.
        static_cast<void>(completeFrom(std::move(syncing), sync));
        const EveningSyncWait waited = co_await waitForEveningSync(&shell.clock(), sync);
        if (waited.outcome == EveningSyncOutcome::stillRunning) {
            shell.appendDebugLog("evening_report sync continues in background after timeout");
            background = sync;
        } else if (waited.outcome == EveningSyncOutcome::failed) {
            shell.appendDebugLog("evening_report sync skipped: " + waited.error);
        }
    }

    std::string failure;
    std::string step = "day";
    try {
        const Instant day = resolveEveningReportDate(runtime, point);
        // The sync wait may have let another request start or the point change; writing the period
        // without this check would overwrite the newer request's dates.
        if (!eveningRequestStands(runtime, generation, point)) co_return;
        cache.periodFrom = day;
        cache.periodTo = day;
        step = "snapshot";
        const ReportSnapshot snapshot = co_await loadCurrentReportSnapshot(runtime);
        if (!eveningRequestCurrent(runtime, day, generation, point)) co_return;
        const std::string title = "Вечерний отчёт за " + snapshot.period_title;
        // The report is shown before the clipboard is tried, so a failed copy costs only the copy
        // and changes the final message.
        shell.applyChange([&] {
            applyEveningSnapshot(runtime, day, snapshot);
            shell.selectedSection = AppSection::reports;
            shell.postStatus(title + " сформирован");
        });
        step = "clipboard";
        const std::string text = buildEveningReportText(snapshot, shell.clock());
        const std::string clipboardFailure = writeReportClipboard(*context->clipboard, text);
        if (!clipboardFailure.empty()) shell.appendDebugLog("evening_report clipboard skipped: " + clipboardFailure);
        if (!eveningRequestCurrent(runtime, day, generation, point)) co_return;
        showEveningOutcome(context, clipboardFailure.empty()
                                        ? title + " сформирован и скопирован"
                                        : title + " сформирован. " + std::string(kClipboardUnavailableText));
        // Started only when a report has been shown and the sync is still going; it gets this
        // run's generation, so a newer run makes the refresh void.
        if (background && !background->isDone())
            static_cast<void>(continueEveningReportAfterSync(context, *background, day, generation, point));
        co_return;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        const std::string own = failureLogText(error);
        shell.appendDebugLog("evening_report failed: " + (own.empty() ? std::string("unknown error") : own) +
                             "\nstep: " + step);
        // Logged above with its own text.
        failure = personRefusalShown(error, {}, nullptr);
    }
    // A failure of a request that has been replaced stays in the log, as its message would appear
    // over the newer report.
    if (!shell.mounted() || !eveningRequestStands(runtime, generation, point)) co_return;
    const std::string text = "Не удалось сформировать вечерний отчёт: " + failure;
    shell.applyChange([&shell] { shell.selectedSection = AppSection::reports; });
    showEveningOutcome(context, text);
}

// The arguments are copies because this task outlives the run that starts it; the context is a
// plain pointer and must stay alive until the sync ends.
QCoro::Task<void> continueEveningReportAfterSync(ReportsSectionContext* context, Completion<void> sync, Instant day,
                                                 std::int64_t generation, std::optional<RentalPoint> point) {
    AppShellRuntime* runtime = context->runtime;
    std::string failure;
    try {
        co_await sync;
        if (!eveningRequestCurrent(runtime, day, generation, point)) co_return;
        const ReportSnapshot snapshot = co_await loadCurrentReportSnapshot(runtime);
        // Checked a second time because drawing the snapshot is another wait during which the
        // request can go stale.
        if (!eveningRequestCurrent(runtime, day, generation, point)) co_return;
        AppShellState& shell = runtime->state;
        shell.applyChange([&] {
            applyEveningSnapshot(runtime, day, snapshot);
            shell.postStatus(kEveningReportBackgroundText);
        });
        co_return;
    } catch (...) {
        // Nobody awaits this task, so a failed sync or redraw is only logged and the report
        // already shown stays.
        failure = failureLogText(std::current_exception());
    }
    runtime->state.appendDebugLog("evening_report background sync skipped: " + failure);
}

}  // namespace nurv
