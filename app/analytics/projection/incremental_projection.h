#pragma once
// The analytics engine's hook for the writers of the entity cache: after the
// shared checks it recomputes the contributions that one change of an own
// source can affect, re-derives the daily rows of their dates and declares
// the projection current again, all on the writer's connection so that it
// commits or rolls back with the write. A failure of that work never fails
// the write: it is rolled back and recorded as "incremental_error".

#include "analytics/projection/analytics_source_reads.h"
#include "cache/store/analytics_projection_hook.h"
#include "core/base/clock.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

class SqliteDatabase;

// The hook the entry hands to the shell's entity cache store.
AnalyticsProjectionHook analyticsProjectionHook(const Clock& clock = Clock::system());

// One change, projected: what the hook runs.
void projectAnalyticsEntityChange(SqliteDatabase& db, const AnalyticsEntityChange& change,
                                  const Clock& clock = Clock::system());

// The contributions of one cash operation as the cache holds it now, placed
// by the current employees and cash shifts.
std::vector<AnalyticsContribution> computeCashOperationContributions(SqliteDatabase& db, const std::string& entityId);
EmployeeShiftDirectory loadCashContributionContext(SqliteDatabase& db);

// The repair rule over the current rows of its seven types (the clients
// given, when the caller has read them already); the client rule over the
// current clients.
std::vector<AnalyticsContribution> loadRepairSources(SqliteDatabase& db,
                                                     std::optional<std::vector<AnalyticsSourceRow>> clients = {});
std::vector<AnalyticsContribution> loadClientSources(SqliteDatabase& db);
// Replace every stored contribution of the type with the rule's result.
void recomputeRepairContributions(SqliteDatabase& db, AffectedBusinessDates& dates,
                                  const Clock& clock = Clock::system(),
                                  std::optional<std::vector<AnalyticsSourceRow>> clients = {});
// The current clients' rows may be handed in when the caller has read them.
void recomputeClientContributions(SqliteDatabase& db, AffectedBusinessDates& dates,
                                  const Clock& clock = Clock::system(),
                                  const std::vector<AnalyticsSourceRow>* clients = nullptr);

}  // namespace nurv
