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
// A stored row as captured, its rowid after.
const std::string kStoredRowColumns =
    "SELECT entity_type, entity_id, payload_json, operation, revision, changed_at, parent_id, cached_at, rowid ";
const std::string kRowsOfType =
    kStoredRowColumns + "FROM next_entity_cache WHERE entity_type = ? ORDER BY entity_id ASC";
const std::string kRowOfId = kStoredRowColumns + "FROM next_entity_cache WHERE entity_type = ? AND entity_id = ?";
const std::string kRowAtRowid = kStoredRowColumns + "FROM next_entity_cache WHERE rowid = ?";
// The live rental items in order of their parent (idx_next_timeline_parent
// serves it without a sort), and those of one parent.
const std::string kItemsByParent = kStoredRowColumns +
                                   "FROM next_entity_cache WHERE entity_type = 'rental_items' AND operation <> "
                                   "'delete' ORDER BY parent_id, entity_id";
const std::string kItemsOfParent = kStoredRowColumns +
                                   "FROM next_entity_cache WHERE entity_type = 'rental_items' AND operation <> "
                                   "'delete' AND parent_id = ? ORDER BY entity_id";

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

// The row under the statement in its captured form: 8 values as stored,
// its rowid after.
Json capturedRowOf(const SqliteStatement& statement) {
    Json row = Json::array();
    row.get_ref<Json::array_t&>().reserve(9);
    for (int column = 0; column < 9; ++column) row.push_back(statement.columnValue(column));
    return row;
}

// Whether every column the rebuild reads is of the kind the store writes
// (texts, an integer revision), so that it can be read as it is.
bool isPlainStoredRow(const SqliteStatement& statement) {
    return statement.columnIsText(1) && statement.columnIsText(2) && statement.columnIsText(3) &&
           statement.columnIsInteger(4) && (statement.columnIsNull(5) || statement.columnIsText(5)) &&
           (statement.columnIsNull(6) || statement.columnIsText(6));
}

