/*
 * Checks after a cache write whether the analytics projection is exactly one change behind, and
 * otherwise marks it dirty with a reason. Both entry points run the same checks; they differ only
 * in whether the caller sees the generation.
 */
#include "cache/store/analytics_projection_hook.h"

#include "core/base/text.h"
#include "core/database/analytics_projection_state.h"
#include "core/json/lenient_values.h"
#include "core/sqlite/sqlite_database.h"
#include "core/words/entity_types.h"

#include <array>
#include <string_view>

namespace nurv {

namespace {

// Compares exact names, so the type must already be in its canonical form.
bool isSharedDependency(std::string_view type) {
    static constexpr std::array<std::string_view, 6> kShared = {"parts",     "bikes",    "rental_points",
                                                                "employees", "services", "cash_shifts"};
    for (std::string_view shared : kShared) {
        if (shared == type) return true;
    }
    return false;
}

}  // namespace

std::optional<std::int64_t> analyticsChangeProjectableGeneration(SqliteDatabase& db,
                                                                 const AnalyticsEntityChange& change) {
    if (!isAnalyticsSourceEntityType(change.entityType)) return std::nullopt;
    if (!change.tablesReady) {
        try {
            createAnalyticsContributionTable(db);
        } catch (...) {
            // The trigger has already marked the projection dirty.
            return std::nullopt;
        }
    }
    const std::string type = canonicalEntityType(change.entityType);
    const std::optional<Json> state = readAnalyticsProjectionState(db);
    const bool hasBaseline = analyticsProjectionHasBaseline(state);
    const std::int64_t source = state ? toIntLenient((*state)["source_generation"]) : 0;
    const std::int64_t projected = state ? toIntLenient((*state)["projected_generation"]) : 0;
    // The source must be one ahead: 8 against 7 passes, 9 against 7 is a gap, and so is 7 against
    // 7. Without a state row both read as 0 and fail too.
    if (!hasBaseline || source != projected + 1) {
        markAnalyticsProjectionDirty(db, hasBaseline ? "generation_gap" : "baseline_required");
        return std::nullopt;
    }
    // Tested after the gap, so a shared change that arrives during a gap is recorded as
    // "generation_gap".
    if (isSharedDependency(type)) {
        markAnalyticsProjectionDirty(db, "shared_dependency:" + type);
        return std::nullopt;
    }
    return source;
}

void applyEntityChangesToAnalyticsProjection(SqliteDatabase& db, const AnalyticsEntityChange& change) {
    // Only the dirty marks matter here; the generation is dropped.
    static_cast<void>(analyticsChangeProjectableGeneration(db, change));
}

}  // namespace nurv
