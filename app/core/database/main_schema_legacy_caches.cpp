// Tables of the legacy backend mode: the client directory, the client photo
// upload queue, the per-entity read caches and the legacy operations outbox.

#include "core/database/main_schema_definition.h"

namespace nurv {

// Constant descriptions of the legacy backend tables, with no SQL run here: each entry gives a
// table name, its columns, extra table constraints and its indexes. The cache tables all require
// cached_at without a default, so an insert that omits it fails; the two outbox tables require
// status, created_at and updated_at instead. Columns whose third value is true are all nullable or
// carry a constant default, which SQLite demands when a column is added to a table that already
// holds rows. Keep that property when flagging another column. Index names appear twice, as the
// lookup name and inside the SQL, and must agree.
const MainSchemaTable kClientsTable = {
    "clients",
    {
        {"id", "INTEGER PRIMARY KEY"},
        {"last_name", "TEXT NOT NULL DEFAULT ''"},
        {"first_name", "TEXT NOT NULL DEFAULT ''"},
        {"middle_name", "TEXT NOT NULL DEFAULT ''"},
        {"phone", "TEXT NOT NULL DEFAULT ''"},
        {"phone_normalized", "TEXT NOT NULL DEFAULT ''"},
        {"passport", "TEXT"},
        {"address", "TEXT"},
        {"referral_source", "TEXT", true},
        {"has_card", "INTEGER NOT NULL DEFAULT 0"},
        {"created_at", "TEXT"},
        {"photo_url", "TEXT"},
        {"local_client_id", "TEXT", true},
        {"local_state", "TEXT NOT NULL DEFAULT ''", true},
        {"cached_at", "TEXT NOT NULL"},
    },
    {},
    {
        {"idx_clients_name",
         "CREATE INDEX IF NOT EXISTS idx_clients_name ON clients (last_name, first_name, middle_name)"},
        {"idx_clients_phone", "CREATE INDEX IF NOT EXISTS idx_clients_phone ON clients (phone_normalized, phone)"},
    },
};

// Rows are keyed by a text local_id, so a photo can be queued before the nullable server ids are
// known. The due index groups rows by status, then next_attempt_at. SQLite sorts NULL first, so
// within one status a photo without a retry time precedes one due at a set time. Because
// next_attempt_at is a flagged column, it has to exist before that index is built on a table that
// lacked it.
const MainSchemaTable kClientPhotoOutboxTable = {
    "client_photo_outbox",
    {
        {"local_id", "TEXT PRIMARY KEY"},
        {"client_id", "INTEGER NOT NULL"},
        {"filename", "TEXT NOT NULL"},
        {"mime_type", "TEXT NOT NULL"},
        {"data_url", "TEXT NOT NULL"},
        {"photo_kind", "TEXT NOT NULL DEFAULT 'face'"},
        {"status", "TEXT NOT NULL"},
        {"created_at", "TEXT NOT NULL"},
        {"updated_at", "TEXT NOT NULL"},
        {"attempt_count", "INTEGER NOT NULL DEFAULT 0"},
        {"last_error", "TEXT"},
        {"next_attempt_at", "TEXT", true},
        {"server_photo_id", "INTEGER"},
        {"server_document_id", "TEXT", true},
        {"server_owner_client_id", "TEXT", true},
    },
    {},
    {
        {"idx_client_photo_outbox_status",
         "CREATE INDEX IF NOT EXISTS idx_client_photo_outbox_status ON client_photo_outbox (status, created_at)"},
        {"idx_client_photo_outbox_due",
         "CREATE INDEX IF NOT EXISTS idx_client_photo_outbox_due ON client_photo_outbox (status, next_attempt_at, "
         "created_at)"},
    },
};

// The index serves a list for one point_name and status, already sorted by name. A filter on
// point_id alone can't use it, although both point columns are stored. The defaults for price,
// size and has_child_seat let these flagged columns be filled in for existing rows, so a price of
// 0 may simply mean that no value was supplied. An explicit NULL is still refused there, since a
// default applies only to an omitted column.
const MainSchemaTable kInventoryCacheTable = {
    "inventory_cache",
    {
        {"id", "INTEGER PRIMARY KEY"},
        {"name", "TEXT NOT NULL DEFAULT ''"},
        {"category", "TEXT NOT NULL DEFAULT ''"},
        {"category_name", "TEXT NOT NULL DEFAULT ''"},
        {"point_id", "INTEGER"},
        {"point_name", "TEXT NOT NULL DEFAULT ''"},
        {"status", "TEXT NOT NULL DEFAULT ''"},
        {"price", "REAL NOT NULL DEFAULT 0", true},
        {"size", "TEXT NOT NULL DEFAULT ''", true},
        {"has_child_seat", "INTEGER NOT NULL DEFAULT 0", true},
        {"reserved_until", "TEXT"},
        {"created_at", "TEXT"},
        {"local_ref", "TEXT", true},
        {"local_state", "TEXT NOT NULL DEFAULT ''", true},
        {"cached_at", "TEXT NOT NULL"},
    },
    {},
    {
        {"idx_inventory_cache_point_status",
         "CREATE INDEX IF NOT EXISTS idx_inventory_cache_point_status ON inventory_cache (point_name, status, name)"},
    },
};

// Client and inventory names are stored beside their ids with no foreign key, so a rental row can
// be read without a join, and a renamed client leaves the old text here until the row is
// rewritten. A row inserted without its duration gets 'hourly', hours 1, half_hours 0 and also
// days 1, so days = 1 doesn't by itself indicate a daily rental; read tariff_type first. Omitted
// payment_status becomes 'paid', unlike in bookings_cache and repair_cache. The group_id index
// isn't unique, so several rentals may share a group.
const MainSchemaTable kRentalCacheTable = {
    "rental_cache",
    {
        {"id", "INTEGER PRIMARY KEY"},
        {"client_id", "INTEGER"},
        {"client_name", "TEXT NOT NULL DEFAULT ''"},
        {"client_phone", "TEXT NOT NULL DEFAULT ''"},
        {"inventory_id", "INTEGER"},
        {"inventory_name", "TEXT NOT NULL DEFAULT ''"},
        {"inventory_category", "TEXT NOT NULL DEFAULT ''"},
        {"point_name", "TEXT NOT NULL DEFAULT ''"},
        {"employee_id", "INTEGER"},
        {"tariff_type", "TEXT NOT NULL DEFAULT 'hourly'"},
        {"hours", "INTEGER NOT NULL DEFAULT 1"},
        {"half_hours", "INTEGER NOT NULL DEFAULT 0"},
        {"days", "INTEGER NOT NULL DEFAULT 1"},
        {"has_card", "INTEGER NOT NULL DEFAULT 0"},
        {"price", "REAL NOT NULL DEFAULT 0"},
        {"payment_type", "TEXT NOT NULL DEFAULT ''"},
        {"payment_status", "TEXT NOT NULL DEFAULT 'paid'"},
        {"status", "TEXT NOT NULL DEFAULT 'active'"},
        {"start_time", "TEXT"},
        {"end_time", "TEXT"},
        {"closed_at", "TEXT"},
        {"created_at", "TEXT"},
        {"group_id", "TEXT"},
        {"local_state", "TEXT NOT NULL DEFAULT ''"},
        {"cached_at", "TEXT NOT NULL"},
    },
    {},
    {
        {"idx_rental_cache_point_status",
         "CREATE INDEX IF NOT EXISTS idx_rental_cache_point_status ON rental_cache (point_name, status, start_time)"},
        {"idx_rental_cache_group", "CREATE INDEX IF NOT EXISTS idx_rental_cache_group ON rental_cache (group_id)"},
    },
};

// The client_* and customer_* pairs are separate columns, and writing one doesn't fill the other.
// An insert that leaves out the states yields an 'unpaid', 'reserved' booking with both
// total_price and prepayment_amount at 0. As in rental_cache, hours and days both default to 1, so
// tariff_type decides which one counts. The local_booking_id index only speeds up the lookup: it
// accepts repeated values and any number of NULLs, so uniqueness of that id is up to the writer.
const MainSchemaTable kBookingsCacheTable = {
    "bookings_cache",
    {
        {"id", "INTEGER PRIMARY KEY"},
        {"client_id", "INTEGER"},
        {"client_name", "TEXT NOT NULL DEFAULT ''"},
        {"client_phone", "TEXT NOT NULL DEFAULT ''"},
        {"customer_name", "TEXT NOT NULL DEFAULT ''"},
        {"customer_phone", "TEXT NOT NULL DEFAULT ''"},
        {"inventory_id", "INTEGER"},
        {"inventory_name", "TEXT NOT NULL DEFAULT ''"},
        {"inventory_category", "TEXT NOT NULL DEFAULT ''"},
        {"point_id", "INTEGER"},
        {"point_name", "TEXT NOT NULL DEFAULT ''"},
        {"employee_id", "INTEGER"},
        {"tariff_type", "TEXT NOT NULL DEFAULT 'hourly'"},
        {"hours", "INTEGER NOT NULL DEFAULT 1"},
        {"half_hours", "INTEGER NOT NULL DEFAULT 0"},
        {"days", "INTEGER NOT NULL DEFAULT 1"},
        {"has_card", "INTEGER NOT NULL DEFAULT 0"},
        {"total_price", "REAL NOT NULL DEFAULT 0"},
        {"prepayment_amount", "REAL NOT NULL DEFAULT 0"},
        {"payment_type", "TEXT NOT NULL DEFAULT ''"},
        {"payment_status", "TEXT NOT NULL DEFAULT 'unpaid'"},
        {"status", "TEXT NOT NULL DEFAULT 'reserved'"},
        {"start_time", "TEXT"},
        {"end_time", "TEXT"},
        {"free_cancel_until", "TEXT"},
        {"created_at", "TEXT"},
        {"updated_at", "TEXT"},
        {"comment", "TEXT NOT NULL DEFAULT ''"},
        {"local_booking_id", "TEXT"},
        {"activated_group_id", "TEXT"},
        {"local_state", "TEXT NOT NULL DEFAULT ''"},
        {"cached_at", "TEXT NOT NULL"},
    },
    {},
    {
        {"idx_bookings_cache_point_status",
         "CREATE INDEX IF NOT EXISTS idx_bookings_cache_point_status ON bookings_cache (point_name, status, "
         "start_time)"},
        {"idx_bookings_cache_local",
         "CREATE INDEX IF NOT EXISTS idx_bookings_cache_local ON bookings_cache (local_booking_id)"},
    },
};

// service_ids and services_ids are two different columns, so check the spelling when binding
// values. The price isn't tied to its split by any constraint: a row inserted with price 1500 and
// no split columns holds labor_amount 0, parts_amount 0 and amount_split_explicit 0. The point
// index needs point_name, a flagged column, so on a table without it the column must be added
// before the index. A query by status across all points uses the first index, because the second
// leads with point_name.
const MainSchemaTable kRepairCacheTable = {
    "repair_cache",
    {
        {"id", "INTEGER PRIMARY KEY"},
        {"client_id", "INTEGER"},
        {"client_name", "TEXT NOT NULL DEFAULT ''"},
        {"client_phone", "TEXT NOT NULL DEFAULT ''"},
        {"point_id", "INTEGER", true},
        {"point_name", "TEXT NOT NULL DEFAULT ''", true},
        {"employee_id", "INTEGER"},
        {"service_ids", "TEXT NOT NULL DEFAULT ''"},
        {"service_names", "TEXT NOT NULL DEFAULT ''"},
        {"bike_name", "TEXT NOT NULL DEFAULT ''"},
        {"description", "TEXT NOT NULL DEFAULT ''"},
        {"price", "REAL NOT NULL DEFAULT 0"},
        {"labor_amount", "REAL NOT NULL DEFAULT 0", true},
        {"parts_amount", "REAL NOT NULL DEFAULT 0", true},
        {"amount_split_explicit", "INTEGER NOT NULL DEFAULT 0", true},
        {"payment_type", "TEXT NOT NULL DEFAULT ''"},
        {"payment_status", "TEXT NOT NULL DEFAULT 'unpaid'"},
        {"status", "TEXT NOT NULL DEFAULT 'pending'"},
        {"created_at", "TEXT"},
        {"closed_at", "TEXT"},
        {"updated_at", "TEXT"},
        {"admin_name", "TEXT NOT NULL DEFAULT ''"},
        {"services_ids", "TEXT NOT NULL DEFAULT ''"},
        {"parts_ids", "TEXT NOT NULL DEFAULT ''"},
        {"local_repair_id", "TEXT"},
        {"local_state", "TEXT NOT NULL DEFAULT ''"},
        {"cached_at", "TEXT NOT NULL"},
    },
    {},
    {
        {"idx_repair_cache_status",
         "CREATE INDEX IF NOT EXISTS idx_repair_cache_status ON repair_cache (status, created_at)"},
        {"idx_repair_cache_point_status",
         "CREATE INDEX IF NOT EXISTS idx_repair_cache_point_status ON repair_cache (point_name, status, created_at)"},
        {"idx_repair_cache_local",
         "CREATE INDEX IF NOT EXISTS idx_repair_cache_local ON repair_cache (local_repair_id)"},
    },
};

// The quantity index serves searches by stock level, such as quantity <= 2, and orders by name
// only within one quantity: the result runs through the names at 0, then at 1, then at 2. An
// alphabetical list of one point comes from the other index. No CHECK limits quantity, so the
// table accepts negative stock, and an omitted quantity is stored as 0, indistinguishable from
// sold out.
const MainSchemaTable kPartsCacheTable = {
    "parts_cache",
    {
        {"id", "INTEGER PRIMARY KEY"},
        {"name", "TEXT NOT NULL DEFAULT ''"},
        {"sku", "TEXT NOT NULL DEFAULT ''"},
        {"category", "TEXT NOT NULL DEFAULT ''", true},
        {"point_id", "INTEGER"},
        {"point_name", "TEXT NOT NULL DEFAULT ''"},
        {"quantity", "INTEGER NOT NULL DEFAULT 0"},
        {"purchase_price", "REAL NOT NULL DEFAULT 0"},
        {"selling_price", "REAL NOT NULL DEFAULT 0"},
        {"created_at", "TEXT"},
        {"local_ref", "TEXT", true},
        {"local_state", "TEXT NOT NULL DEFAULT ''", true},
        {"cached_at", "TEXT NOT NULL"},
    },
    {},
    {
        {"idx_parts_cache_point_name",
         "CREATE INDEX IF NOT EXISTS idx_parts_cache_point_name ON parts_cache (point_name, name)"},
        {"idx_parts_cache_quantity",
         "CREATE INDEX IF NOT EXISTS idx_parts_cache_quantity ON parts_cache (quantity, name)"},
    },
};

// Sorting by category and then name follows the index directly, but a search by name alone doesn't
// have its leading column to start from. labor_minutes defaults to 0, so a service with no
// recorded duration looks the same as one entered with zero minutes. local_ref stays NULL unless a
// writer sets it, while local_state is '' by default and can't be NULL.
const MainSchemaTable kServicesCacheTable = {
    "services_cache",
    {
        {"id", "INTEGER PRIMARY KEY"},
        {"name", "TEXT NOT NULL DEFAULT ''"},
        {"price", "REAL NOT NULL DEFAULT 0"},
        {"description", "TEXT NOT NULL DEFAULT ''"},
        {"category", "TEXT NOT NULL DEFAULT ''"},
        {"labor_minutes", "INTEGER NOT NULL DEFAULT 0", true},
        {"created_at", "TEXT"},
        {"local_ref", "TEXT", true},
        {"local_state", "TEXT NOT NULL DEFAULT ''"},
        {"cached_at", "TEXT NOT NULL"},
    },
    {},
    {
        {"idx_services_cache_name",
         "CREATE INDEX IF NOT EXISTS idx_services_cache_name ON services_cache (category, name)"},
    },
};

// The two percent columns are plain REAL values with no CHECK, so the table accepts 10 as readily
// as 0.1; readers and writers have to share one scale. Missing pay figures become 0, not NULL.
// Personal fields are NOT NULL with '' for unknown, whereas passport and address in the clients
// table may be NULL, so a test for a missing value differs between the two.
const MainSchemaTable kEmployeesCacheTable = {
    "employees_cache",
    {
        {"id", "INTEGER PRIMARY KEY"},
        {"name", "TEXT NOT NULL DEFAULT ''"},
        {"point_id", "INTEGER"},
        {"point_name", "TEXT NOT NULL DEFAULT ''"},
        {"phone", "TEXT NOT NULL DEFAULT ''"},
        {"passport", "TEXT NOT NULL DEFAULT ''"},
        {"address", "TEXT NOT NULL DEFAULT ''"},
        {"salary_per_shift", "REAL NOT NULL DEFAULT 0", true},
        {"repair_percent", "REAL NOT NULL DEFAULT 0", true},
        {"parts_percent", "REAL NOT NULL DEFAULT 0", true},
        {"created_at", "TEXT"},
        {"local_ref", "TEXT", true},
        {"local_state", "TEXT NOT NULL DEFAULT ''"},
        {"cached_at", "TEXT NOT NULL"},
    },
    {},
    {
        {"idx_employees_cache_name",
         "CREATE INDEX IF NOT EXISTS idx_employees_cache_name ON employees_cache (point_name, name)"},
    },
};

// Unlike the users table, this one has no password_hash column and doesn't make username unique:
// two cached rows with different ids may carry the same username, and a lookup by name must allow
// for that. permissions defaults to '{}', which parses as an empty JSON object, while the users
// table defaults to '', which isn't valid JSON.
const MainSchemaTable kUsersCacheTable = {
    "users_cache",
    {
        {"id", "INTEGER PRIMARY KEY"},
        {"username", "TEXT NOT NULL DEFAULT ''"},
        {"fullname", "TEXT NOT NULL DEFAULT ''"},
        {"role", "TEXT NOT NULL DEFAULT 'user'"},
        {"employee_id", "INTEGER"},
        {"permissions", "TEXT NOT NULL DEFAULT '{}'"},
        {"local_ref", "TEXT", true},
        {"local_state", "TEXT NOT NULL DEFAULT ''"},
        {"cached_at", "TEXT NOT NULL"},
    },
    {},
    {
        {"idx_users_cache_username", "CREATE INDEX IF NOT EXISTS idx_users_cache_username ON users_cache (username)"},
    },
};

// With id as the last index column, entries of one point that share a date still have a fixed
// order, which keeps paging stable. Dates are compared as text, so they sort chronologically only
// if every writer uses one format with the year first and zero-padded parts. An omitted date is ''
// and sorts before all others.
const MainSchemaTable kIncomeCacheTable = {
    "income_cache",
    {
        {"id", "INTEGER PRIMARY KEY"},
        {"date", "TEXT NOT NULL DEFAULT ''"},
        {"category", "TEXT NOT NULL DEFAULT ''"},
        {"amount", "REAL NOT NULL DEFAULT 0"},
        {"payment_type", "TEXT NOT NULL DEFAULT ''"},
        {"point_name", "TEXT NOT NULL DEFAULT ''"},
        {"employee_id", "INTEGER"},
        {"comment", "TEXT NOT NULL DEFAULT ''"},
        {"actor_name", "TEXT NOT NULL DEFAULT ''"},
        {"local_income_id", "TEXT", true},
        {"local_state", "TEXT NOT NULL DEFAULT ''", true},
        {"cached_at", "TEXT NOT NULL"},
    },
    {},
    {
        {"idx_income_cache_point_date",
         "CREATE INDEX IF NOT EXISTS idx_income_cache_point_date ON income_cache (point_name, date, id)"},
    },
};

// Close to income_cache, with the same index order, but the defaults differ: an expense saved
// without payment_type gets the Russian word for cash, where an income gets ''. Code that compares
// or groups payment types has to match that stored text exactly. entity_type and entity_id are
// independent nullable columns, so nothing here prevents a row with one set and the other NULL.
const MainSchemaTable kExpenseCacheTable = {
    "expense_cache",
    {
        {"id", "INTEGER PRIMARY KEY"},
        {"date", "TEXT NOT NULL DEFAULT ''"},
        {"category", "TEXT NOT NULL DEFAULT ''"},
        {"amount", "REAL NOT NULL DEFAULT 0"},
        {"comment", "TEXT NOT NULL DEFAULT ''"},
        {"payment_type", "TEXT NOT NULL DEFAULT 'Наличные'"},
        {"point_name", "TEXT NOT NULL DEFAULT ''"},
        {"employee_id", "INTEGER"},
        {"actor_name", "TEXT NOT NULL DEFAULT ''"},
        {"local_expense_id", "TEXT"},
        {"entity_type", "TEXT", true},
        {"entity_id", "TEXT", true},
        {"local_state", "TEXT NOT NULL DEFAULT ''"},
        {"cached_at", "TEXT NOT NULL"},
    },
    {},
    {
        {"idx_expense_cache_point_date",
         "CREATE INDEX IF NOT EXISTS idx_expense_cache_point_date ON expense_cache (point_name, date, id)"},
    },
};

// The only cache here without local_state, so a row has no place to record that it was changed
// locally. Names aren't unique: two ids may hold the same name. No index is declared beyond the
// primary key, so a lookup by name scans the table.
const MainSchemaTable kExpenseCategoriesCacheTable = {
    "expense_categories_cache",
    {
        {"id", "INTEGER PRIMARY KEY"},
        {"name", "TEXT NOT NULL DEFAULT ''"},
        {"cached_at", "TEXT NOT NULL"},
    },
    {},
    {},
};

// cash_end is 0 by default, so it can't show whether the cash was counted: a shift with cash_start
// 100 and cash_end 0 may be still open or closed with an empty drawer. is_cash_closed is the
// separate flag for that, also 0 when omitted. started_at and completed_at are nullable and carry
// no rule relating them to status, so whoever changes status must set them too.
const MainSchemaTable kShiftsCacheTable = {
    "shifts_cache",
    {
        {"id", "INTEGER PRIMARY KEY"},
        {"employee_id", "INTEGER", true},
        {"employee_name", "TEXT NOT NULL DEFAULT ''", true},
        {"point_name", "TEXT NOT NULL DEFAULT ''"},
        {"date", "TEXT NOT NULL DEFAULT ''"},
        {"status", "TEXT NOT NULL DEFAULT ''"},
        {"started_at", "TEXT"},
        {"completed_at", "TEXT"},
        {"schedule_source", "TEXT NOT NULL DEFAULT ''", true},
        {"cash_start", "REAL NOT NULL DEFAULT 0"},
        {"cash_end", "REAL NOT NULL DEFAULT 0"},
        {"cash_expected", "REAL NOT NULL DEFAULT 0", true},
        {"is_cash_closed", "INTEGER NOT NULL DEFAULT 0", true},
        {"local_shift_id", "TEXT"},
        {"local_state", "TEXT NOT NULL DEFAULT ''"},
        {"cached_at", "TEXT NOT NULL"},
    },
    {},
    {
        {"idx_shifts_cache_point_status",
         "CREATE INDEX IF NOT EXISTS idx_shifts_cache_point_status ON shifts_cache (point_name, status, date)"},
    },
};

// The status and created_at index lets a reader take operations of one status oldest first. It
// doesn't break ties between equal timestamps, so such rows have no promised order. status has no
// default and no CHECK, so a misspelled value is stored and the row is then missed by queries for
// the intended status. There is no retry time or lease column, and the back-fills in
// outbox_schema_backfills.cpp work on next_outbox_events, not on this table.
const MainSchemaTable kOutboxOperationsTable = {
    "outbox_operations",
    {
        {"id", "TEXT PRIMARY KEY"},
        {"device_id", "TEXT NOT NULL"},
        {"operation_type", "TEXT NOT NULL"},
        {"table_name", "TEXT NOT NULL"},
        {"row_id", "TEXT"},
        {"payload_json", "TEXT NOT NULL"},
        {"status", "TEXT NOT NULL"},
        {"created_at", "TEXT NOT NULL"},
        {"updated_at", "TEXT NOT NULL"},
        {"attempt_count", "INTEGER NOT NULL DEFAULT 0"},
        {"last_error", "TEXT"},
        {"server_response_json", "TEXT"},
    },
    {},
    {
        {"idx_outbox_status_created",
         "CREATE INDEX IF NOT EXISTS idx_outbox_status_created ON outbox_operations (status, created_at)"},
    },
};

}  // namespace nurv
