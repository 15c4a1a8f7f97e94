#pragma once
// The analytics projection's state row and the triggers on the entity cache
// that count its changes and mark the projection dirty.

namespace nurv {

class SqliteDatabase;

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
