#include "analytics/projection/store_source_rows.h"

#include "core/base/text.h"
#include "core/database/analytics_projection_state.h"
#include "core/json/lenient_values.h"
#include "core/sqlite/sqlite_database.h"
#include "core/sqlite/sqlite_statement.h"
#include "core/words/entity_types.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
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

// The live rows handed on at once.
constexpr std::size_t kReadBatchRows = 8192;

// The ids of one stored spelling, read from the primary key alone.
constexpr const char* kIdsOfType = "SELECT entity_id FROM next_entity_cache WHERE entity_type = ? ORDER BY entity_id";
// The rows of one stored spelling as captured (their rowid after).
constexpr const char* kRowsOfType =
    "SELECT entity_type, entity_id, payload_json, operation, revision, changed_at, parent_id, cached_at, rowid "
    "FROM next_entity_cache WHERE entity_type = ? ORDER BY entity_id ASC";
constexpr const char* kRowOfId =
    "SELECT entity_type, entity_id, payload_json, operation, revision, changed_at, parent_id, cached_at "
    "FROM next_entity_cache WHERE entity_type = ? AND entity_id = ?";

// The canonical types in the order of their first spelling above, each with
// its spellings in that order.
using SpellingsByType = std::vector<std::pair<std::string, std::vector<std::string>>>;

SpellingsByType spellingsByCanonicalType() {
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

const SpellingsByType& sourceTypes() {
    static const SpellingsByType types = spellingsByCanonicalType();
    return types;
}

// The trimmed id in a column, read as the grouping reads its captured form.
std::string_view trimmedIdOf(const SqliteStatement& statement, int column, std::string& scratch) {
    if (statement.columnIsText(column)) return trimmedView(statement.columnText(column));
    scratch = statement.columnIsNull(column) ? std::string() : jsonTextForm(statement.columnValue(column));
    return trimmedView(scratch);
}

// The row under the statement in its captured form: 8 values as stored.
Json capturedRowOf(const SqliteStatement& statement) {
    Json row = Json::array();
    row.get_ref<Json::array_t&>().reserve(8);
    for (int column = 0; column < 8; ++column) row.push_back(statement.columnValue(column));
    return row;
}

// Whether every column the rebuild reads is of the kind the store writes
// (texts, an integer revision), so that it can be read as it is.
bool isPlainStoredRow(const SqliteStatement& statement) {
    return statement.columnIsText(1) && statement.columnIsText(2) && statement.columnIsText(3) &&
           statement.columnIsInteger(4) && (statement.columnIsNull(5) || statement.columnIsText(5)) &&
           (statement.columnIsNull(6) || statement.columnIsText(6));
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
        for (const auto& [canonical, spellings] : sourceTypes()) types.push_back(canonical);
        return types;
    }();
    return order;
}

StoreSourceReader::StoreSourceReader(const std::filesystem::path& storePath, const CancellationToken* token)
    : token_(token) {
    SqliteOpenOptions options;
    options.readOnly = true;
    options.ownConnection = true;
    db_ = SqliteDatabase::open(storePath, options);
    db_->execute("BEGIN");
    inRead_ = true;
    sourceGeneration_ = storedSourceGeneration(*db_);
}

StoreSourceReader::~StoreSourceReader() {
    rows_.reset();
    if (!inRead_) return;
    try {
        db_->execute("ROLLBACK");
    } catch (...) {
        // The connection closes with the reader: the read ends with it.
    }
}

void StoreSourceReader::finishRead() {
    rows_.reset();
    if (!inRead_) return;
    inRead_ = false;
    db_->execute("COMMIT");
}

