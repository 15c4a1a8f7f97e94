/*
 * Runs one load of the analytics section, from a new generation number to the finished figures or
 * the failure shown. The current report is computed first; the previous period and the comparison
 * of points then come from the projection summary, or from full report runs when the summary
 * cannot be used in whole. Between steps the load compares its captured scope with the shell's
 * present one and ends quietly once they differ. Exceptions are kept until the tasks started
 * beside the failing one have been awaited where the result depends on them, and
 * loadAnalyticsSection turns what remains into a log line and a message.
 */
#include "analytics/section/analytics_section_load.h"

#include "analytics/reports/report_request_keys.h"
#include "cache/records/cash_row_tests.h"
#include "core/base/exception_text.h"
#include "core/base/text.h"
#include "core/errors/errors_compute.h"
#include "core/errors/failure_log_text.h"
#include "core/errors/state_refusal_text.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace nurv {

namespace {

// 24 hours of 3600 seconds in microseconds; a local day with a clock change is an hour or so off
// this, which previousPeriodOf rounds away.
constexpr std::int64_t kMicrosPerAnalyticsDay = 86'400'000'000LL;

const char* boolWord(bool value) { return value ? "true" : "false"; }

// An external id that is absent or blank gives way to the numeric id; no point at all gives an
// empty reference.
std::string pointReferenceOf(const std::optional<RentalPoint>& point) {
    if (!point) return {};
    const std::string external = point->external_id ? trimText(*point->external_id) : std::string();
    return external.empty() ? std::to_string(point->id) : external;
}

// The calendar day of a date text, in the zone the text gives.
// The calendar day the text itself writes, in the zone it names (UTC for
// "Z", the offset's own day for "+03:00", else local): the date part of a
// text that parses whole, never the day of the instant moved to UTC.
std::optional<QDate> expenseDay(const std::string& text) {
    const std::string trimmed = trimText(text);
    // The whole text has to parse before its date part is cut out, so a good date followed by an
    // unreadable time is refused.
    if (!Instant::parseIso8601(trimmed)) return std::nullopt;
    // For 01:30 on the 5th at +03:00 the result is the 5th, although the instant in UTC falls on
    // the 4th at 22:30. A text without a time has no separator and is taken whole.
    const std::optional<Instant> day = Instant::parseIso8601(trimmed.substr(0, trimmed.find_first_of("T ")));
    if (!day) return std::nullopt;
    const CalendarFields fields = day->fields();
    return QDate(fields.year, fields.month, fields.day);
}

// The steps of one load after the refusal test; the values it captured.
struct AnalyticsLoadRun {
    // Not owned: the shell has to stay alive until the coroutine ends, as it is asked again after
    // the waits.
    AnalyticsSectionShell* shell;
    std::int64_t generation;
    std::optional<RentalPoint> point;
    std::optional<QDate> from;
    std::optional<QDate> to;
    // A copy from the start of the load. loadFullComputation pairs its tasks with these points by
    // index, so the list must not change during a run.
    std::vector<RentalPoint> points;

