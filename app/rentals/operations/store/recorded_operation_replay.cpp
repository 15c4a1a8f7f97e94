/*
 * Tells a repeated operation from a new one and from a different one under a used id.
 * isRecordedOperationReplay finds the live row, has it cut down to the request's keys and compares
 * the canonical texts of both.
 */
#include "rentals/operations/store/recorded_operation_replay.h"

#include "core/errors/errors_operations.h"
#include "rentals/operations/store/encode_json_text_canonical.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"

namespace nurv {

Json cutStoredPayloadToKeys(const Json& storedRow, const Json& requestedPayload) {
    Json stored = storedRow;
    const auto embedded = storedRow.find("payload_json");
    if (embedded != storedRow.end()) {
        if (embedded->is_object()) {
            stored = *embedded;
        } else if (embedded->is_string()) {
            try {
                Json decoded = Json::parse(embedded->get<std::string>());
                if (decoded.is_object()) stored = std::move(decoded);
            } catch (const Json::parse_error&) {
                // Not JSON: the row's own columns serve.
            }
        }
    }
    Json cut = Json::object();
    if (!stored.is_object() || !requestedPayload.is_object()) return cut;
    for (const auto& [key, value] : requestedPayload.items()) {
        (void)value;
        const auto found = stored.find(key);
        // A key the stored payload lacks stays out of the cut instead of becoming null, so the
        // texts differ. With {a:1, b:2} stored, the request {a:1} is a replay, while {a:1, c:3} is
        // cut to {a:1} and conflicts.
        if (found != stored.end()) cut[key] = *found;
    }
    return cut;
}

bool isRecordedOperationReplay(SqliteDatabase& tx, const std::string& operationId, const Json& payload) {
    const std::optional<Json> stored = findLiveEntityCacheRow(tx, "business_operations", operationId);
    if (!stored) return false;
    if (encodeJsonTextCanonical(cutStoredPayloadToKeys(*stored, payload)) != encodeJsonTextCanonical(payload))
        throw StockOperationIdConflict();
    return true;
}

}  // namespace nurv
