#include "core/database/analytics_projection_state.h"

#include "core/base/text.h"
#include "core/database/analytics_fact_keys.h"
#include "core/database/main_schema_definition.h"
#include "core/json/lenient_values.h"
#include "core/sqlite/sqlite_database.h"

#include <array>
#include <string_view>

namespace nurv {

namespace {

constexpr std::string_view kReportGenerationKey = "next_report_source_generation";
constexpr std::string_view kProjectionKey = "business_analytics";

// Entity types whose changes feed the analytics projection, including the API
// path forms of the two cash types that older rows may still carry.
constexpr std::string_view kSourceTypesSql =
    "('clients', 'rentals', 'rental_items', 'repairs', 'repair_services', 'repair_parts', "
    "'cash_operations', 'cash/operations', 'parts', 'bikes', 'rental_points', 'employees', "
    "'services', 'cash_shifts', 'cash/shifts')";

struct TriggerEvent {
    std::string_view event;   // INSERT, UPDATE, DELETE
    std::string_view suffix;  // insert, update, delete
    std::string_view row;     // the row whose type counts: NEW, or OLD for DELETE
};
constexpr std::array<TriggerEvent, 3> kEvents = {{
    {"INSERT", "insert", "NEW"},
    {"UPDATE", "update", "NEW"},
    {"DELETE", "delete", "OLD"},
}};

std::string reportGenerationTriggerName(const TriggerEvent& e) {
    return "trg_next_report_source_generation_" + std::string(e.suffix);
}
std::string analyticsDirtyTriggerName(const TriggerEvent& e) {
    return "trg_next_analytics_dirty_" + std::string(e.suffix);
}

// A value that is not a number casts to 0, so it is raised to 1.
std::string reportGenerationTriggerSql(const TriggerEvent& e) {
    return "CREATE TRIGGER " + reportGenerationTriggerName(e) + " AFTER " + std::string(e.event) +
           " ON next_entity_cache\nBEGIN\n"
           "  UPDATE app_meta SET value = CAST(CAST(value AS INTEGER) + 1 AS TEXT)\n"
           "  WHERE key = '" +
           std::string(kReportGenerationKey) + "';\nEND";
}

std::string analyticsDirtyTriggerSql(const TriggerEvent& e) {
    return "CREATE TRIGGER " + analyticsDirtyTriggerName(e) + " AFTER " + std::string(e.event) +
           " ON next_entity_cache\nWHEN " + std::string(e.row) + ".entity_type IN " + std::string(kSourceTypesSql) +
           "\nBEGIN\n"
           "  UPDATE next_analytics_projection_state\n"
           "  SET dirty = 1, dirty_reason = 'source_" +
           std::string(e.suffix) +
           "', source_generation = source_generation + 1, last_error = NULL\n"
           "  WHERE projection_key = '" +
           std::string(kProjectionKey) + "';\nEND";
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

bool checkInstalled(SqliteDatabase& db) {
    SqlParams names = {std::string(kAppMetaTable.name), std::string(kNextAnalyticsProjectionStateTable.name)};
    for (const TriggerEvent& e : kEvents) {
        names.push_back(reportGenerationTriggerName(e));
        names.push_back(analyticsDirtyTriggerName(e));
    }
    const auto rows =
        db.query("SELECT type, name, sql FROM sqlite_master WHERE name IN (?, ?, ?, ?, ?, ?, ?, ?)", names);
    bool hasAppMeta = false;
    bool hasState = false;
    int triggers = 0;
    for (const Json& row : rows) {
        const std::string type = row["type"].is_string() ? row["type"].get<std::string>() : "";
        const std::string name = row["name"].is_string() ? row["name"].get<std::string>() : "";
        if (type == "table") {
            hasAppMeta = hasAppMeta || name == kAppMetaTable.name;
            hasState = hasState || name == kNextAnalyticsProjectionStateTable.name;
            continue;
        }
        if (type != "trigger") continue;
        ++triggers;
        const std::string sql = row["sql"].is_string() ? toUpperText(row["sql"].get<std::string>()) : "";
        if (contains(sql, "INSERT OR IGNORE")) return false;
        if (name.starts_with("trg_next_report_")) {
            if (!contains(sql, "UPDATE APP_META")) return false;
        } else if (name.starts_with("trg_next_analytics_")) {
            if (!contains(sql, "UPDATE NEXT_ANALYTICS_PROJECTION_STATE")) return false;
        } else {
            return false;
        }
    }
    if (!hasAppMeta || !hasState || triggers != 6) return false;
    return db.queryOne("SELECT 1 FROM app_meta WHERE key = ?", {std::string(kReportGenerationKey)}).has_value() &&
           db.queryOne("SELECT 1 FROM next_analytics_projection_state WHERE projection_key = ?",
                       {std::string(kProjectionKey)})
               .has_value();
}

}  // namespace

bool isAnalyticsProjectionStateInstalled(SqliteDatabase& db) {
    try {
        return checkInstalled(db);
    } catch (...) {
        return false;
    }
}

void ensureAnalyticsProjectionState(SqliteDatabase& db) {
    if (isAnalyticsProjectionStateInstalled(db)) return;
    db.transaction([&] {
        createTable(db, kAppMetaTable);
        createTable(db, kNextAnalyticsProjectionStateTable);
        db.execute("INSERT OR IGNORE INTO app_meta (key, value) VALUES (?, ?)",
                   {std::string(kReportGenerationKey), "0"});
        db.execute(
            "INSERT OR IGNORE INTO next_analytics_projection_state (projection_key, projection_version, dirty, "
            "dirty_reason) VALUES (?, ?, ?, ?)",
            {std::string(kProjectionKey), kAnalyticsProjectionVersion, 1, "schema_ready"});
        for (const TriggerEvent& e : kEvents) {
            db.executeScript("DROP TRIGGER IF EXISTS " + reportGenerationTriggerName(e));
            db.executeScript(reportGenerationTriggerSql(e));
        }
        for (const TriggerEvent& e : kEvents) {
            db.executeScript("DROP TRIGGER IF EXISTS " + analyticsDirtyTriggerName(e));
            db.executeScript(analyticsDirtyTriggerSql(e));
        }
    });
}

std::int64_t readReportSourceGeneration(SqliteDatabase& db) {
    const std::optional<Json> row =
        db.queryOne("SELECT value FROM app_meta WHERE key = ? LIMIT 1", {std::string(kReportGenerationKey)});
    if (!row) return 0;
    return toIntLenient((*row)["value"], 0);
}

std::optional<AnalyticsProjectionState> readAnalyticsProjectionState(SqliteDatabase& db) {
    return db.queryOne("SELECT * FROM next_analytics_projection_state WHERE projection_key = ? LIMIT 1",
                       {std::string(kProjectionKey)});
}

namespace {

std::int64_t stateInteger(const Json& state, const char* column) {
    return state.contains(column) ? toIntLenient(state[column]) : 0;
}

}  // namespace

bool analyticsProjectionNeedsRebuild(const std::optional<AnalyticsProjectionState>& state) {
    if (!state || !state->is_object()) return true;
    return stateInteger(*state, "projection_version") != kAnalyticsProjectionVersion ||
           stateInteger(*state, "dirty") != 0 ||
           stateInteger(*state, "source_generation") != stateInteger(*state, "projected_generation");
}

bool analyticsProjectionHasBaseline(const std::optional<AnalyticsProjectionState>& state) {
    if (!state || !state->is_object()) return false;
    const Json rebuiltAt = state->contains("last_rebuilt_at") ? (*state)["last_rebuilt_at"] : Json();
    return stateInteger(*state, "projection_version") == kAnalyticsProjectionVersion &&
           !isBlank(jsonTextForm(rebuiltAt));
}

bool markAnalyticsProjectionCurrent(SqliteDatabase& db, const std::string& rebuiltAt, std::int64_t generation) {
    return db.execute(
               "UPDATE next_analytics_projection_state SET projection_version = ?, dirty = 0, dirty_reason = NULL, "
               "projected_generation = ?, last_rebuilt_at = ?, last_error = NULL "
               "WHERE projection_key = ? AND source_generation = ?",
               {kAnalyticsProjectionVersion, generation, rebuiltAt, std::string(kProjectionKey), generation}) > 0;
}

void markAnalyticsProjectionDirty(SqliteDatabase& db, const std::string& reason,
                                  const std::optional<std::string>& lastError) {
    if (lastError) {
        db.execute(
            "UPDATE next_analytics_projection_state SET dirty = 1, dirty_reason = ?, last_error = ? "
            "WHERE projection_key = ?",
            {reason, *lastError, std::string(kProjectionKey)});
        return;
    }
    db.execute("UPDATE next_analytics_projection_state SET dirty = 1, dirty_reason = ? WHERE projection_key = ?",
               {reason, std::string(kProjectionKey)});
}

void reaggregateAnalyticsDay(SqliteDatabase& db, const std::string& businessDate, const std::string& updatedAt) {
    // The column lists come from the fixed fact list; the values are bound.
    static const std::string sql = [] {
        std::string columns;
        std::string sums;
        for (std::string_view key : analyticsDailyFactKeys) {
            columns += ", " + std::string(key);
            sums += ", " + analyticsFactColumnSum(key);
        }
        return "INSERT INTO next_analytics_daily (business_date, point_id" + columns +
               ", updated_at) SELECT business_date, point_id" + sums +
               ", ? FROM next_analytics_contributions WHERE business_date = ? GROUP BY business_date, point_id";
    }();
    db.execute(sql, {updatedAt, businessDate});
}

void reaggregateAnalyticsDays(SqliteDatabase& db, const std::vector<std::string>& businessDates, const Clock& clock) {
    const std::string updatedAt = clock.now().toUtc().toIso8601();
    for (const std::string& date : businessDates) {
        if (date.empty()) continue;
        db.execute("DELETE FROM next_analytics_daily WHERE business_date = ?", {date});
        reaggregateAnalyticsDay(db, date, updatedAt);
    }
}

void createAnalyticsContributionTable(SqliteDatabase& db) {
    ensureAnalyticsProjectionState(db);
    createTable(db, kNextAnalyticsContributionsTable);
    createIndexes(db, kNextAnalyticsContributionsTable);
    createTable(db, kNextAnalyticsDailyTable);
    createIndexes(db, kNextAnalyticsDailyTable);
}

}  // namespace nurv
