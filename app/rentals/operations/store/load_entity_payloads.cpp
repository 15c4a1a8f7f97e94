/*
 * Reads cached entity rows by type and id and returns their decoded payloads. Both loaders build
 * the SQL text and the parameter list side by side, starting with the type condition, so
 * placeholders and values have to stay in the same order. The single read may go one level deeper
 * for a business operation, while the bulk read returns the decoded payload of the row itself.
 */
#include "rentals/operations/store/load_entity_payloads.h"

#include "core/json/lenient_values.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/entity_type_term.h"

#include <set>

namespace nurv {

namespace {

constexpr std::size_t kIdsPerQuery = 128;

}  // namespace

std::optional<Json> loadEntityPayload(SqliteDatabase& tx, const std::string& entityType,
                                      const std::optional<std::string>& entityId) {
    if (!entityId) return std::nullopt;
    SqlParams params;
    const std::string sql = "SELECT payload_json FROM next_entity_cache WHERE " +
                            liveEntityTypeTerm(entityType, params) + " AND entity_id = ? LIMIT 1";
    // The id's placeholder comes after the type term, so the id is pushed only once that term has
    // had its turn at params.
    params.push_back(*entityId);
    const std::optional<Json> row = tx.queryOne(sql, params);
    if (!row) return std::nullopt;
    Json payload = decodeEntityPayload(*row);
    if (entityType == "business_operations" && payload.contains("payload_json")) {
        const Json embedded = entityPayloadOrRowFields(payload);
        // An embedded value that is empty or not an object falls through to the outer payload.
        if (embedded.is_object() && !embedded.empty()) return embedded;
    }
    return payload;
}

std::map<std::string, Json> loadEntityPayloadsByIds(SqliteDatabase& tx, const std::string& entityType,
                                                    const std::vector<std::string>& ids) {
    std::vector<std::string> unique;
    std::set<std::string> seen;
    for (const std::string& id : ids) {
        if (seen.insert(id).second) unique.push_back(id);
    }
    std::map<std::string, Json> payloads;
    // With 300 distinct ids the batches hold 128, 128 and 44; an empty list runs no query.
    for (std::size_t first = 0; first < unique.size(); first += kIdsPerQuery) {
        const std::size_t count = std::min(kIdsPerQuery, unique.size() - first);
        SqlParams params;
        std::string sql = "SELECT entity_id, payload_json FROM next_entity_cache WHERE " +
                          liveEntityTypeTerm(entityType, params) + " AND entity_id IN (";
        for (std::size_t i = 0; i < count; ++i) {
            sql += i == 0 ? "?" : ",?";
            params.push_back(unique[first + i]);
        }
        sql += ")";
        for (const Json& row : tx.query(sql, params)) {
            // Ids without a live row get no entry, so callers must test for presence.
            payloads[jsonTextForm(row.at("entity_id"))] = decodeEntityPayload(row);
        }
    }
    return payloads;
}

}  // namespace nurv