void StoreSourceReader::findContestedEntities() {
    contested_.clear();
    const std::vector<std::string>& spellings = sourceTypes()[typeIndex_].second;
    // The trimmed ids' hashes first: an id whose hash comes once is its
    // entity's only row.
    std::vector<std::uint64_t> hashes;
    std::string scratch;
    for (const std::string& spelling : spellings) {
        db_->forEachStatementRow(kIdsOfType, {spelling}, [&](const SqliteStatement& statement) {
            const std::string_view id = trimmedIdOf(statement, 0, scratch);
            if (!id.empty()) hashes.push_back(std::hash<std::string_view>()(id));
        });
    }
    std::sort(hashes.begin(), hashes.end());
    std::vector<std::uint64_t> shared;
    for (std::size_t i = 1; i < hashes.size(); ++i) {
        if (hashes[i] == hashes[i - 1] && (shared.empty() || shared.back() != hashes[i])) shared.push_back(hashes[i]);
    }
    hashes = {};
    if (shared.empty()) return;
    // The rows of those ids, by trimmed id, in the read's order.
    std::map<std::string, std::vector<std::pair<std::string, Json>>> rowsById;
    for (const std::string& spelling : spellings) {
        db_->forEachStatementRow(kIdsOfType, {spelling}, [&](const SqliteStatement& statement) {
            const std::string_view id = trimmedIdOf(statement, 0, scratch);
            if (id.empty() || !std::binary_search(shared.begin(), shared.end(), std::hash<std::string_view>()(id)))
                return;
            rowsById[std::string(id)].emplace_back(spelling, statement.columnValue(0));
        });
    }
    std::vector<Json> contestedRows;
    for (auto& [id, keys] : rowsById) {
        if (keys.size() < 2) continue;  // a hash shared by another id
        contested_[id];
        for (auto& [spelling, storedId] : keys) {
            db_->forEachStatementRow(kRowOfId, {spelling, std::move(storedId)}, [&](const SqliteStatement& statement) {
                contestedRows.push_back(capturedRowOf(statement));
            });
        }
    }
    SourceTypeGrouping grouping(sourceTypes()[typeIndex_].first);
    grouping.addCapturedRows(contestedRows, token_);
    for (StoredSourceRow& winner : grouping.takeRows(token_)) {
        contested_[std::string(winner.entityId())].winner = std::move(winner);
    }
}

void StoreSourceReader::takeRow(const SqliteStatement& statement, const std::string& canonical,
                                std::vector<StoredSourceRow>& rows) {
    if (!isPlainStoredRow(statement)) {
        // A column of another kind than the store writes: grouped alone, as
        // the grouping reads its captured form.
        std::vector<Json> row = {capturedRowOf(statement)};
        std::string scratch;
        const std::string id(trimmedIdOf(statement, 1, scratch));
        if (const auto found = contested_.find(id); found != contested_.end()) {
            if (!found->second.handedOn && found->second.winner) rows.push_back(std::move(*found->second.winner));
            found->second.handedOn = true;
            return;
        }
        SourceTypeGrouping grouping(canonical);
        grouping.addCapturedRows(row, nullptr);
        for (StoredSourceRow& kept : grouping.takeRows(nullptr)) rows.push_back(std::move(kept));
        return;
    }
    const std::string_view id = trimmedView(statement.columnText(1));
    if (id.empty()) return;
    if (!contested_.empty()) {
        if (const auto found = contested_.find(std::string(id)); found != contested_.end()) {
            if (!found->second.handedOn && found->second.winner) rows.push_back(std::move(*found->second.winner));
            found->second.handedOn = true;
            return;
        }
    }
    const std::string_view operation = statement.columnText(3);
    if (operation != "upsert" && toLowerText(trimText(operation)) == "delete") return;
    std::optional<std::string_view> changedAt;
    if (!statement.columnIsNull(5)) changedAt = statement.columnText(5);
    rows.emplace_back(id, trimmedView(statement.columnText(6)), statement.columnInt64(4), changedAt,
                      statement.columnText(2));
}

bool StoreSourceReader::next(StoredSourceBatch& batch) {
    batch.rows.clear();
    batch.lastOfType = false;
    if (typeIndex_ == sourceTypes().size()) {
        finishRead();
        return false;
    }
    const auto& [canonical, spellings] = sourceTypes()[typeIndex_];
    batch.type = canonical;
    if (!typeStarted_) {
        findContestedEntities();
        typeStarted_ = true;
        spellingIndex_ = 0;
    }
    batch.rows.reserve(kReadBatchRows);
    while (spellingIndex_ < spellings.size()) {
        if (!rows_) {
            rows_ = std::make_unique<SqliteStatement>(db_->handle(), kRowsOfType);
            rows_->bind({spellings[spellingIndex_]});
        }
        while (rows_->step()) {
            contributionCancellationCheckpoint(token_, static_cast<std::size_t>(sourceRowCount_));
            ++sourceRowCount_;
            takeRow(*rows_, canonical, batch.rows);
            if (batch.rows.size() == kReadBatchRows) return true;
        }
        rows_.reset();
        ++spellingIndex_;
    }
    batch.lastOfType = true;
    contested_ = {};
    typeStarted_ = false;
    ++typeIndex_;
    return true;
}

StoreSourceSnapshot readStoreSourceRows(const std::filesystem::path& storePath, const CancellationToken* token) {
    StoredSourceSnapshot stored;
    StoreSourceReader reader(storePath, token);
    StoredSourceBatch batch;
    while (reader.next(batch)) addStoredSourceType(stored, batch.type, batch.rows);
    return {decodeStoredSourceSnapshot(std::move(stored), token), reader.sourceGeneration(), reader.sourceRowCount()};
}

}  // namespace nurv
