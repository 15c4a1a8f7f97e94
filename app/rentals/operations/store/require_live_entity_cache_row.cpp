/*
 * Answers whether a row exists in next_entity_cache and turns the wrong answer into a StateError
 * with Russian text for staff. The two directions see different rows: the live lookup narrows the
 * type through liveEntityTypeTerm, while the absence check matches the plain type and id whatever
 * the row's operation. Both run on the caller's database handle, so they see what its open
 * transaction has already written.
 */
#include "rentals/operations/store/require_live_entity_cache_row.h"

#include "cache/store/operation_labels.h"
#include "core/base/errors.h"
#include "rentals/operations/store/entity_type_term.h"

namespace nurv {

std::optional<Json> findLiveEntityCacheRow(SqliteDatabase& tx, const std::string& entityType,
                                           const std::string& entityId) {
    SqlParams params;
    // liveEntityTypeTerm may add its own parameters while the SQL is being built, so the entity id
    // is pushed only afterwards, to match the last placeholder.
    const std::string sql = "SELECT * FROM next_entity_cache WHERE " + liveEntityTypeTerm(entityType, params) +
                            " AND entity_id = ? LIMIT 1";
    params.push_back(entityId);
    return tx.queryOne(sql, params);
}

namespace {

// The record's name for staff, never its type.
std::string recordNamed(const std::string& entityType) {
    // With no label the result is empty, and the sentence around it still reads correctly.
    const std::optional<std::string> label = recordTypeLabel(entityType);
    return label ? " «" + *label + "»" : std::string();
}

}  // namespace

std::string missingEntityText(const std::string& entityType) {
    return "В локальной базе нет записи" + recordNamed(entityType) + ". Обновите данные и повторите.";
}

std::string presentEntityText(const std::string& entityType) {
    return "Запись" + recordNamed(entityType) + " с таким номером уже есть в локальной базе.";
}

Json requireLiveEntityCacheRow(SqliteDatabase& tx, const std::string& entityType, const std::string& entityId) {
    std::optional<Json> row = findLiveEntityCacheRow(tx, entityType, entityId);
    if (!row) throw StateError(missingEntityText(entityType));
    return *row;
}

void requireEntityAbsent(SqliteDatabase& tx, const std::string& entityType, const std::string& entityId) {
    const std::optional<Json> row =
        tx.queryOne("SELECT entity_id FROM next_entity_cache WHERE entity_type = ? AND entity_id = ? LIMIT 1",
                    {entityType, entityId});
    if (row) throw StateError(presentEntityText(entityType));
}

}  // namespace nurv
