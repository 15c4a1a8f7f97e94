#include "rentals/operations/store/load_live_child_rows.h"

#include "cache/store/entity_row_projection.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/rental_operation_lookup_indexes.h"

#include <algorithm>

#include <iterator>

namespace nurv {

namespace {

// Whether the type has its own any-case parent index, which a read reaches
// only with the type written as a literal.
bool hasAnyCaseParentIndex(const std::string& childType) {
    return std::ranges::find(kAnyCaseParentTypes, childType) != std::end(kAnyCaseParentTypes);
}

bool hasCurrentTimelineProjection(const Json& row) {
    return toIntLenient(row.value("timeline_projection_version", Json()), 0) >= kTimelineProjectionVersion;
}

}  // namespace

std::vector<Json> loadLiveChildRows(SqliteDatabase& tx, const std::string& childType, const char* parentKey,
                                    const std::string& parentId, ParentIdMatch match) {
    const bool anyCase = match == ParentIdMatch::anyCase;
    const std::string parent = anyCase ? toLowerText(trimText(parentId)) : trimText(parentId);
    const std::string column = anyCase ? "lower(parent_id)" : "parent_id";
    const std::string live = "SELECT * FROM next_entity_cache WHERE entity_type = ? AND operation <> 'delete' AND ";
    std::vector<Json> candidates;
    std::vector<Json> underived;
    if (parent.empty()) {
        candidates = tx.query(live + "parent_id IS NULL", {childType});
        underived = tx.query(live + "timeline_projection_version < ? AND parent_id IS NOT NULL",
                             {childType, kTimelineProjectionVersion});
    } else {
        if (anyCase && hasAnyCaseParentIndex(childType)) {
            // The literal is one of the fixed type names above, never input.
            candidates = tx.query("SELECT * FROM next_entity_cache WHERE entity_type = '" + childType +
                                      "' AND operation <> 'delete' AND lower(parent_id) = ?",
                                  {parent});
        } else {
            candidates = tx.query(live + column + " = ?", {childType, parent});
        }
        // A row that names the parent names its id somewhere in its text;
        // the ones already found by their (stale but equal) column are left
        // out.
        underived = tx.query(live +
                                 "timeline_projection_version < ? AND instr(lower(payload_json), ?) > 0 AND NOT "
                                 "coalesce(" +
                                 column + " = ?, 0)",
                             {childType, kTimelineProjectionVersion, toLowerText(parent), parent});
    }
    candidates.insert(candidates.end(), std::make_move_iterator(underived.begin()),
                      std::make_move_iterator(underived.end()));
    std::vector<Json> rows;
    rows.reserve(candidates.size());
    for (Json& row : candidates) {
        if (!hasCurrentTimelineProjection(row)) {
            std::string named = trimText(payloadMemberText(decodeEntityPayload(row), parentKey));
            if (anyCase) named = toLowerText(named);
            if (named != parent) continue;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace nurv