    // Reads the shell's scope anew on each call; an answer kept from before a wait would say
    // nothing about the present.
    bool current() const { return isAnalyticsLoadCurrent(shell->analyticsScope(), from, to, generation, point); }
};

// The projection summary, or the text of its failure.
struct ProjectionSummaryOutcome {
    std::optional<AnalyticsProjectionSummary> summary;
    std::string error;
};

// A failed read becomes an outcome with text and no summary, so awaiting this task does not throw
// for it and the load can go on to the full computation.
QCoro::Task<ProjectionSummaryOutcome> readProjectionSummaryOutcome(AnalyticsSectionShell* shell, QDate from, QDate to,
                                                                   PreviousPeriod previous) {
    ProjectionSummaryOutcome outcome;
    std::exception_ptr failure;
    try {
        outcome.summary = co_await shell->loadProjectionSummary(from, to, previous.first, previous.last);
    } catch (...) {
        failure = std::current_exception();
    }
    // The reason only fills the fallback's log line: the full computation
    // gives the same figures, so the failure's own text is kept.
    if (failure) outcome.error = failureLogText(failure);
    co_return outcome;
}

// A missing summary and a mapping that throws a standard exception end alike, in a result that
// asks for the fallback and carries the reason.
ProjectedAnalyticsResult projectedAnalyticsOf(AnalyticsSectionShell* shell, const ProjectionSummaryOutcome& outcome,
                                              const ReportSnapshot& current,
                                              const std::map<std::string, RentalPoint>& directory,
                                              const std::vector<RentalPoint>& points,
                                              const std::optional<RentalPoint>& selectedPoint) {
    if (!outcome.summary) return unavailableProjectionResult(current, outcome.error);
    try {
        return mapProjectionToPoints(current, directory, points, selectedPoint, *outcome.summary, shell->clock());
    } catch (const std::exception& error) {
        return unavailableProjectionResult(current, failureLogText(std::current_exception()));
    }
}

// A point whose load failed has no entry in the comparison, so the list may be shorter than the
// list of points.
struct FallbackFigures {
    std::optional<ReportSnapshot> previous;
    std::vector<PointComparisonEntry> comparison;
};

// Tasks start running when they are created, so the previous period and the points are loaded side
// by side and merely collected in the loops below.
QCoro::Task<FallbackFigures> loadFullComputation(const AnalyticsLoadRun& run,
                                                 const std::optional<PreviousPeriod>& previousPeriod,
                                                 EntityReadSession* session) {
    const bool legacy = run.shell->legacyBackend();
    std::optional<QCoro::Task<std::optional<ReportSnapshot>>> previousLoad;
    if (previousPeriod) {
        previousLoad.emplace(loadComparisonSnapshot(run.shell, "analytics-previous", previousPeriod->first,
                                                    previousPeriod->last, "previous-period", run.point, session,
                                                    legacy));
    }
    std::vector<QCoro::Task<std::optional<ReportSnapshot>>> pointLoads;
    // A comparison makes sense for all points together; with one selected, just the previous
    // period is loaded.
    if (!run.point) {
        for (const RentalPoint& point : run.points) {
            pointLoads.push_back(loadComparisonSnapshot(run.shell, "analytics-point:" + pointScopeKey(point), run.from,
                                                        run.to, "point:" + point.name, point, session, legacy));
        }
    }
    // Every started load is awaited before a superseded request's error is
    // passed on.
    std::exception_ptr superseded;
    FallbackFigures figures;
    if (previousLoad) {
        try {
            figures.previous = co_await std::move(*previousLoad);
        } catch (...) {
            // Held back and not thrown at once: the other tasks still use the caller's read
            // session through a plain pointer, and leaving early could end that session beneath
            // them.
            superseded = std::current_exception();
        }
    }
    for (std::size_t i = 0; i < pointLoads.size(); ++i) {
        try {
            std::optional<ReportSnapshot> snapshot = co_await std::move(pointLoads[i]);
            // The index ties the task to its point. An empty snapshot is a failure
            // loadComparisonSnapshot has already logged, so the point is left out.
            if (snapshot) figures.comparison.push_back({run.points[i], std::move(*snapshot)});
        } catch (...) {
            // The first error is the one passed on; later ones are dropped once their tasks have
            // ended.
            if (!superseded) superseded = std::current_exception();
        }
    }
    if (superseded) std::rethrow_exception(superseded);
    co_return figures;
}

QCoro::Task<void> runAnalyticsLoad(AnalyticsLoadRun run) {
    AnalyticsSectionShell* shell = run.shell;
    const bool legacy = shell->legacyBackend();
    ReportSnapshot current;
    CashListBundle cash;
    std::map<std::string, RentalPoint> directory;
    // Owned by this coroutine, while the report and comparison loads borrow it by pointer.
    std::unique_ptr<EntityReadSession> session;
    std::optional<QCoro::Task<ProjectionSummaryOutcome>> summaryLoad;
    std::optional<AnalyticsPeriodRows> periodRows;
    if (legacy) {
        current = co_await shell->loadReportSnapshotForConsumer("analytics-current", run.from, run.to, run.point,
                                                                nullptr, true, false);
        cash = shell->loadLegacyCashLists(run.point ? run.point->name : std::string());
    } else {
        // Comes before the read session is opened, and the report runs below are then told not to
        // reconcile rejected entities themselves.
        shell->applyRejectedServerStateForScope();
        // A load that is no longer wanted returns without a finish or a failure, leaving the
        // shell's state to the newer one.
        if (!run.current()) co_return;
        session = shell->newReadSession();
        directory = shell->mapRentalsToPoints(session.get());
        if (!run.current()) co_return;
        // Started here but awaited further down, which lets the summary read overlap with it.
        QCoro::Task<ReportSnapshot> currentLoad =
            shell->loadReportSnapshotForConsumer("analytics-current", run.from, run.to, run.point, session.get(), false,
                                                 shell->serverDrawersReachable(run.point));
        // While the report worker computes the period, the projection's
        // summary of both periods is read on this side.
        if (const std::optional<PreviousPeriod> previous = previousPeriodOf(run.from, run.to))
            summaryLoad.emplace(readProjectionSummaryOutcome(shell, *run.from, *run.to, *previous));
        // The failure is stored because co_await is not allowed inside a catch handler, and the
        // summary task still has to be awaited.
        std::exception_ptr currentFailure;
        try {
            current = co_await std::move(currentLoad);
        } catch (...) {
            currentFailure = std::current_exception();
        }
        if (currentFailure) {
            // The outcome is dropped: without a current report there is nothing to lay it over.
            // Awaiting it keeps the read from running on behind the reported failure.
            if (summaryLoad) static_cast<void>(co_await std::move(*summaryLoad));
            std::rethrow_exception(currentFailure);
        }
        if (!run.current()) co_return;
        periodRows = shell->readPeriodRows(run.from, run.to, run.point, session.get());
        if (!run.current()) co_return;
        cash = co_await shell->loadScopedCashData(run.from, run.to, run.point, directory);
    }
    if (!run.current()) co_return;

    std::optional<FinancialWorkbookData> workbook;
    // The workbook needs a closed period; with either date open it stays empty.
    if (run.from && run.to) {
        workbook = shell->loadFinancialWorkbookData(*run.from, *run.to, pointReferenceOf(run.point),
                                                    run.point ? run.point->name : std::string());
    }
    if (!run.current()) co_return;
    const std::optional<PreviousPeriod> previousPeriod = previousPeriodOf(run.from, run.to);

    std::optional<ReportSnapshot> previous;
    std::vector<PointComparisonEntry> comparison;
    bool projected = false;
    // A legacy backend or an open period has no summary task, so those loads go straight to the
    // full computation.
    if (!legacy && previousPeriod && summaryLoad) {
        ProjectionSummaryOutcome summary = co_await std::move(*summaryLoad);
        ProjectedAnalyticsResult result =
            projectedAnalyticsOf(shell, summary, current, directory, run.points, run.point);
        const std::string error = result.message ? trimText(*result.message) : std::string();
        bool omittedPoint = !result.unmappedPointIds.empty();
        // An unavailable result has no per-point snapshots, so with all points in scope the first
        // lookup already counts as an omission.
        if (!omittedPoint && !run.point) {
            omittedPoint = std::any_of(run.points.begin(), run.points.end(), [&result](const RentalPoint& point) {
                return result.byPoint.count(pointScopeKey(point)) == 0;
            });
        }
        // The projection is taken whole or not at all. A message alone is enough to refuse it,
        // even with both flags down.
        if (!result.fallbackRequired && !result.stale && error.empty() && !omittedPoint) {
            projected = true;
            current = std::move(result.current);
            previous = std::move(result.previous);
            if (!run.point) {
                // The lookup with at() cannot miss here, because the omission test above has found
                // a snapshot for each point.
                for (const RentalPoint& point : run.points)
                    comparison.push_back({point, result.byPoint.at(pointScopeKey(point))});
            }
        } else {
            // The full computation below gives the same figures: the reason
            // goes to the log, the person has nothing to do about it.
            shell->appendDebugLog(std::string("analytics:summary projection fallback dirty=") + boolWord(result.stale) +
                                  " omitted_point=" + boolWord(omittedPoint) +
                                  " unmapped=" + joinTexts(result.unmappedPointIds, ",") + " error=" + error);
        }
    }
    // The current report computed earlier is kept as it is; the fallback supplies just the
    // previous period and the comparison.
    if (!projected) {
        FallbackFigures figures = co_await loadFullComputation(run, previousPeriod, session.get());
        previous = std::move(figures.previous);
        comparison = std::move(figures.comparison);
    }
    // Sorted after both branches, so the order does not depend on where the figures came from.
    sortPointComparison(comparison);
    if (!run.current()) co_return;

    AnalyticsLoadFigures result;
    // No previous period for an open range is normal; the notice appears when one was due and its
    // load gave nothing.
    if (previousPeriod && !previous) result.notices.emplace_back(kPreviousPeriodFailedNotice);
    if (!run.point && comparison.size() < run.points.size()) result.notices.emplace_back(kPointsLeftOutNotice);
    std::vector<CashIncomeRecord> incomes = cash.incomes;
    std::vector<CashOperationRecord> expenses = cash.expenses;
    // Has to run before the period filter, so that rows moved to the expense side are filtered by
    // date with the others.
    putCorrectionRowsOnTheirSide(incomes, expenses);
    result.periodExpenses = expensesInPeriod(expenses, run.from, run.to);
    result.current = std::move(current);
    result.previous = std::move(previous);
    result.workbook = std::move(workbook);
    result.comparison = std::move(comparison);
    result.periodRows = std::move(periodRows);
    // The scope is tested once more right before the hand-over, with no wait between the test and
    // the call.
    if (shell->mounted() && run.current()) shell->analyticsLoadFinished(std::move(result));
}

}  // namespace

