/*
 * Recomputes the projection columns of cached rows whose stored version is too low, from their
 * payload and times. Both entry points run the same loop, which differs only in the version column
 * it selects by and the columns it writes. Each type is walked in entity_id order, one transaction
 * a batch, so an interrupted run keeps its finished batches and a later one finds only the rows
 * still behind.
 */
#include "cache/store/timeline_projection_backfill.h"

#include "cache/store/entity_row_projection.h"
#include "core/base/json.h"
#include "core/database/rental_item_points.h"
#include "core/json/lenient_values.h"
#include "core/sqlite/sqlite_database.h"

#include <optional>

namespace nurv {

namespace {

constexpr int kBatchSize = 1000;

// A null, unparsable or non-object payload counts as an empty object, so one damaged row is still
// projected from its times and does not stop the batch.
Json payloadObject(const Json& stored) {
    const std::string text = stored.is_null() ? std::string("{}") : jsonTextForm(stored);
    std::optional<Json> decoded = tryParseJson(text);
    if (!decoded || !decoded->is_object()) return Json::object();
    return std::move(*decoded);
}

Json timelineProjectionBackfillOptionalJson(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json();
}

enum class Projection { timeline, lifecycle };

void backfill(SqliteDatabase& db, const std::vector<std::string>& entityTypes, Projection projection) {
    const bool timeline = projection == Projection::timeline;
    const std::string versionColumn = timeline ? "timeline_projection_version" : "lifecycle_projection_version";
    // The placeholders are filled by position, so their order must match the parameter lists
    // below. The version test in WHERE leaves a row alone if it is already up to date.
    const std::string update =
        timeline ? "UPDATE next_entity_cache SET timeline_at = ?, status_key = ?, lifecycle_key = ?, parent_id = ?, "
                   "timeline_projection_version = ?, lifecycle_projection_version = ? "
                   "WHERE entity_type = ? AND entity_id = ? AND timeline_projection_version < ?"
                 : "UPDATE next_entity_cache SET lifecycle_key = ?, lifecycle_projection_version = ? "
                   "WHERE entity_type = ? AND entity_id = ? AND lifecycle_projection_version < ?";

    for (const std::string& type : entityTypes) {
        const int version = timeline ? timelineProjectionVersionOf(type) : kLifecycleProjectionVersion;
        // Starts afresh for each type, since the ids of one type say nothing about the progress in
        // another.
        std::optional<std::string> lastId;
        while (true) {
            const std::size_t count = db.transaction([&] {
                std::string sql =
                    "SELECT entity_type, entity_id, payload_json, changed_at, cached_at FROM next_entity_cache "
                    "WHERE entity_type = ? AND " +
                    versionColumn + " < ?";
                SqlParams params = {type, version};
                // Continues after the last id read instead of relying on updated rows to drop out
                // of the version filter; a row whose version stayed low would otherwise be read
                // again without end.
                if (lastId) {
                    sql += " AND entity_id > ?";
                    params.push_back(*lastId);
                }
                sql += " ORDER BY entity_id ASC LIMIT ?";
                params.push_back(kBatchSize);
                const std::vector<Json> rows = db.query(sql, params);
                for (const Json& row : rows) {
                    const Json& changed = row["changed_at"];
                    const EntityTimelineProjection p = businessTimestampCandidates(
                        jsonTextForm(row["cached_at"]),
                        changed.is_null() ? std::nullopt : std::optional<std::string>(jsonTextForm(changed)), type,
                        payloadObject(row["payload_json"]));
                    if (timeline) {
                        // A row without a timeline time gets an empty text, while a missing parent
                        // is written as null.
                        db.execute(update,
                                   {p.timeline_at.value_or(""), p.status_key, p.lifecycle_key,
                                    timelineProjectionBackfillOptionalJson(p.parent_id), p.timeline_projection_version,
                                    p.lifecycle_projection_version, type, row["entity_id"], version});
                        // Runs after the update and in the same transaction, so the item's point
                        // is refreshed with the parent_id just written and both are committed
                        // together.
                        if (type == "rental_items") refreshPointOfRentalItem(db, jsonTextForm(row["entity_id"]));
                    } else {
                        db.execute(update,
                                   {p.lifecycle_key, p.lifecycle_projection_version, type, row["entity_id"], version});
                    }
                }
                // An empty batch has no last row, so the position is moved only when something was
                // read.
                if (!rows.empty()) lastId = jsonTextForm(rows.back()["entity_id"]);
                return rows.size();
            });
            // A short batch is the last one. With 2000 rows behind, the reads give 1000, 1000 and
            // 0, and the empty third read ends the loop.
            if (count < static_cast<std::size_t>(kBatchSize)) break;
        }
    }
}

}  // namespace

void backfillTimelineProjection(SqliteDatabase& db, const std::vector<std::string>& entityTypes) {
    backfill(db, entityTypes, Projection::timeline);
}

void backfillLifecycleProjection(SqliteDatabase& db, const std::vector<std::string>& entityTypes) {
    backfill(db, entityTypes, Projection::lifecycle);
}

}  // namespace nurv
