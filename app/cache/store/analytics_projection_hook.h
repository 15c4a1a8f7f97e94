#pragma once
// The call every writer of the entity cache makes right after it wrote a row,
// inside the writer's transaction, so that the analytics projection follows
// the change or is marked for a full rebuild.

#include "core/base/json.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

class SqliteDatabase;

struct AnalyticsEntityChange {
    std::string entityId;
    std::string entityType;               // either form of the cash types
    Json payload;                         // the new payload
    std::optional<Json> previousPayload;  // the stored one, when it decoded to an object
    bool tablesReady = false;             // the contribution tables are known to exist
};

using AnalyticsProjectionHook = std::function<void(SqliteDatabase&, const AnalyticsEntityChange&)>;

// Types outside the analytics sources return at once. Otherwise (after
// creating the tables unless they are ready; a failure there returns
// silently) the projection state is read: without a baseline, or when more
// than this one change is missing, it is marked dirty ("baseline_required",
// "generation_gap"); a change of a shared dependency (parts, bikes,
// rental_points, employees, services, cash_shifts) marks it dirty with
// "shared_dependency:" and the type. The contribution facts of clients,
// rentals, repairs and cash operations are not recomputed here: such a
// change keeps the dirty mark its trigger set, and the next load of the
// analytics section rebuilds the projection in full.
void applyEntityChangesToAnalyticsProjection(SqliteDatabase& db, const AnalyticsEntityChange& change);

// The checks every hook shares, in the order above: the source generation
// when exactly this change of an own source (clients, rentals, rental items,
// repairs with their lines, cash operations) is missing from a current
// projection, so that a hook can project it; nothing after every other
// outcome, the dirty marks already written. Errors in reading the state row
// or in marking it dirty reach the caller.
std::optional<std::int64_t> analyticsChangeProjectableGeneration(SqliteDatabase& db,
                                                                 const AnalyticsEntityChange& change);

}  // namespace nurv
