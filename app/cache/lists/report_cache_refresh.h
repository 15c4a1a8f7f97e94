#pragma once
// The report cache of the home and report screens: the period report and
// today's report of the report point scope, rebuilt from the entity cache
// after a change and discarded when the period, the scope or a newer run
// overtook them.

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/lists/report_snapshot.h"
#include "cache/lists/workspace_lists_shell.h"
#include "core/base/clock.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct ReportCacheState {
    // The report period; either bound may be open.
    std::optional<Instant> periodFrom;
    std::optional<Instant> periodTo;
    std::int64_t reportLoadGeneration = 0;  // only rises; a run of an older one stores nothing
    bool todayReportStale = false;
    // A load of the period's report has started: without a report after it,
    // that load failed; before it, none was tried.
    bool periodReportLoadTried = false;
    std::optional<ReportSnapshot> periodReport;
    std::optional<ReportSnapshot> todayEveningReport;
};

// What the report cache needs of the application shell.
class ReportCacheShell : public virtual WorkspaceListsShell {
public:
    virtual ReportCacheState& reportCache() = 0;
    // The point scope of the report screens; none for all points.
    virtual std::optional<RentalPoint> scopedPointOfReports() = 0;
    // Puts the server's state back where it rejected a local change, for the
    // device session's point scope.
    virtual void applyRejectedServerStateForScope() = 0;
    // The analytics engine's figures, without reconciling rejected entities.
    virtual QCoro::Task<ReportSnapshot> buildReportSnapshot(std::optional<Instant> from, std::optional<Instant> to,
                                                            std::optional<RentalPoint> point,
                                                            EntityQueryMemo& memo) = 0;
    // The signed-in employee's or user's display name; empty without one.
    virtual std::string reportOperatorName() = 0;
    virtual bool isWorkspaceMounted() = 0;
    virtual void rebuildWorkspaceView() = 0;
};

// Local midnight of the clock's today.
Instant startOfToday(const Clock& clock);

// True while the report generation, the report point scope and both bounds
// are still those of the shell.
bool isCurrentPointScopeRequest(ReportCacheShell& shell, const std::optional<Instant>& from,
                                const std::optional<Instant>& to, std::int64_t generation,
                                const std::optional<RentalPoint>& pointScope);

// The snapshot with the shell's operator name, unchanged without one.
ReportSnapshot withReportOperatorName(ReportCacheShell& shell, ReportSnapshot snapshot);

// How many times a report load runs while its period or point keeps
// changing under it.
inline constexpr int kReportRunsForAMovingScope = 4;

// Rebuilds both reports on the current backend (nothing on the legacy one).
// Without a memo it first reconciles rejected events and reads through a
// memo of its own. A run overtaken by a newer one stores nothing; one whose
// period or point changed meanwhile runs again for the new ones. A failure is
// logged, marks the reports stale when the run is still current, and never
// propagates.
QCoro::Task<void> refreshReportCache(ReportCacheShell& shell, const EntityCacheListReader& reader, const Clock& clock,
                                     EntityQueryMemo* memo = nullptr, bool notify = false);

}  // namespace nurv
