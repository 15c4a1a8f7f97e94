#include "rentals/operations/store/require_live_entity_cache_row.h"

#include "core/base/errors.h"
#include "rentals/operations/store/entity_type_term.h"

namespace nurv {

std::optional<Json> findLiveEntityCacheRow(SqliteDatabase& tx, const std::string& entityType,
                                           const std::string& entityId) {
    SqlParams params;
    const std::string sql = "SELECT * FROM next_entity_cache WHERE " + liveEntityTypeTerm(entityType, params) +
                            " AND entity_id = ? LIMIT 1";
    params.push_back(entityId);
    return tx.queryOne(sql, params);
}

Json requireLiveEntityCacheRow(SqliteDatabase& tx, const std::string& entityType, const std::string& entityId) {
    std::optional<Json> row = findLiveEntityCacheRow(tx, entityType, entityId);
    if (!row) throw StateError("Запись " + entityType + "/" + entityId + " не найдена в локальной базе.");
    return *row;
}

void requireEntityAbsent(SqliteDatabase& tx, const std::string& entityType, const std::string& entityId) {
    const std::optional<Json> row =
        tx.queryOne("SELECT entity_id FROM next_entity_cache WHERE entity_type = ? AND entity_id = ? LIMIT 1",
                    {entityType, entityId});
    if (row) throw StateError(entityType + "/" + entityId + " already exists.");
}

}  // namespace nurv
