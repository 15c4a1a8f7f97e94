// The generic entity cache with the indexes of its list, timeline and cash
// queries. The two cash family indexes fold the API path forms of the cash
// types into the underscore form; readers name them in INDEXED BY and repeat
// the CASE expression exactly, so neither may change.

#include "core/database/main_schema_definition.h"

namespace nurv {

// A deleted entity can stay as a row with operation 'delete'. Most indexes leave such rows out,
// and SQLite uses those only when the query's WHERE clause implies the same condition; the three
// backfill indexes cover deleted rows too. Columns marked true are nullable or have a constant
// default, as ALTER TABLE requires, so rows of an older file start with projection versions of 0.
// In the family indexes 'cash/shifts' and 'cash_shifts' share the leading key 'cash_shifts', so
// one range holds both in date order; the plain entity_type near the end separates rows that are
// otherwise equal.
const MainSchemaTable kNextEntityCacheTable = {
    "next_entity_cache",
    {
        {"entity_type", "TEXT NOT NULL"},
        {"entity_id", "TEXT NOT NULL"},
        {"payload_json", "TEXT NOT NULL"},
        {"operation", "TEXT NOT NULL DEFAULT 'upsert'"},
        {"revision", "INTEGER NOT NULL DEFAULT 1"},
        {"point_id", "TEXT"},
        {"changed_at", "TEXT"},
        {"cached_at", "TEXT NOT NULL"},
        {"business_date", "TEXT", true},
        {"cash_shift_id", "TEXT", true},
        {"cache_projection_version", "INTEGER NOT NULL DEFAULT 0", true},
        {"timeline_at", "TEXT NOT NULL DEFAULT ''", true},
        {"status_key", "TEXT NOT NULL DEFAULT ''", true},
        {"lifecycle_key", "TEXT NOT NULL DEFAULT ''", true},
        {"parent_id", "TEXT", true},
        {"timeline_projection_version", "INTEGER NOT NULL DEFAULT 0", true},
        {"lifecycle_projection_version", "INTEGER NOT NULL DEFAULT 0", true},
        // On a rental item: its live rental's point ('' for none); see
        // rental_item_points.h.
        {"rental_point_id", "TEXT", true},
    },
    {"PRIMARY KEY (entity_type, entity_id)"},
    {
        {"idx_next_entity_type_point",
         "CREATE INDEX IF NOT EXISTS idx_next_entity_type_point ON next_entity_cache (entity_type, point_id)"},
        {"idx_next_entity_type_changed",
         "CREATE INDEX IF NOT EXISTS idx_next_entity_type_changed ON next_entity_cache (entity_type, changed_at)"},
        {"idx_next_cash_type_date",
         "CREATE INDEX IF NOT EXISTS idx_next_cash_type_date ON next_entity_cache (entity_type, business_date, "
         "changed_at DESC, revision DESC, cached_at DESC) WHERE operation <> 'delete'"},
        {"idx_next_cash_type_point_date",
         "CREATE INDEX IF NOT EXISTS idx_next_cash_type_point_date ON next_entity_cache (entity_type, point_id, "
         "business_date, changed_at DESC, revision DESC, cached_at DESC) WHERE operation <> 'delete'"},
        {"idx_next_cash_type_shift",
         "CREATE INDEX IF NOT EXISTS idx_next_cash_type_shift ON next_entity_cache (entity_type, cash_shift_id) WHERE "
         "operation <> 'delete'"},
        {"idx_next_cash_projection_backfill",
         "CREATE INDEX IF NOT EXISTS idx_next_cash_projection_backfill ON next_entity_cache (entity_type, "
         "cache_projection_version)"},
        {"idx_next_timeline_type_sort",
         "CREATE INDEX IF NOT EXISTS idx_next_timeline_type_sort ON next_entity_cache (entity_type, timeline_at DESC, "
         "revision DESC, cached_at DESC, entity_id DESC) WHERE operation <> 'delete'"},
        {"idx_next_timeline_type_point_sort",
         "CREATE INDEX IF NOT EXISTS idx_next_timeline_type_point_sort ON next_entity_cache (entity_type, point_id, "
         "timeline_at DESC, revision DESC, cached_at DESC, entity_id DESC) WHERE operation <> 'delete'"},
        {"idx_next_timeline_type_status_sort",
         "CREATE INDEX IF NOT EXISTS idx_next_timeline_type_status_sort ON next_entity_cache (entity_type, status_key, "
         "timeline_at DESC, revision DESC, cached_at DESC, entity_id DESC) WHERE operation <> 'delete'"},
        {"idx_next_timeline_type_lifecycle_sort",
         "CREATE INDEX IF NOT EXISTS idx_next_timeline_type_lifecycle_sort ON next_entity_cache (entity_type, "
         "lifecycle_key, timeline_at DESC, revision DESC, cached_at DESC, entity_id DESC) WHERE operation <> 'delete'"},
        {"idx_next_timeline_type_point_lifecycle_sort",
         "CREATE INDEX IF NOT EXISTS idx_next_timeline_type_point_lifecycle_sort ON next_entity_cache (entity_type, "
         "point_id, lifecycle_key, timeline_at DESC, revision DESC, cached_at DESC, entity_id DESC) WHERE operation <> "
         "'delete'"},
        {"idx_next_timeline_parent",
         "CREATE INDEX IF NOT EXISTS idx_next_timeline_parent ON next_entity_cache (entity_type, parent_id, entity_id) "
         "WHERE operation <> 'delete'"},
        // The live rental items of each rental point, each rental's items
        // newest first (read backwards): a point's rentals find their items
        // as one range per point, in order, with no sort.
        {"idx_next_rental_items_point_order",
         "CREATE INDEX IF NOT EXISTS idx_next_rental_items_point_order ON next_entity_cache (rental_point_id, "
         "parent_id, changed_at, revision, cached_at) WHERE entity_type = 'rental_items' AND operation <> 'delete'"},
        {"idx_next_timeline_projection_backfill",
         "CREATE INDEX IF NOT EXISTS idx_next_timeline_projection_backfill ON next_entity_cache (entity_type, "
         "timeline_projection_version)"},
        {"idx_next_lifecycle_projection_backfill",
         "CREATE INDEX IF NOT EXISTS idx_next_lifecycle_projection_backfill ON next_entity_cache (entity_type, "
         "lifecycle_projection_version)"},
        {"idx_next_cash_page_type_date",
         "CREATE INDEX IF NOT EXISTS idx_next_cash_page_type_date ON next_entity_cache (entity_type, business_date "
         "DESC, timeline_at DESC, revision DESC, cached_at DESC, entity_id DESC) WHERE operation <> 'delete'"},
        {"idx_next_cash_page_type_point_date",
         "CREATE INDEX IF NOT EXISTS idx_next_cash_page_type_point_date ON next_entity_cache (entity_type, point_id, "
         "business_date DESC, timeline_at DESC, revision DESC, cached_at DESC, entity_id DESC) WHERE operation <> "
         "'delete'"},
        {"idx_next_cash_family_date",
         "CREATE INDEX IF NOT EXISTS idx_next_cash_family_date ON next_entity_cache (CASE entity_type WHEN "
         "'cash/operations' THEN 'cash_operations' WHEN 'cash/shifts' THEN 'cash_shifts' ELSE entity_type END, "
         "business_date DESC, timeline_at DESC, revision DESC, cached_at DESC, entity_type DESC, entity_id DESC) WHERE "
         "operation <> 'delete' AND entity_type IN ('cash_operations', 'cash/operations', 'cash_shifts', "
         "'cash/shifts')"},
        {"idx_next_cash_family_point_date",
         "CREATE INDEX IF NOT EXISTS idx_next_cash_family_point_date ON next_entity_cache (CASE entity_type WHEN "
         "'cash/operations' THEN 'cash_operations' WHEN 'cash/shifts' THEN 'cash_shifts' ELSE entity_type END, "
         "point_id, business_date DESC, timeline_at DESC, revision DESC, cached_at DESC, entity_type DESC, entity_id "
         "DESC) WHERE operation <> 'delete' AND entity_type IN ('cash_operations', 'cash/operations', 'cash_shifts', "
         "'cash/shifts')"},
    },
};

}  // namespace nurv
