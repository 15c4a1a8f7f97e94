/*
 * Checks the ids of an operation's cash entries and writes the entries to the cache.
 * recordCashEntries repeats none of the checks, so requireUniqueCashOperationIds has to pass over
 * the whole list first; run afterwards, it would meet the operation's own rows.
 */
#include "rentals/operations/store/record_cash_entries.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/contract_readers.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/store/require_live_entity_cache_row.h"
#include "rentals/operations/store/upsert_projected_entity_row.h"

#include <set>

namespace nurv {

namespace {

std::string entryId(const Json& entry) {
    const auto found = entry.is_object() ? entry.find("id") : entry.end();
    // An entry that is no object or has no id gives empty text, which then fails the UUID test.
    return entry.is_object() && found != entry.end() ? jsonTextForm(*found) : std::string();
}

}  // namespace

void requireUniqueCashOperationIds(SqliteDatabase& tx, const Json& cashEntries) {
    std::set<std::string> seen;
    for (const Json& entry : cashEntries) {
        // Trimming and lower-casing come first, so two spellings of one id that differ only in
        // case count as a repeat.
        const std::string id = toLowerText(trimText(entryId(entry)));
        if (!isLowercaseUuidText(id)) throw StateError("cash operation must have a valid server UUID.");
        if (!seen.insert(id).second) throw StateError("The same cash operation id was used twice.");
        requireEntityAbsent(tx, "cash_operations", id);
    }
}

void recordCashEntries(EntityCacheStore& cache, SqliteDatabase& tx, const Json& cashEntries, const std::string& pointId,
                       const std::string& occurredAt) {
    for (const Json& entry : cashEntries) {
        upsertProjectedEntityRow(cache, tx, entryId(entry), "cash_operations", occurredAt, entry, pointId, 1);
    }
}

}  // namespace nurv