// The days from the 10th to the 16th give the 3rd to the 9th: seven days, ending the day before. A
// single day gives the day before it, and dates in reverse order are swapped first.
std::optional<PreviousPeriod> previousPeriodOf(const std::optional<QDate>& from, const std::optional<QDate>& to) {
    if (!from || !to) return std::nullopt;
    const QDate first = std::min(*from, *to);
    const QDate last = std::max(*from, *to);
    // Whole days between the two local midnights (a daylight saving change
    // in between leaves the count as it is).
    const std::int64_t spanMicros = (Instant::fromQDateTime(last.startOfDay()).microsSinceEpoch() -
                                     Instant::fromQDateTime(first.startOfDay()).microsSinceEpoch());
    // Half a day is added before the division to round to the nearest day. Six days with one of 23
    // hours make 143 hours; plain division would give 5, while 155 over 24 gives 6.
    const std::int64_t spanDays = (spanMicros + kMicrosPerAnalyticsDay / 2) / kMicrosPerAnalyticsDay;
    PreviousPeriod previous;
    previous.last = first.addDays(-1);
    previous.first = previous.last.addDays(-spanDays);
    return previous;
}

// Highest income first, equal incomes by name. Entries equal in both keep the order they arrived
// in, because the sort is stable.
void sortPointComparison(std::vector<PointComparisonEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const PointComparisonEntry& a, const PointComparisonEntry& b) {
        if (a.snapshot.income_total != b.snapshot.income_total)
            return a.snapshot.income_total > b.snapshot.income_total;
        return a.point.name < b.point.name;
    });
}

