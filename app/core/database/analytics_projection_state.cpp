#include "core/database/analytics_projection_state.h"

#include "core/base/text.h"
#include "core/database/main_schema_definition.h"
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
            {std::string(kProjectionKey), 1, 1, "schema_ready"});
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

void createAnalyticsContributionTable(SqliteDatabase& db) {
    ensureAnalyticsProjectionState(db);
    createTable(db, kNextAnalyticsContributionsTable);
    createIndexes(db, kNextAnalyticsContributionsTable);
    createTable(db, kNextAnalyticsDailyTable);
    createIndexes(db, kNextAnalyticsDailyTable);
}

}  // namespace nurv
