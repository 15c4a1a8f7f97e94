#include "analytics/projection/store_source_rows.h"

#include "core/database/analytics_projection_state.h"
#include "core/sqlite/sqlite_database.h"
#include "core/sqlite/sqlite_statement.h"
#include "core/words/entity_types.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

namespace {

// Every stored spelling of the source types, in the order the rebuild
// takes them: the small types first, the clients after the repairs (whose
// clients the repair rule keeps), the rentals with their items and cash rows
// last, so that the big types are not held while another is decoded. The
// spellings of one type are in byte order, as a capture orders them.
constexpr std::array<const char*, 15> kSourceTypeSpellings = {
    "employees", "cash/shifts",     "cash_shifts",     "bikes",           "rental_points",
    "parts",     "services",        "repairs",         "repair_services", "repair_parts",
    "clients",   "cash/operations", "cash_operations", "rental_items",    "rentals",
};

// The stored rows held at once before the grouping keeps each entity's
// newest.
constexpr std::size_t kReadBatchRows = 8192;

// The canonical types in the order of their first spelling above, each with
// its spellings in that order.
std::vector<std::pair<std::string, std::vector<std::string>>> spellingsByCanonicalType() {
    std::vector<std::pair<std::string, std::vector<std::string>>> types;
    for (const char* spelling : kSourceTypeSpellings) {
        const std::string canonical = canonicalEntityType(spelling);
        auto known = types.begin();
        while (known != types.end() && known->first != canonical) ++known;
        if (known == types.end()) known = types.emplace(types.end(), canonical, std::vector<std::string>());
        known->second.emplace_back(spelling);
    }
    return types;
}

}  // namespace

std::int64_t storedSourceGeneration(SqliteDatabase& db) {
    const std::optional<AnalyticsProjectionState> state = readAnalyticsProjectionState(db);
    if (!state) return 0;
    const auto found = state->find("source_generation");
    return found == state->end() || !found->is_number_integer() ? 0 : found->get<std::int64_t>();
}

const std::vector<std::string>& analyticsSourceTypeOrder() {
    static const std::vector<std::string> order = [] {
        std::vector<std::string> types;
        for (const auto& [canonical, spellings] : spellingsByCanonicalType()) types.push_back(canonical);
        return types;
    }();
    return order;
}

StoreSourceCounts readStoreSourceTypes(SqliteDatabase& db, const StoredSourceTypeSink& sink,
                                       const CancellationToken* token) {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> types = spellingsByCanonicalType();
    return db.transaction(
        [&] {
            StoreSourceCounts read;
            read.sourceGeneration = storedSourceGeneration(db);
            std::vector<Json> batch;
            batch.reserve(kReadBatchRows);
            for (const auto& [canonical, spellings] : types) {
                SourceTypeGrouping grouping(canonical);
                for (const std::string& spelling : spellings) {
                    db.forEachStatementRow(
                        "SELECT entity_type, entity_id, payload_json, operation, revision, changed_at, parent_id, "
                        "cached_at FROM next_entity_cache WHERE entity_type = ? ORDER BY entity_id ASC",
                        {spelling}, [&](const SqliteStatement& statement) {
                            Json row = Json::array();
                            row.get_ref<Json::array_t&>().reserve(8);
                            for (int column = 0; column < 8; ++column) row.push_back(statement.columnValue(column));
                            batch.push_back(std::move(row));
                            ++read.sourceRowCount;
                            if (batch.size() == kReadBatchRows) grouping.addCapturedRows(batch, token);
                        });
                }
                grouping.addCapturedRows(batch, token);
                std::vector<StoredSourceRow> rows = grouping.takeRows(token);
                sink(canonical, rows);
            }
            return read;
        },
        TransactionMode::deferred);
}

StoreSourceCounts readStoreSourceTypes(const std::filesystem::path& storePath, const StoredSourceTypeSink& sink,
                                       const CancellationToken* token) {
    SqliteOpenOptions options;
    options.readOnly = true;
    options.ownConnection = true;
    const std::shared_ptr<SqliteDatabase> db = SqliteDatabase::open(storePath, options);
    return readStoreSourceTypes(*db, sink, token);
}

StoreSourceSnapshot readStoreSourceRows(const std::filesystem::path& storePath, const CancellationToken* token) {
    StoredSourceSnapshot stored;
    const StoreSourceCounts read = readStoreSourceTypes(
        storePath,
        [&stored](const std::string& type, std::vector<StoredSourceRow>& rows) {
            addStoredSourceType(stored, type, rows);
        },
        token);
    return {decodeStoredSourceSnapshot(std::move(stored), token), read.sourceGeneration, read.sourceRowCount};
}

}  // namespace nurv