// Both bounds are inclusive and an absent bound does not limit. An expense whose date cannot be
// read is left out even when both bounds are absent.
std::vector<CashOperationRecord> expensesInPeriod(const std::vector<CashOperationRecord>& expenses,
                                                  const std::optional<QDate>& from, const std::optional<QDate>& to) {
    std::vector<CashOperationRecord> kept;
    for (const CashOperationRecord& expense : expenses) {
        const std::optional<QDate> day = expenseDay(expense.date);
        if (!day) continue;
        if (from && *day < *from) continue;
        if (to && *day > *to) continue;
        kept.push_back(expense);
    }
    return kept;
}

QCoro::Task<std::optional<ReportSnapshot>> loadComparisonSnapshot(AnalyticsSectionShell* shell, std::string consumerKey,
                                                                  std::optional<QDate> from, std::optional<QDate> to,
                                                                  std::string label, std::optional<RentalPoint> point,
                                                                  EntityReadSession* readSession, bool legacy) {
    std::exception_ptr failure;
    try {
        // The backend flag doubles as the choice to reconcile rejected entities, which matches how
        // runAnalyticsLoad requests the current report.
        ReportSnapshot snapshot = co_await shell->loadReportSnapshotForConsumer(
            std::move(consumerKey), from, to, std::move(point), readSession, legacy, false);
        co_return snapshot;
    } catch (const ReportRequestSuperseded&) {
        // This handler must stand before the general one: a superseded request ends the whole
        // load, whereas another failure costs just this one comparison.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    shell->appendDebugLog("analytics:comparison " + label + " skipped error=" + exceptionText(failure));
    co_return std::nullopt;
}

// Takes the new generation before reading the scope, so that the scope already carries it. Dates
// and point are then compared with themselves, which leaves the role and the generation to decide
// whether the load is refused.
QCoro::Task<void> loadAnalyticsSection(AnalyticsSectionShell* shell) {
    const std::int64_t generation = shell->beginAnalyticsLoadGeneration();
    const AnalyticsLoadScope scope = shell->analyticsScope();
    if (!isAnalyticsLoadCurrent(scope, scope.from, scope.to, generation, scope.selectedPoint)) {
        shell->analyticsLoadRefused();
        co_return;
    }
    // Scope and points are captured before the calls below, so the load works on one fixed set of
    // values.
    AnalyticsLoadRun run{shell, generation, scope.selectedPoint, scope.from, scope.to, shell->knownPoints()};
    shell->refreshBankAccounts();
    shell->analyticsLoadStarted();
    std::exception_ptr failure;
    try {
        // The run is passed as a copy, which leaves this one usable for the test after a failure.
        co_await runAnalyticsLoad(run);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // The person reads the failure's words; the log keeps what it was.
    shell->appendDebugLog("analytics:load failed error=" + exceptionText(failure));
    // A failure of a load that is no longer current stays in the log, so it does not disturb the
    // figures of a newer one.
    if (shell->mounted() && run.current()) shell->analyticsLoadFailed(personRefusalShown(failure, {}, nullptr));
}

}  // namespace nurv
