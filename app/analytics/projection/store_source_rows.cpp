#include "analytics/projection/store_source_rows.h"

#include "core/database/analytics_projection_state.h"
#include "core/sqlite/sqlite_database.h"
#include "core/sqlite/sqlite_statement.h"
#include "core/words/entity_types.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace nurv {

namespace {

// Every stored spelling of the source types.
constexpr std::array<const char*, 15> kSourceTypeSpellings = {
    "bikes",   "cash/operations", "cash/shifts",     "cash_operations", "cash_shifts",
    "clients", "employees",       "parts",           "rental_items",    "rental_points",
    "rentals", "repair_parts",    "repair_services", "repairs",         "services",
};

// The stored rows a type holds at once before it decodes them: every type
// holds a batch while the types are read side by side.
constexpr std::size_t kReadBatchRows = 4096;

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

namespace {

StoreTypeRead readOneType(const std::filesystem::path& storePath, const std::string& canonical,
                          const std::vector<std::string>& spellings, const CancellationToken* token) {
    SqliteOpenOptions options;
    options.readOnly = true;
    options.ownConnection = true;
    const std::shared_ptr<SqliteDatabase> db = SqliteDatabase::open(storePath, options);
    return db->transaction(
        [&] {
            StoreTypeRead read;
            read.sourceGeneration = storedSourceGeneration(*db);
            // The types are read side by side: each decodes its own rows.
            SourceTypeGrouping grouping(canonical, false);
            std::vector<Json> batch;
            batch.reserve(kReadBatchRows);
            for (const std::string& spelling : spellings) {
                db->forEachStatementRow(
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
            grouping.moveInto(read.rows, token);
            return read;
        },
        TransactionMode::deferred);
}

}  // namespace

StoreSourceSnapshot readStoreSourceRows(const std::filesystem::path& storePath, const CancellationToken* token) {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> types = spellingsByCanonicalType();
    std::vector<StoreTypeRead> reads(types.size());
    std::vector<std::exception_ptr> failures(types.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < types.size(); i = next++) {
            try {
                reads[i] = readOneType(storePath, types[i].first, types[i].second, token);
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    };
    constexpr std::size_t kMaxThreads = 8;
    const std::size_t threads =
        std::min<std::size_t>({kMaxThreads, types.size(), std::max(1u, std::thread::hardware_concurrency())});
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
    return combineStoreTypeReads(std::move(reads));
}

StoreSourceSnapshot combineStoreTypeReads(std::vector<StoreTypeRead> reads) {
    StoreSourceSnapshot snapshot;
    if (!reads.empty()) snapshot.sourceGeneration = reads.front().sourceGeneration;
    for (StoreTypeRead& read : reads) {
        // A write between two types' reads: the rows are no one snapshot,
        // and a generation that no state holds has the result thrown away.
        if (read.sourceGeneration != snapshot.sourceGeneration) snapshot.sourceGeneration = -1;
        snapshot.sourceRowCount += read.sourceRowCount;
        for (auto& [type, rows] : read.rows.rowsByType) snapshot.rows.rowsByType[type] = std::move(rows);
        for (std::optional<AnalyticsSourceRow>& operation : read.rows.cashOperations)
            snapshot.rows.cashOperations.push_back(std::move(operation));
    }
    return snapshot;
}

}  // namespace nurv
