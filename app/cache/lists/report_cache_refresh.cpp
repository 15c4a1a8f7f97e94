/*
 * Rebuilds the period report and today's report across suspension points, so each run notes its
 * generation, period and point at the start and compares them with the shell's before storing. A
 * run that lost only its period or point asks to be repeated, while one overtaken by a newer run
 * gives way to it. Both reports are stored together, after the last wait.
 */
#include "cache/lists/report_cache_refresh.h"

#include "core/base/exception_text.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

// Compares calendar dates, not distance in time: 23:30 and 00:15 are 45 minutes apart but on
// different days. Both moments are made local first, as the date depends on the zone.
bool onLocalDay(const Instant& moment, const Instant& dayStart) {
    const CalendarFields a = moment.toLocal().fields();
    const CalendarFields b = dayStart.toLocal().fields();
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace

Instant startOfToday(const Clock& clock) {
    CalendarFields fields = clock.now().toLocal().fields();
    fields.hour = fields.minute = fields.second = fields.microsecond = 0;
    // A midnight skipped by a clock change has no local time: keep the moment.
    return Instant::fromLocalFields(fields).value_or(clock.now().toLocal());
}

bool isCurrentPointScopeRequest(ReportCacheShell& shell, const std::optional<Instant>& from,
                                const std::optional<Instant>& to, std::int64_t generation,
                                const std::optional<RentalPoint>& pointScope) {
    // The generation reveals a newer run; the bounds and the point reveal a changed scope within
    // the same run.
    const ReportCacheState& state = shell.reportCache();
    return state.reportLoadGeneration == generation && state.periodFrom == from && state.periodTo == to &&
           nameOrCodeOfPoint(shell.scopedPointOfReports()) == nameOrCodeOfPoint(pointScope);
}

ReportSnapshot withReportOperatorName(ReportCacheShell& shell, ReportSnapshot snapshot) {
    std::string name = shell.reportOperatorName();
    if (!name.empty()) snapshot.operator_name = std::move(name);
    return snapshot;
}

namespace {

// One run; true when the report's period or point changed while it ran and
// no newer run was started: nobody else loads the report of the new scope.
QCoro::Task<bool> refreshReportCacheOnce(ReportCacheShell& shell, const EntityCacheListReader& reader,
                                         const Clock& clock, EntityQueryMemo* memo, bool notify) {
    ReportCacheState& state = shell.reportCache();
    // From here on every earlier run fails its current() test and stores nothing.
    const std::int64_t generation = ++state.reportLoadGeneration;
    state.periodReportLoadTried = true;
    const std::optional<RentalPoint> point = shell.scopedPointOfReports();
    const std::optional<Instant> from = state.periodFrom;
    const std::optional<Instant> to = state.periodTo;
    const auto current = [&] { return isCurrentPointScopeRequest(shell, from, to, generation, point); };
    // Asked only after current() has failed. An unchanged generation then means that the period or
    // point moved, so the run must be repeated; a higher one means that a newer run is already at
    // work.
    const auto scopeMovedOn = [&] { return shell.reportCache().reportLoadGeneration == generation; };

    std::exception_ptr failure;
    try {
        // Declared outside the if so that the memo lives through every co_await below that uses
        // its address.
        std::optional<EntityQueryMemo> ownMemo;
        if (memo == nullptr) {
            shell.applyRejectedServerStateForScope();
            if (!current()) co_return scopeMovedOn();
            ownMemo.emplace(reader.newMemo());
            memo = &*ownMemo;
        }
        ReportSnapshot period =
            withReportOperatorName(shell, co_await shell.buildReportSnapshot(from, to, point, *memo));
        const Instant today = startOfToday(clock);
        ReportSnapshot todays = period;
        // When the period is exactly today, the report just built serves for both and the second
        // build is spared. An open bound, or a period from yesterday to today, needs its own
        // build.
        if (!(from && to && onLocalDay(*from, today) && onLocalDay(*to, today))) {
            todays = withReportOperatorName(shell, co_await shell.buildReportSnapshot(today, today, point, *memo));
        }
        // No wait follows this test before the reports are stored, so both belong to the scope
        // just confirmed.
        if (!current()) co_return scopeMovedOn();
        state.periodReport = std::move(period);
        state.todayEveningReport = std::move(todays);
        state.todayReportStale = false;
        if (notify && shell.isWorkspaceMounted()) shell.rebuildWorkspaceView();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return false;
    // An outdated run must not mark the reports of a newer scope as stale. A failure returns false
    // either way and is not repeated.
    if (current()) state.todayReportStale = true;
    shell.appendDebugLog("next report cache refresh skipped: " + exceptionText(failure));
    co_return false;
}

}  // namespace

// A memo passed in serves all repeated runs, while without one each run opens its own. If the
// scope still moves during the fourth run, the function ends with nothing stored by it.
QCoro::Task<void> refreshReportCache(ReportCacheShell& shell, const EntityCacheListReader& reader, const Clock& clock,
                                     EntityQueryMemo* memo, bool notify) {
    if (!shell.usesNextBackend()) co_return;
    // A run whose scope moved on runs again for the new one, a few times at
    // most: else the section would say that the load failed.
    for (int run = 0; run < kReportRunsForAMovingScope; ++run)
        if (!co_await refreshReportCacheOnce(shell, reader, clock, memo, notify)) co_return;
}

}  // namespace nurv
