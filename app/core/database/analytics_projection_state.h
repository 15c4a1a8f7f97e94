#pragma once
// The analytics projection's state row and the triggers on the entity cache
// that count its changes and mark the projection dirty.

#include "core/base/clock.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class SqliteDatabase;

// The operations below take the caller's connection, inside its transaction
// or not; they never open one, so their writes commit or roll back with the
// caller's. Database errors reach the caller unchanged.

// The report source generation in app_meta, which the report triggers raise
// on every change of an entity cache row; 0 without the row, and the value
// read as a lenient integer otherwise.
std::int64_t readReportSourceGeneration(SqliteDatabase& db);

// The row `business_analytics` of next_analytics_projection_state as a map
// of its columns: projection_key, projection_version, dirty, dirty_reason,
// source_generation, projected_generation, last_rebuilt_at, last_error.
using AnalyticsProjectionState = Json;

// The state row; nothing when the row is missing.
std::optional<AnalyticsProjectionState> readAnalyticsProjectionState(SqliteDatabase& db);

// True for a missing state, a projection version other than the current one,
// a dirty flag other than 0, or source and projected generations that differ
// (each read as a lenient integer, missing = 0).
bool analyticsProjectionNeedsRebuild(const std::optional<AnalyticsProjectionState>& state);

// True when the state row exists with the current version and a non-blank
// last_rebuilt_at: a full rebuild has produced a baseline.
bool analyticsProjectionHasBaseline(const std::optional<AnalyticsProjectionState>& state);

// Declares the projection current at `generation`, in one statement that
// changes nothing when source_generation has moved on meanwhile. True when
// the row was updated.
bool markAnalyticsProjectionCurrent(SqliteDatabase& db, const std::string& rebuiltAt, std::int64_t generation);

// Marks the projection dirty for `reason`; with `lastError` the error text is
// kept, else last_error stays as it is.
void markAnalyticsProjectionDirty(SqliteDatabase& db, const std::string& reason,
                                  const std::optional<std::string>& lastError = std::nullopt);

// Re-derives one date's daily rows from its contributions (one row per
// point that has any), stamped `updatedAt`. The date's old rows must be gone.
void reaggregateAnalyticsDay(SqliteDatabase& db, const std::string& businessDate, const std::string& updatedAt);

// For each non-empty date in order: deletes its daily rows and re-derives
// them; a date without contributions ends with none. One UTC time of the
// clock stamps every row written.
void reaggregateAnalyticsDays(SqliteDatabase& db, const std::vector<std::string>& businessDates,
                              const Clock& clock = Clock::system());

// True when the settings and projection state tables, the six triggers in
// their present form and both seed rows are there. Never throws: any error
// counts as not installed.
bool isAnalyticsProjectionStateInstalled(SqliteDatabase& db);

// Installs whatever isAnalyticsProjectionStateInstalled finds missing, in one
// transaction: both tables, the seed rows (existing rows keep their values)
// and the six triggers, dropped and created again. Installed triggers are
// left as they are.
void ensureAnalyticsProjectionState(SqliteDatabase& db);

// The projection state first, then the contribution and daily fact tables
// with their indexes, each created when missing.
void createAnalyticsContributionTable(SqliteDatabase& db);

}  // namespace nurv
