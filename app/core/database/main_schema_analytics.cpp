// Analytics projection state and the two analytics fact tables.

#include "core/database/main_schema_definition.h"

namespace nurv {

// Holds one row per projection_key. projection_version has no default, so each insert must supply
// it. An insert of just the key and the version starts with dirty = 1 and both generations at 0,
// so a new row counts as dirty although its generations are equal. The two empty lists mean no
// table constraints and no further indexes; the PRIMARY KEY brings its own. The header's extern
// declaration gives this constant external linkage: without that include a namespace-level const
// would be private to this file and other files could not link to it.
const MainSchemaTable kNextAnalyticsProjectionStateTable = {
    "next_analytics_projection_state",
    {
        {"projection_key", "TEXT PRIMARY KEY"},
        {"projection_version", "INTEGER NOT NULL"},
        {"dirty", "INTEGER NOT NULL DEFAULT 1"},
        {"dirty_reason", "TEXT"},
        {"source_generation", "INTEGER NOT NULL DEFAULT 0"},
        {"projected_generation", "INTEGER NOT NULL DEFAULT 0"},
        {"last_rebuilt_at", "TEXT"},
        {"last_error", "TEXT"},
    },
    {},
    {},
};

// The three-part key lets one source own several rows, told apart by fact_key, while a second
// plain insert of the same triple fails. business_date and updated_at have no default and must be
// supplied; a measure left out counts as 0, so sums never meet a NULL. The client index is
// partial: a row with rental_count 0 or an empty client_key is not in it, and SQLite uses it only
// for a query whose WHERE clause implies the same conditions.
const MainSchemaTable kNextAnalyticsContributionsTable = {
    "next_analytics_contributions",
    {
        {"source_type", "TEXT NOT NULL"},
        {"source_id", "TEXT NOT NULL"},
        {"fact_key", "TEXT NOT NULL"},
        {"business_date", "TEXT NOT NULL"},
        {"point_id", "TEXT NOT NULL DEFAULT ''"},
        {"client_key", "TEXT"},
        {"clients_added", "INTEGER NOT NULL DEFAULT 0"},
        {"club_cards_issued", "INTEGER NOT NULL DEFAULT 0"},
        {"rental_count", "INTEGER NOT NULL DEFAULT 0"},
        {"loyalty_rental_count", "INTEGER NOT NULL DEFAULT 0"},
        {"night_rental_count", "INTEGER NOT NULL DEFAULT 0"},
        {"daily_rental_count", "INTEGER NOT NULL DEFAULT 0"},
        {"repair_count", "INTEGER NOT NULL DEFAULT 0"},
        {"paid_repair_count", "INTEGER NOT NULL DEFAULT 0"},
        {"repair_duration_count", "INTEGER NOT NULL DEFAULT 0"},
        {"rental_revenue_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"repair_paid_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"repair_unpaid_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"repair_service_paid_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"repair_parts_paid_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"manual_income_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"part_sales_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"shop_bike_sales_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"expense_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"encashment_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"payroll_advance_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"cash_income_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"cash_expense_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"card_income_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"transfer_income_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"bonus_income_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"deposit_received_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"deposit_returned_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"deposit_forfeited_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"repair_duration_minutes", "INTEGER NOT NULL DEFAULT 0"},
        {"projection_version", "INTEGER NOT NULL DEFAULT 1"},
        {"updated_at", "TEXT NOT NULL"},
    },
    {"PRIMARY KEY (source_type, source_id, fact_key)"},
    {
        {"idx_next_analytics_contribution_date_point",
         "CREATE INDEX IF NOT EXISTS idx_next_analytics_contribution_date_point ON next_analytics_contributions "
         "(business_date, point_id)"},
        {"idx_next_analytics_contribution_client",
         "CREATE INDEX IF NOT EXISTS idx_next_analytics_contribution_client ON next_analytics_contributions "
         "(client_key, business_date, point_id) WHERE rental_count > 0 AND client_key IS NOT NULL AND client_key <> "
         "''"},
    },
};

// One row per date and point, with the same measures in the same order as the contributions table
// but without source, fact and client. point_id is '' and never NULL, because SQLite treats NULLs
// in a key as distinct and would accept several rows for one date. The key serves lookups by date
// first; the index turns the order round for one point over a range of dates. The schema pass
// lists no added columns for either table, so a new measure reaches existing files only when its
// name is also given to their ensureTable calls.
const MainSchemaTable kNextAnalyticsDailyTable = {
    "next_analytics_daily",
    {
        {"business_date", "TEXT NOT NULL"},
        {"point_id", "TEXT NOT NULL DEFAULT ''"},
        {"clients_added", "INTEGER NOT NULL DEFAULT 0"},
        {"club_cards_issued", "INTEGER NOT NULL DEFAULT 0"},
        {"rental_count", "INTEGER NOT NULL DEFAULT 0"},
        {"loyalty_rental_count", "INTEGER NOT NULL DEFAULT 0"},
        {"night_rental_count", "INTEGER NOT NULL DEFAULT 0"},
        {"daily_rental_count", "INTEGER NOT NULL DEFAULT 0"},
        {"repair_count", "INTEGER NOT NULL DEFAULT 0"},
        {"paid_repair_count", "INTEGER NOT NULL DEFAULT 0"},
        {"repair_duration_count", "INTEGER NOT NULL DEFAULT 0"},
        {"rental_revenue_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"repair_paid_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"repair_unpaid_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"repair_service_paid_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"repair_parts_paid_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"manual_income_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"part_sales_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"shop_bike_sales_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"expense_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"encashment_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"payroll_advance_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"cash_income_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"cash_expense_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"card_income_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"transfer_income_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"bonus_income_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"deposit_received_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"deposit_returned_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"deposit_forfeited_minor", "INTEGER NOT NULL DEFAULT 0"},
        {"repair_duration_minutes", "INTEGER NOT NULL DEFAULT 0"},
        {"updated_at", "TEXT NOT NULL"},
    },
    {"PRIMARY KEY (business_date, point_id)"},
    {
        {"idx_next_analytics_daily_point_date",
         "CREATE INDEX IF NOT EXISTS idx_next_analytics_daily_point_date ON next_analytics_daily (point_id, "
         "business_date)"},
    },
};

}  // namespace nurv
