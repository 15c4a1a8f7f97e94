/*
 * Reads entity rows from next_entity_cache for the analytics projection and replaces the
 * contribution rows derived from them with as few writes as possible. On the read side, the newest
 * row of an entity generally decides, so a newer delete hides older rows; rental items and the
 * rentals of a booking are filtered row by row instead. On the write side, the replace functions
 * share one routine that compares stored and new contributions and records dates and signed fact
 * sums in an AffectedBusinessDates. applyAnalyticsDailyDeltas then carries those sums into
 * next_analytics_daily, so it must run after the contribution writes and once per collected
 * change.
 */
#include "analytics/projection/analytics_source_reads.h"

#include "cache/records/cash_row_tests.h"
#include "cache/store/entity_cache_store.h"
#include "cache/store/entity_row_projection.h"
#include "core/base/text.h"
#include "core/database/analytics_fact_keys.h"
#include "core/json/lenient_values.h"
#include "core/sqlite/sqlite_database.h"
#include "core/words/cash_payload_words.h"
#include "core/words/entity_types.h"

#include <algorithm>
#include <set>
#include <unordered_set>

namespace nurv {

namespace {

// Ranks the rows of a single entity, newest change first, with the later columns breaking ties. It
// has no entity_id term because its reader already fixes the id; the reads over many ids spell out
// the order and append entity_id.
constexpr const char* kSourceRowOrder = "changed_at DESC, revision DESC, cached_at DESC, entity_type DESC";
// The start of a read of source rows: the columns a source row is made of
// (what parseAnalyticsSourceRow reads, and the operation), in the order
// sourceRowOfStatement reads them, not the row's every column.
const std::string kSourceRowSelect =
    "SELECT entity_id, operation, payload_json, revision, changed_at, parent_id FROM next_entity_cache WHERE ";
// Bounds the ids bound in one statement, since SQLite limits the parameters of a statement. With
// 1700 ids the cash read runs three times, over 800, 800 and 100 ids.
constexpr std::size_t kRentalCashIdChunk = 800;

// A missing key and a row that is no object both give the shared null value, so callers need only
// one null test. Otherwise the reference points into `row` and must not outlive it.
const Json& sourceReadField(const Json& row, const char* key) {
    static const Json absent;
    if (!row.is_object()) return absent;
    const auto found = row.find(key);
    return found == row.end() ? absent : *found;
}

std::string sourceReadTrimmed(const Json& row, const char* key) {
    return trimText(jsonTextForm(sourceReadField(row, key)));
}

// The parent of a row that the linked rows point at: its parent id, else the
// payload's own link field.
std::string linkedParentOf(const AnalyticsSourceRow& row, const char* payloadKey) {
    // The column wins even when the payload names another parent; the payload link counts only
    // when the column was blank.
    if (!row.parentId.empty()) return row.parentId;
    return sourceReadTrimmed(row.payload, payloadKey);
}

// The insert of one contribution row with every column; facts a
// contribution lacks are written as 0, what the column default gives.
const std::string& contributionInsertSql() {
    // Built once from analyticsDailyFactKeys, so the column list and the placeholders grow
    // together. The values bound in replaceStoredContributions must follow this same order: six
    // identifying columns, the facts, then version and time.
    static const std::string sql = [] {
        std::string columns = "source_type, source_id, fact_key, business_date, point_id, client_key";
        std::string marks = "?, ?, ?, ?, ?, ?";
        for (std::string_view key : analyticsDailyFactKeys) {
            columns += ", " + std::string(key);
            marks += ", ?";
        }
        columns += ", projection_version, updated_at";
        marks += ", ?, ?";
        return "INSERT OR REPLACE INTO next_analytics_contributions (" + columns + ") VALUES (" + marks + ")";
    }();
    return sql;
}

// Slot k holds the fact named by analyticsDailyFactKeys[k], the same position used by the insert,
// the stored read and the daily upsert. The array has 29 slots, so the key list must not grow
// beyond that without widening AnalyticsFactRow.
AnalyticsFactRow contributionFactRow(const AnalyticsContribution& contribution) {
    AnalyticsFactRow row{};
    for (std::size_t k = 0; k < analyticsDailyFactKeys.size(); ++k) {
        row[k] = contribution.facts.value(k);
    }
    return row;
}

// A stored row as it was before the replacement. `matched` is set once a new contribution has the
// same key; rows still unmatched at the end are deleted.
struct StoredContribution {
    std::string businessDate;
    std::string pointId;
    std::optional<std::string> clientKey;
    AnalyticsFactRow facts{};
    std::int64_t version = 0;
    bool matched = false;
};

using ContributionKey = std::pair<std::string, std::string>;  // source id, fact key

// Loads the rows under `condition` into a map ordered by source id and fact key. The source type
// is not part of the key, so the condition must restrict the read to one type.
std::map<ContributionKey, StoredContribution> readStoredContributions(SqliteDatabase& db, const std::string& condition,
                                                                      const SqlParams& params) {
    static const std::string columns = [] {
        std::string list = "source_id, fact_key, business_date, point_id, client_key, projection_version";
        for (std::string_view key : analyticsDailyFactKeys) list += ", " + std::string(key);
        return list;
    }();
    std::map<ContributionKey, StoredContribution> stored;
    const std::string sql = "SELECT " + columns + " FROM next_analytics_contributions WHERE " + condition;
    // The number of parameters picks the path: a whole type binds only its name and is streamed by
    // column index, while a condition that also binds source ids goes through query. An empty
    // source set binds one parameter too and so takes the streaming path.
    if (params.size() > 1) {
        // One source's few rows, through the connection's prepared statements.
        for (const Json& row : db.query(sql, params)) {
            // The row's members come in the order of the column list.
            auto column = row.begin();
            std::string sourceId = jsonTextForm(*column++);
            std::string factKey = jsonTextForm(*column++);
            StoredContribution entry;
            entry.businessDate = jsonTextForm(*column++);
            entry.pointId = jsonTextForm(*column++);
            // A null client key stays distinct from an empty text, which sameStoredContribution
            // relies on. The iterator moves on separately, after the test, so that the version is
            // read from the right member in both cases.
            if (!column->is_null()) entry.clientKey = jsonTextForm(*column);
            ++column;
            entry.version = toIntLenient(*column++);
            for (std::int64_t& fact : entry.facts) fact = toIntLenient(*column++);
            stored.emplace(ContributionKey{std::move(sourceId), std::move(factKey)}, std::move(entry));
        }
        return stored;
    }
    db.forEachStatementRow(sql, params, [&](const SqliteStatement& statement) {
        StoredContribution row;
        row.businessDate = std::string(statement.columnText(2));
        row.pointId = std::string(statement.columnText(3));
        if (!statement.columnIsNull(4)) row.clientKey = std::string(statement.columnText(4));
        row.version = statement.columnInt64(5);
        // Six columns stand before the facts, so fact k is read from column 6 + k; for example,
        // fact 2 comes from column 8. Adding a column to the front of the list means moving this
        // offset and the iterator steps of the other path.
        for (std::size_t k = 0; k < analyticsDailyFactKeys.size(); ++k) {
            row.facts[k] = statement.columnInt64(static_cast<int>(6 + k));
        }
        stored.emplace(ContributionKey{std::string(statement.columnText(0)), std::string(statement.columnText(1))},
                       std::move(row));
    });
    return stored;
}

bool sameStoredContribution(const StoredContribution& stored, const AnalyticsContribution& contribution,
                            const AnalyticsFactRow& facts) {
    // An empty client key in a contribution counts as null here, so it equals a stored null but
    // not a stored empty text. The version is compared as well: raising
    // kAnalyticsProjectionVersion makes every older row differ and be written again, even with
    // unchanged facts.
    const std::optional<std::string> clientKey =
        contribution.clientKey.empty() ? std::nullopt : std::optional<std::string>(contribution.clientKey);
    return stored.version == kAnalyticsProjectionVersion && stored.businessDate == contribution.businessDate &&
           stored.pointId == contribution.pointId && stored.clientKey == clientKey && stored.facts == facts;
}

// The replacement of the stored rows under `condition` (all of one source
// type, or of one source) by `contributions`, writing only the differences.
void replaceStoredContributions(SqliteDatabase& db, AffectedBusinessDates& dates,
                                const std::vector<AnalyticsContribution>& contributions, const std::string& sourceType,
                                const std::string& condition, const SqlParams& params, const Clock& clock) {
    // Taken before the first write, because the old dates, points and facts are needed later to
    // subtract what each replaced or deleted row had contributed.
    std::map<ContributionKey, StoredContribution> stored = readStoredContributions(db, condition, params);
    std::map<ContributionKey, std::pair<std::string, std::string>> written;  // key to the date and point written
    std::map<ContributionKey, AnalyticsFactRow> writtenFacts;
    const std::string writeTime = clock.now().toUtc().toIso8601();
    const std::string& sql = contributionInsertSql();
    SqlParams values;
    for (const AnalyticsContribution& contribution : contributions) {
        const ContributionKey key{contribution.sourceId, contribution.factKey};
        const AnalyticsFactRow facts = contributionFactRow(contribution);
        // Added before the comparison, so a contribution that turns out unchanged still lists its
        // date, though it adds no daily delta.
        dates.add(contribution.businessDate);
        // What was written in this call is looked up before the stored rows, since the old facts
        // may be subtracted only once. With 5 stored and then 7 and 5 given under one key, the
        // first step records -5 and +7, the second -7 and +5, and the sum is 0 again.
        const auto before = written.find(key);
        if (before != written.end()) {
            // A repeated key replaces what this call wrote under it.
            dates.addFacts(before->second.first, before->second.second, writtenFacts[key], -1);
        } else {
            const auto old = stored.find(key);
            if (old != stored.end()) {
                // Set before the equality test: an unchanged row skips the write, but must still
                // be kept from the delete loop below.
                old->second.matched = true;
                if (sameStoredContribution(old->second, contribution, facts)) continue;
                // The old date may differ from the new one. A row with a fact of 300 that moves
                // from point A to point B gives A a delta of -300 and B one of +300, so both daily
                // rows are corrected.
                dates.add(old->second.businessDate);
                dates.addFacts(old->second.businessDate, old->second.pointId, old->second.facts, -1);
            }
        }
        const Json row = contributionRowValues(contribution, writeTime);
        // The buffer is reused between rows, so it is emptied first. The facts are taken from the
        // array, not from the named row, which keeps them in the key order of the insert.
        values.clear();
        for (const char* column : {"source_type", "source_id", "fact_key", "business_date", "point_id", "client_key"}) {
            values.push_back(row[column]);
        }
        for (std::int64_t fact : facts) values.push_back(fact);
        values.push_back(row["projection_version"]);
        values.push_back(row["updated_at"]);
        db.execute(sql, values);
        dates.addFacts(contribution.businessDate, contribution.pointId, facts, 1);
        // Remembers the last write under this key, so that a later repeat takes back these facts
        // rather than the stored ones.
        written[key] = {contribution.businessDate, contribution.pointId};
        writtenFacts[key] = facts;
    }
    // What no contribution matched no longer exists at the source. An empty contribution list
    // therefore deletes every row the condition selected and subtracts its facts.
    for (const auto& [key, old] : stored) {
        if (old.matched) continue;
        db.execute("DELETE FROM next_analytics_contributions WHERE source_type = ? AND source_id = ? AND fact_key = ?",
                   {sourceType, key.first, key.second});
        dates.add(old.businessDate);
        dates.addFacts(old.businessDate, old.pointId, old.facts, -1);
    }
}

}  // namespace

void AffectedBusinessDates::addFacts(const std::string& date, const std::string& point, const AnalyticsFactRow& facts,
                                     int sign) {
    // A pair seen for the first time starts with all facts at 0. The entry remains even when its
    // sums cancel out, for example 500 taken and 500 added, so the pair is still visited when the
    // daily rows are updated.
    AnalyticsFactRow& delta = deltas_[{date, point}];
    for (std::size_t k = 0; k < facts.size(); ++k) delta[k] += sign * facts[k];
}

// Adds deltas instead of recomputing sums, so applying the same object twice would count the
// change twice. The contributions must already be in their new state, because their presence
// decides between delete and upsert.
void applyAnalyticsDailyDeltas(SqliteDatabase& db, const AffectedBusinessDates& dates, const Clock& clock) {
    static const std::string upsert = [] {
        std::string columns = "business_date, point_id";
        std::string marks = "?, ?";
        std::string updates;
        for (std::string_view key : analyticsDailyFactKeys) {
            const std::string name(key);
            columns += ", " + name;
            marks += ", ?";
            // The bare name is the value already in the table and excluded.name is the delta: 500
            // stored with a delta of -200 becomes 300. A pair without a daily row is inserted with
            // the delta itself as its first sum.
            updates += name + " = " + name + " + excluded." + name + ", ";
        }
        return "INSERT INTO next_analytics_daily (" + columns + ", updated_at) VALUES (" + marks +
               ", ?) ON CONFLICT (business_date, point_id) DO UPDATE SET " + updates +
               "updated_at = excluded.updated_at";
    }();
    const std::string updatedAt = clock.now().toUtc().toIso8601();
    SqlParams values;
    for (const auto& [pair, delta] : dates.dailyDeltas()) {
        // Contributions without a business date may collect facts under an empty date; these get
        // no daily row.
        if (pair.first.empty()) continue;
        // Asks for a remaining contribution rather than testing the sums for 0, since
        // contributions whose facts add up to 0 still keep their daily row.
        const bool hasContributions =
            db.queryOne("SELECT 1 FROM next_analytics_contributions WHERE business_date = ? AND point_id = ? LIMIT 1",
                        {pair.first, pair.second})
                .has_value();
        if (!hasContributions) {
            db.execute("DELETE FROM next_analytics_daily WHERE business_date = ? AND point_id = ?",
                       {pair.first, pair.second});
            continue;
        }
        values.clear();
        values.push_back(pair.first);
        values.push_back(pair.second);
        for (std::int64_t fact : delta) values.push_back(fact);
        values.push_back(updatedAt);
        db.execute(upsert, values);
    }
}

void AffectedBusinessDates::add(const std::string& date) {
    if (date.empty()) return;
    // The set detects repeats and the vector keeps the order of first arrival; both must change
    // together.
    if (known_.insert(date).second) dates_.push_back(date);
}

std::optional<AnalyticsSourceRow> parseAnalyticsSourceRow(const Json& row) {
    try {
        const Json& stored = sourceReadField(row, "payload_json");
        // A null payload is read as an empty object and so still gives a source row, while text
        // that does not parse, or parses to an array or a scalar, gives none.
        std::optional<Json> payload = tryParseJson(stored.is_null() ? std::string("{}") : jsonTextForm(stored));
        if (!payload || !payload->is_object()) return std::nullopt;
        AnalyticsSourceRow source;
        source.entityId = sourceReadTrimmed(row, "entity_id");
        if (source.entityId.empty()) return std::nullopt;
        source.payload = std::move(*payload);
        source.revision = toIntLenient(sourceReadField(row, "revision"), 1);
        const Json& changed = sourceReadField(row, "changed_at");
        if (!changed.is_null()) source.changedAt = jsonTextForm(changed);
        // Only null falls through to parent_id; a blank analytics_parent_id is still used and
        // leaves the parent empty. Rows read with kSourceRowSelect carry no such column and so
        // take parent_id.
        const Json& analyticsParent = sourceReadField(row, "analytics_parent_id");
        source.parentId =
            trimText(jsonTextForm(analyticsParent.is_null() ? sourceReadField(row, "parent_id") : analyticsParent));
        return source;
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<AnalyticsSourceRow> loadCurrentSourceRows(SqliteDatabase& db, std::string_view entityType,
                                                      const std::string& idCondition) {
    // One placeholder is made for each stored form of the type. `idCondition` is placed in the
    // statement as text with nothing bound for it, so it must be a complete SELECT without
    // placeholders.
    const std::vector<std::string> family = entityTypeAliases(entityType);
    SqlParams params(family.begin(), family.end());
    std::vector<AnalyticsSourceRow> kept;
    std::unordered_set<std::string> seen;
    // The columns a source row is made of, read by index: a whole type's
    // rows build no row object each.
    db.forEachStatementRow(
        kSourceRowSelect + entityTypeInClause(family.size()) +
            (idCondition.empty() ? std::string() : " AND entity_id IN (" + idCondition + ")") +
            " ORDER BY changed_at DESC, revision DESC, cached_at DESC, entity_type DESC, entity_id DESC",
        params, [&](const SqliteStatement& statement) {
            std::string id = trimText(statement.columnText(0));
            // The id is marked as seen before the delete and decode checks, and that order
            // matters. If the newest row of an id is a delete or has a broken payload, its older
            // rows are skipped here instead of bringing the entity back. Ids that differ only in
            // surrounding blanks count as one entity.
            if (id.empty() || !seen.insert(id).second) return;
            if (toLowerText(trimText(statement.columnText(1))) == "delete") return;
            std::optional<AnalyticsSourceRow> row = sourceRowOfStatement(std::move(id), statement);
            if (row) kept.push_back(std::move(*row));
        });
    return kept;
}

// The counterpart of parseAnalyticsSourceRow for streamed rows; both must treat null payloads,
// revision and change time alike. The id is taken as given, so the caller has to trim it and
// reject a blank one first.
std::optional<AnalyticsSourceRow> sourceRowOfStatement(std::string entityId, const SqliteStatement& statement) {
    try {
        std::optional<Json> payload =
            tryParseJson(statement.columnIsNull(2) ? std::string_view("{}") : statement.columnText(2));
        if (!payload || !payload->is_object()) return std::nullopt;
        AnalyticsSourceRow row;
        row.entityId = std::move(entityId);
        row.payload = std::move(*payload);
        row.revision = toIntLenient(statement.columnValue(3), 1);
        if (!statement.columnIsNull(4)) row.changedAt = jsonTextForm(statement.columnValue(4));
        row.parentId = statement.columnIsNull(5) ? std::string() : trimText(jsonTextForm(statement.columnValue(5)));
        return row;
    } catch (...) {
        // A payload that does not decode leaves the entity out.
        return std::nullopt;
    }
}

std::optional<AnalyticsSourceRow> readLatestSourceRow(SqliteDatabase& db, std::string_view entityType,
                                                      const std::string& entityId) {
    const std::vector<std::string> family = entityTypeAliases(entityType);
    SqlParams params(family.begin(), family.end());
    // Bound last because its placeholder follows those of the type forms. The id is compared
    // exactly as passed, without trimming.
    params.push_back(entityId);
    std::string marks;
    for (std::size_t i = 0; i < family.size(); ++i) marks += i == 0 ? "?" : ",?";
    const std::optional<Json> row = db.queryOne(
        kSourceRowSelect + "entity_type IN (" + marks + ") AND entity_id = ? ORDER BY " + kSourceRowOrder + " LIMIT 1",
        params);
    // Only one row was fetched, so a delete or a payload that does not decode ends the search; no
    // older row is tried.
    if (!row || isDeleteOperation(sourceReadField(*row, "operation"))) return std::nullopt;
    return parseAnalyticsSourceRow(*row);
}

std::vector<AnalyticsSourceRow> loadRentalItems(SqliteDatabase& db, const std::string& rentalId) {
    // An item belongs to the first non-empty of its parent id and its
    // payload's rental_id, as in a rebuild. Every write derives the parent
    // from the payload, so the payload is read only for rows written before
    // the parent column was (their timeline version is older) and still
    // without a parent; the parent index serves the rest.
    std::vector<AnalyticsSourceRow> items;
    // Rows that do not decode are dropped one by one and do not fail the whole read.
    const auto keep = [&](const Json& row) {
        std::optional<AnalyticsSourceRow> parsed = parseAnalyticsSourceRow(row);
        if (parsed) items.push_back(std::move(*parsed));
    };
    // A rental's few items: the connection's prepared statements serve it.
    // The entity type is written into the text: bound, it would make SQLite
    // prepare the statement again on every call (a partial index of the
    // cache names that type).
    static const std::string byParent =
        kSourceRowSelect + "entity_type = 'rental_items' AND parent_id = ? AND operation <> 'delete'";
    // The CASE keeps json_extract away from malformed payloads, which would otherwise raise an SQL
    // error. Such a row yields NULL, which equals no rental id, and is left out.
    static const std::string byPayload =
        kSourceRowSelect +
        "entity_type = 'rental_items' AND timeline_projection_version < ? AND (parent_id IS NULL OR parent_id = '') "
        "AND operation <> 'delete' AND CASE WHEN json_valid(payload_json) THEN json_extract(payload_json, "
        "'$.rental_id') END = ?";
    // For a non-empty rental id the two reads cannot return the same row: the first needs that id
    // in parent_id, the second a null or empty parent_id.
    for (const Json& row : db.query(byParent, {rentalId})) keep(row);
    for (const Json& row : db.query(byPayload, {timelineProjectionVersionOf("rental_items"), rentalId})) keep(row);
    return items;
}

namespace {

// The newest row of each cash operation recorded against `parentId`, kept
// when it is live, decodes, its entity type passes `linked` and it names
// that parent.
std::vector<AnalyticsSourceRow> loadLinkedCashOperations(SqliteDatabase& db, const std::string& parentId,
                                                         bool (*linked)(const std::string& entityType)) {
    // Works in two steps: first collect the ids of operations with any row that names the parent,
    // then read all rows of those ids. Filtering by parent at once could pick an outdated row. If
    // an operation's older row names R1 and its newest names R2, a call for R1 finds the id, sees
    // R2 in the newest row and drops it.
    std::vector<std::string> ids;
    // Rows whose parent is another record are dropped below anyway; the
    // payload is read only for rows of an older timeline version without a
    // parent (every write derives the parent from the payload's entity_id).
    std::set<std::string> candidates;
    const auto collect = [&](const std::vector<Json>& rows) {
        for (const Json& row : rows) {
            // The id is kept exactly as stored, because the second step matches it by equality;
            // trimming serves only to reject blank ids. The set keeps an id found by both queries
            // from being read twice.
            std::string id = jsonTextForm(row["entity_id"]);
            if (!trimText(id).empty() && candidates.insert(id).second) ids.push_back(std::move(id));
        }
    };
    collect(db.query(
        "SELECT DISTINCT entity_id FROM next_entity_cache WHERE entity_type IN ('cash_operations','cash/operations') "
        "AND parent_id = ? AND operation <> 'delete'",
        {parentId}));
    collect(db.query(
        "SELECT DISTINCT entity_id FROM next_entity_cache WHERE entity_type IN ('cash_operations','cash/operations') "
        "AND timeline_projection_version < ? AND (parent_id IS NULL OR parent_id = '') AND operation <> 'delete' AND "
        "CASE WHEN json_valid(payload_json) THEN json_extract(payload_json, '$.entity_id') END = ?",
        {timelineProjectionVersionOf("cash_operations"), parentId}));
    std::vector<AnalyticsSourceRow> kept;
    std::set<std::string> seen;
    // The rows of one stored id all fall into the same chunk, so its newest row comes first there.
    // Across chunks the result has no overall order by time.
    for (std::size_t start = 0; start < ids.size(); start += kRentalCashIdChunk) {
        const std::size_t end = std::min(ids.size(), start + kRentalCashIdChunk);
        SqlParams params(ids.begin() + static_cast<std::ptrdiff_t>(start),
                         ids.begin() + static_cast<std::ptrdiff_t>(end));
        std::string marks;
        for (std::size_t i = start; i < end; ++i) marks += i == start ? "?" : ",?";
        db.forEachRow(kSourceRowSelect + "entity_type IN ('cash_operations','cash/operations') AND entity_id IN (" +
                          marks +
                          ") ORDER BY changed_at DESC, revision DESC, cached_at DESC, entity_type DESC, entity_id DESC",
                      params, [&](const Json& row) {
                          const std::string id = sourceReadTrimmed(row, "entity_id");
                          // Marked as seen before the checks below, so that a newest row failing
                          // any of them also rules out the operation's older rows.
                          if (id.empty() || !seen.insert(id).second) return;
                          if (isDeleteOperation(sourceReadField(row, "operation"))) return;
                          std::optional<AnalyticsSourceRow> parsed = parseAnalyticsSourceRow(row);
                          if (!parsed) return;
                          // This is the entity_type inside the payload, the kind of record the
                          // money belongs to, not the column of the same name that marks the row
                          // as a cash operation.
                          if (!linked(jsonTextForm(sourceReadField(parsed->payload, "entity_type")))) return;
                          if (linkedParentOf(*parsed, "entity_id") != parentId) return;
                          kept.push_back(std::move(*parsed));
                      });
    }
    return kept;
}

bool isRentalMoneyType(const std::string& entityType) { return isRentalMoneyEntityType(entityType); }

}  // namespace

std::vector<AnalyticsSourceRow> loadRentalCashOperations(SqliteDatabase& db, const std::string& rentalId) {
    return loadLinkedCashOperations(db, rentalId, isRentalMoneyType);
}

std::vector<AnalyticsSourceRow> loadBookingPrepaymentRows(SqliteDatabase& db, const std::string& bookingId) {
    return loadLinkedCashOperations(db, bookingId, isBookingPrepaymentEntityType);
}

std::vector<std::string> loadRentalsOfBooking(SqliteDatabase& db, const std::string& bookingId) {
    std::vector<std::string> rentals;
    // The booking is compared with both payload fields at once. An absent field yields NULL: 'B1'
    // IN (NULL, 'B1') is true, while a booking found in neither field gives no true result and the
    // row is left out.
    for (const Json& row :
         db.query("SELECT DISTINCT entity_id FROM next_entity_cache WHERE entity_type = 'rentals' AND "
                  "operation <> 'delete' AND json_valid(payload_json) AND ? IN "
                  "(json_extract(payload_json, '$.booking_id'), "
                  "json_extract(payload_json, '$.source_booking_id'))",
                  {bookingId}))
        rentals.push_back(jsonTextForm(row["entity_id"]));
    return rentals;
}

void replaceSourceContributions(SqliteDatabase& db, AffectedBusinessDates& dates,
                                const std::vector<AnalyticsContribution>& contributions, const std::string& sourceId,
                                const std::string& sourceType, const Clock& clock) {
    // The source id is part of the condition, so rows of other sources of the type are neither
    // compared nor deleted. Each contribution passed must carry this source id.
    replaceStoredContributions(db, dates, contributions, sourceType, "source_type = ? AND source_id = ?",
                               {sourceType, sourceId}, clock);
}

void replaceSourceSetContributions(SqliteDatabase& db, AffectedBusinessDates& dates,
                                   const std::vector<AnalyticsContribution>& contributions,
                                   const std::vector<std::string>& sourceIds, const std::string& sourceType,
                                   const Clock& clock) {
    SqlParams params{sourceType};
    std::string marks;
    // Each id takes one bound parameter besides the source type, with no chunking, so the list
    // must fit SQLite's parameter limit. A contribution from a source outside the list would be
    // taken for new, and the facts of its stored row would not be subtracted from the daily
    // deltas.
    for (const std::string& id : sourceIds) {
        marks += marks.empty() ? "?" : ",?";
        params.push_back(id);
    }
    // An empty list becomes IN (NULL), which matches no row, so nothing stored is deleted.
    if (marks.empty()) marks = "NULL";
    replaceStoredContributions(db, dates, contributions, sourceType, "source_type = ? AND source_id IN (" + marks + ")",
                               params, clock);
}

void replaceSourceTypeContributions(SqliteDatabase& db, AffectedBusinessDates& dates,
                                    const std::vector<AnalyticsContribution>& contributions,
                                    const std::string& sourceType, const Clock& clock) {
    // Every stored row of the type is compared, so `contributions` must be the type's full set;
    // whatever it lacks is deleted.
    replaceStoredContributions(db, dates, contributions, sourceType, "source_type = ?", {sourceType}, clock);
}

std::vector<AnalyticsSourceRow> loadCurrentRepairMoneyRows(SqliteDatabase& db) {
    // Every stored row of an id one of whose rows is a repair's money, so the
    // newest row of each id is the one kept; the rule reads its type again.
    static const std::string ids =
        "SELECT entity_id FROM next_entity_cache WHERE entity_type IN ('cash_operations','cash/operations') AND "
        "json_valid(payload_json) AND lower(trim(coalesce(json_extract(payload_json, '$.entity_type'), ''))) LIKE "
        "'repair\\_%' ESCAPE '\\'";
    // In LIKE a plain underscore matches any character, so it is escaped: 'repair_x' passes the id
    // query and 'repairs' does not. The query accepts an id through any of its rows, and
    // loadCurrentSourceRows then picks the newest.
    std::vector<AnalyticsSourceRow> rows = loadCurrentSourceRows(db, "cash_operations", ids);
    // The final choice rests on the newest payload. An operation whose older row was repair money
    // but whose newest row is not passes the id query and is removed here.
    std::erase_if(rows, [](const AnalyticsSourceRow& row) { return !isRepairCashPayload(row.payload); });
    return rows;
}

}  // namespace nurv