// A plain row (above) as the grouping keeps it, its id trimmed.
StoredSourceRow plainStoredRowOf(const SqliteStatement& statement, std::string_view id) {
    std::optional<std::string_view> changedAt;
    if (!statement.columnIsNull(5)) changedAt = statement.columnText(5);
    return StoredSourceRow(id, trimmedView(statement.columnText(6)), statement.columnInt64(4), changedAt,
                           statement.columnText(2));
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

StoreSourceReader::StoreSourceReader(const std::filesystem::path& storePath, const CancellationToken* token,
                                     bool joinRentalItems)
    : token_(token), joinRentalItems_(joinRentalItems) {
    SqliteOpenOptions options;
    options.readOnly = true;
    options.ownConnection = true;
    db_ = SqliteDatabase::open(storePath, options);
    db_->execute("BEGIN");
    inRead_ = true;
    sourceGeneration_ = storedSourceGeneration(*db_);
}

StoreSourceReader::~StoreSourceReader() {
    closeStatements();
    if (!inRead_) return;
    try {
        db_->execute("ROLLBACK");
    } catch (...) {
        // The connection closes with the reader: the read ends with it.
    }
}

void StoreSourceReader::closeStatements() {
    rows_.reset();
    itemCursor_.reset();
    itemsOfParent_.reset();
    rowAt_.reset();
}

void StoreSourceReader::finishRead() {
    closeStatements();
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
    for (auto& [id, keys] : rowsById) {
        if (keys.size() < 2) continue;  // a hash shared by another id
        // The newest of the entity's rows wins; a newest delete drops it.
        std::optional<Json> newest;
        for (auto& [spelling, storedId] : keys) {
            db_->forEachStatementRow(kRowOfId, {spelling, std::move(storedId)}, [&](const SqliteStatement& statement) {
                Json row = capturedRowOf(statement);
                if (!newest || compareCapturedRows(row, *newest) > 0) newest = std::move(row);
            });
        }
        ContestedEntity& entity = contested_[id];
        if (!newest) continue;
        entity.rowid = toIntLenient((*newest)[8], 0);
        entity.winner = groupedAlone(std::move(*newest));
    }
}

std::optional<StoredSourceRow> StoreSourceReader::groupedAlone(Json capturedRow) const {
    std::vector<Json> rows = {std::move(capturedRow)};
    SourceTypeGrouping grouping(sourceTypes()[typeIndex_].first);
    grouping.addCapturedRows(rows, nullptr);
    std::vector<StoredSourceRow> kept = grouping.takeRows(nullptr);
    if (kept.empty()) return std::nullopt;
    return std::move(kept.front());
}

StoreSourceReader::RowReading StoreSourceReader::readRow(const SqliteStatement& statement, ContestedEntities& contested,
                                                         bool decideContested) {
    RowReading reading;
    std::string scratch;
    const bool plain = isPlainStoredRow(statement);
    const std::string_view id = plain ? trimmedView(statement.columnText(1)) : trimmedIdOf(statement, 1, scratch);
    if (id.empty()) return reading;
    if (!contested.empty()) {
        if (const auto found = contested.find(std::string(id)); found != contested.end()) {
            if (!decideContested || found->second.handedOn || !found->second.winner) return reading;
            found->second.handedOn = true;
            reading.row = std::move(*found->second.winner);
            reading.rowid = found->second.rowid;
            reading.decided = true;
            return reading;
        }
    }
    reading.rowid = statement.columnInt64(8);
    if (!plain) {
        // A column of another kind than the store writes: read as the
        // grouping reads its captured form.
        reading.row = groupedAlone(capturedRowOf(statement));
        reading.decided = true;
        return reading;
    }
    const std::string_view operation = statement.columnText(3);
    if (operation != "upsert" && toLowerText(trimText(operation)) == "delete") return reading;
    reading.row = plainStoredRowOf(statement, id);
    return reading;
}

namespace {

// Whether a row read alone names its rental plainly by its parent, so that
// it comes with its rental from the items in order of their parent.
bool namesItsRentalByParent(const StoredSourceRow& row, const SqliteStatement& statement) {
    return !row.parentId().empty() && row.parentId().size() == statement.columnText(6).size();
}

}  // namespace

void StoreSourceReader::joinItemsOf(std::string_view rental, bool inOrder, StoredSourceBatch& batch) {
    // Items of no rental, or of a rental read apart, are passed by.
    const auto takeItem = [&](const SqliteStatement& statement) {
        RowReading item = readRow(statement, itemContested_, false);
        if (!item.row || item.decided || !namesItsRentalByParent(*item.row, statement)) return;
        batch.joinedItems.push_back(std::move(*item.row));
    };
    if (!inOrder) {
        // A rental whose id sorts apart from its key: its items asked for by
        // their parent.
        if (!itemsOfParent_) itemsOfParent_ = std::make_unique<SqliteStatement>(db_->handle(), kItemsOfParent);
        itemsOfParent_->bind({std::string(rental)});
        while (itemsOfParent_->step()) takeItem(*itemsOfParent_);
        itemsOfParent_->reset();
    } else {
        if (!itemCursor_) {
            itemCursor_ = std::make_unique<SqliteStatement>(db_->handle(), kItemsByParent);
            itemCursor_->bind({});
            itemCursorHasRow_ = itemCursor_->step();
        }
        while (itemCursorHasRow_) {
            const bool textParent = itemCursor_->columnIsText(6);
            const int order = textParent ? itemCursor_->columnText(6).compare(rental) : -1;
            if (order > 0) break;
            if (order == 0) takeItem(*itemCursor_);
            itemCursorHasRow_ = itemCursor_->step();
        }
    }
    batch.joinedEnds.push_back(batch.joinedItems.size());
}

StoredSourceRow StoreSourceReader::rowAt(std::int64_t rowid) {
    if (!rowAt_) rowAt_ = std::make_unique<SqliteStatement>(db_->handle(), kRowAtRowid);
    rowAt_->bind({rowid});
    StoredSourceRow row;
    if (rowAt_->step()) {
        if (isPlainStoredRow(*rowAt_)) {
            row = plainStoredRowOf(*rowAt_, trimmedView(rowAt_->columnText(1)));
        } else if (std::optional<StoredSourceRow> alone = groupedAlone(capturedRowOf(*rowAt_))) {
            row = std::move(*alone);
        }
    }
    rowAt_->reset();
    return row;
}

void StoreSourceReader::joinCashOf(StoredSourceBatch& batch, const RentalCashNotes& notes) {
    batch.joinedCash.clear();
    batch.joinedCashEnds.clear();
    batch.joinedCashEnds.reserve(batch.rows.size());
    for (const StoredSourceRow& rental : batch.rows) {
        for (const std::int64_t rowid : notes.rowidsOf(rental.entityId())) batch.joinedCash.push_back(rowAt(rowid));
        batch.joinedCashEnds.push_back(batch.joinedCash.size());
    }
    batch.cashJoined = true;
}

bool StoreSourceReader::next(StoredSourceBatch& batch) {
    batch.rows.clear();
    batch.rowids.clear();
    batch.joinedItems.clear();
    batch.joinedEnds.clear();
    batch.cashJoined = false;
    batch.joinedCash.clear();
    batch.joinedCashEnds.clear();
    batch.lastOfType = false;
    if (typeIndex_ == sourceTypes().size()) {
        finishRead();
        return false;
    }
    const auto& [canonical, spellings] = sourceTypes()[typeIndex_];
    batch.type = canonical;
    const bool items = joinRentalItems_ && canonical == "rental_items";
    const bool rentals = joinRentalItems_ && canonical == "rentals";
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
            RowReading reading = readRow(*rows_, contested_, true);
            if (!reading.row) continue;
            if (items && !reading.decided && namesItsRentalByParent(*reading.row, *rows_)) continue;
            if (rentals) {
                const bool inOrder = !reading.decided && reading.row->entityId().size() == rows_->columnText(1).size();
                joinItemsOf(reading.row->entityId(), inOrder, batch);
            }
            batch.rows.push_back(std::move(*reading.row));
            batch.rowids.push_back(reading.rowid);
            if (batch.rows.size() == kReadBatchRows) return true;
        }
        rows_.reset();
        ++spellingIndex_;
    }
    batch.lastOfType = true;
    // The items' contested ids stay for their join with the rentals.
    if (items) itemContested_ = std::move(contested_);
    contested_ = {};
    typeStarted_ = false;
    ++typeIndex_;
    return true;
}

StoreSourceSnapshot readStoreSourceRows(const std::filesystem::path& storePath, const CancellationToken* token) {
    StoredSourceSnapshot stored;
    StoreSourceReader reader(storePath, token, false);
    StoredSourceBatch batch;
    while (reader.next(batch)) addStoredSourceType(stored, batch.type, batch.rows);
    return {decodeStoredSourceSnapshot(std::move(stored), token), reader.sourceGeneration(), reader.sourceRowCount()};
}

}  // namespace nurv
