#include "analytics/projection/analytics_source_reads.h"

#include "cache/store/entity_cache_store.h"
#include "core/base/text.h"
#include "core/database/analytics_fact_keys.h"
#include "core/json/lenient_values.h"
#include "core/sqlite/sqlite_database.h"
#include "core/words/entity_types.h"

#include <algorithm>
#include <set>
#include <unordered_set>

namespace nurv {

namespace {

constexpr const char* kSourceRowOrder = "changed_at DESC, revision DESC, cached_at DESC, entity_type DESC";
constexpr std::size_t kRentalCashIdChunk = 800;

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
    if (!row.parentId.empty()) return row.parentId;
    return sourceReadTrimmed(row.payload, payloadKey);
}

// The insert of one contribution row with every column; facts a
// contribution lacks are written as 0, what the column default gives.
const std::string& contributionInsertSql() {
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

void insertContributionRows(SqliteDatabase& db, AffectedBusinessDates& dates,
                            const std::vector<AnalyticsContribution>& contributions, const Clock& clock) {
    if (contributions.empty()) return;
    const std::string writeTime = clock.now().toUtc().toIso8601();
    const std::string& sql = contributionInsertSql();
    SqlParams values;
    for (const AnalyticsContribution& contribution : contributions) {
        dates.add(contribution.businessDate);
        const Json row = contributionRowValues(contribution, writeTime);
        values.clear();
        for (const char* key : {"source_type", "source_id", "fact_key", "business_date", "point_id", "client_key"}) {
            values.push_back(row[key]);
        }
        for (std::string_view key : analyticsDailyFactKeys) {
            const auto found = row.find(std::string(key));
            values.push_back(found == row.end() ? Json(0) : *found);
        }
        values.push_back(row["projection_version"]);
        values.push_back(row["updated_at"]);
        db.execute(sql, values);
    }
}

void collectStoredDates(SqliteDatabase& db, AffectedBusinessDates& dates, const std::string& condition,
                        const SqlParams& params) {
    db.forEachStatementRow("SELECT business_date FROM next_analytics_contributions WHERE " + condition, params,
                           [&](const SqliteStatement& statement) { dates.add(std::string(statement.columnText(0))); });
}

}  // namespace

void AffectedBusinessDates::add(const std::string& date) {
    if (date.empty()) return;
    if (known_.insert(date).second) dates_.push_back(date);
}

std::optional<AnalyticsSourceRow> parseAnalyticsSourceRow(const Json& row) {
    try {
        const Json& stored = sourceReadField(row, "payload_json");
        Json payload = Json::parse(stored.is_null() ? std::string("{}") : jsonTextForm(stored));
        if (!payload.is_object()) return std::nullopt;
        AnalyticsSourceRow source;
        source.entityId = sourceReadTrimmed(row, "entity_id");
        if (source.entityId.empty()) return std::nullopt;
        source.payload = std::move(payload);
        source.revision = toIntLenient(sourceReadField(row, "revision"), 1);
        const Json& changed = sourceReadField(row, "changed_at");
        if (!changed.is_null()) source.changedAt = jsonTextForm(changed);
        const Json& analyticsParent = sourceReadField(row, "analytics_parent_id");
        source.parentId =
            trimText(jsonTextForm(analyticsParent.is_null() ? sourceReadField(row, "parent_id") : analyticsParent));
        return source;
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<AnalyticsSourceRow> loadCurrentSourceRows(SqliteDatabase& db, std::string_view entityType) {
    const std::vector<std::string> family = entityTypeAliases(entityType);
    SqlParams params(family.begin(), family.end());
    std::vector<AnalyticsSourceRow> kept;
    std::unordered_set<std::string> seen;
    db.forEachRow("SELECT * FROM next_entity_cache WHERE " + entityTypeInClause(family.size()) +
                      " ORDER BY changed_at DESC, revision DESC, cached_at DESC, entity_type DESC, entity_id DESC",
                  params, [&](const Json& row) {
                      const std::string id = sourceReadTrimmed(row, "entity_id");
                      if (id.empty() || !seen.insert(id).second) return;
                      if (isDeleteOperation(sourceReadField(row, "operation"))) return;
                      std::optional<AnalyticsSourceRow> parsed = parseAnalyticsSourceRow(row);
                      if (parsed) kept.push_back(std::move(*parsed));
                  });
    return kept;
}

std::optional<AnalyticsSourceRow> readLatestSourceRow(SqliteDatabase& db, std::string_view entityType,
                                                      const std::string& entityId) {
    const std::vector<std::string> family = entityTypeAliases(entityType);
    SqlParams params(family.begin(), family.end());
    params.push_back(entityId);
    std::string marks;
    for (std::size_t i = 0; i < family.size(); ++i) marks += i == 0 ? "?" : ",?";
    const std::optional<Json> row = db.queryOne("SELECT * FROM next_entity_cache WHERE entity_type IN (" + marks +
                                                    ") AND entity_id = ? ORDER BY " + kSourceRowOrder + " LIMIT 1",
                                                params);
    if (!row || isDeleteOperation(sourceReadField(*row, "operation"))) return std::nullopt;
    return parseAnalyticsSourceRow(*row);
}

std::vector<AnalyticsSourceRow> loadRentalItems(SqliteDatabase& db, const std::string& rentalId) {
    std::vector<AnalyticsSourceRow> items;
    db.forEachRow(
        "SELECT * FROM next_entity_cache WHERE entity_type = ? AND operation <> 'delete' AND (parent_id = ? OR CASE "
        "WHEN json_valid(payload_json) THEN json_extract(payload_json, '$.rental_id') END = ?) ORDER BY changed_at "
        "DESC, revision DESC, cached_at DESC, entity_type DESC, entity_id DESC",
        {"rental_items", rentalId, rentalId}, [&](const Json& row) {
            std::optional<AnalyticsSourceRow> parsed = parseAnalyticsSourceRow(row);
            if (parsed) items.push_back(std::move(*parsed));
        });
    return items;
}

std::vector<AnalyticsSourceRow> loadRentalCashOperations(SqliteDatabase& db, const std::string& rentalId) {
    std::vector<std::string> ids;
    db.forEachStatementRow(
        "SELECT DISTINCT entity_id\nFROM next_entity_cache\nWHERE entity_type IN ('cash_operations','cash/operations')"
        "\nAND operation <> 'delete'\nAND (parent_id = ? OR CASE WHEN json_valid(payload_json)\nTHEN "
        "json_extract(payload_json, '$.entity_id') END = ?)",
        {rentalId, rentalId}, [&](const SqliteStatement& statement) {
            std::string id(statement.columnText(0));
            if (!trimText(id).empty()) ids.push_back(std::move(id));
        });
    std::vector<AnalyticsSourceRow> kept;
    std::set<std::string> seen;
    for (std::size_t start = 0; start < ids.size(); start += kRentalCashIdChunk) {
        const std::size_t end = std::min(ids.size(), start + kRentalCashIdChunk);
        SqlParams params(ids.begin() + static_cast<std::ptrdiff_t>(start),
                         ids.begin() + static_cast<std::ptrdiff_t>(end));
        std::string marks;
        for (std::size_t i = start; i < end; ++i) marks += i == start ? "?" : ",?";
        db.forEachRow(
            "SELECT * FROM next_entity_cache WHERE entity_type IN ('cash_operations','cash/operations') AND "
            "entity_id IN (" +
                marks + ") ORDER BY changed_at DESC, revision DESC, cached_at DESC, entity_type DESC, entity_id DESC",
            params, [&](const Json& row) {
                const std::string id = sourceReadTrimmed(row, "entity_id");
                if (id.empty() || !seen.insert(id).second) return;
                if (isDeleteOperation(sourceReadField(row, "operation"))) return;
                std::optional<AnalyticsSourceRow> parsed = parseAnalyticsSourceRow(row);
                if (!parsed) return;
                if (canonicalEntityType(jsonTextForm(sourceReadField(parsed->payload, "entity_type"))) != "rentals") {
                    return;
                }
                if (linkedParentOf(*parsed, "entity_id") != rentalId) return;
                kept.push_back(std::move(*parsed));
            });
    }
    return kept;
}

void replaceSourceContributions(SqliteDatabase& db, AffectedBusinessDates& dates,
                                const std::vector<AnalyticsContribution>& contributions, const std::string& sourceId,
                                const std::string& sourceType, const Clock& clock) {
    collectStoredDates(db, dates, "source_type = ? AND source_id = ?", {sourceType, sourceId});
    db.execute("DELETE FROM next_analytics_contributions WHERE source_type = ? AND source_id = ?",
               {sourceType, sourceId});
    insertContributionRows(db, dates, contributions, clock);
}

void replaceSourceTypeContributions(SqliteDatabase& db, AffectedBusinessDates& dates,
                                    const std::vector<AnalyticsContribution>& contributions,
                                    const std::string& sourceType, const Clock& clock) {
    collectStoredDates(db, dates, "source_type = ?", {sourceType});
    db.execute("DELETE FROM next_analytics_contributions WHERE source_type = ?", {sourceType});
    insertContributionRows(db, dates, contributions, clock);
}

}  // namespace nurv
