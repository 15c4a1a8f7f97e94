/*
 * Supplies one SQL script as a string constant that stands as the expected side of a schema
 * comparison. The golden test runs it through executeScript on an in-memory database, opens a
 * second database with runMainDatabaseOpenSequence, and reads sqlite_master from both. Objects are
 * paired by type and name, then their stored SQL is compared as text once white space is evened
 * out. Line breaks and indentation are therefore free, but letter case, column order, defaults and
 * even an SQL comment inside a statement count. The test also expects 30 tables, 53 indexes and 6
 * triggers, so adding an object means changing those numbers too.
 */
#pragma once
// The main database's schema written out by hand, object by object:
// settings, reference and legacy tables, then entity cache, outbox and sync
// tables, then analytics, remote support audit and observation tables, then
// the triggers on the entity cache. It is kept apart from the code's own
// table list on purpose, so that a column out of order, a changed
// declaration or a wrong index column shows.

namespace nurv::testing {

// Statements run top to bottom, so each table must precede its indexes and triggers. The
// generation triggers count in text: a stored '41' becomes '42', and without the app_meta row the
// UPDATE changes nothing. The analytics triggers likewise need an existing 'business_analytics'
// row. The cash family indexes map 'cash/operations' and 'cash_operations' to one key, so both
// spellings sort together; SQLite uses such an index only for queries repeating the same CASE
// expression. The partial unique index on remote_support_audit_outbox allows one 'collecting'
// batch per session and action type, while 'ready' batches may be many.
inline constexpr const char* kMainSchemaGoldenSql = R"sql(
CREATE TABLE app_meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);

CREATE TABLE points (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  cached_at TEXT NOT NULL
);

CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  username TEXT NOT NULL UNIQUE,
  password_hash TEXT,
  fullname TEXT NOT NULL DEFAULT '',
  role TEXT NOT NULL DEFAULT 'user',
  employee_id INTEGER,
  permissions TEXT NOT NULL DEFAULT '',
  cached_at TEXT NOT NULL
);

CREATE TABLE clients (
  id INTEGER PRIMARY KEY,
  last_name TEXT NOT NULL DEFAULT '',
  first_name TEXT NOT NULL DEFAULT '',
  middle_name TEXT NOT NULL DEFAULT '',
  phone TEXT NOT NULL DEFAULT '',
  phone_normalized TEXT NOT NULL DEFAULT '',
  passport TEXT,
  address TEXT,
  referral_source TEXT,
  has_card INTEGER NOT NULL DEFAULT 0,
  created_at TEXT,
  photo_url TEXT,
  local_client_id TEXT,
  local_state TEXT NOT NULL DEFAULT '',
  cached_at TEXT NOT NULL
);

CREATE INDEX idx_clients_name ON clients (last_name, first_name, middle_name);

CREATE INDEX idx_clients_phone ON clients (phone_normalized, phone);

CREATE TABLE client_photo_outbox (
  local_id TEXT PRIMARY KEY,
  client_id INTEGER NOT NULL,
  filename TEXT NOT NULL,
  mime_type TEXT NOT NULL,
  data_url TEXT NOT NULL,
  photo_kind TEXT NOT NULL DEFAULT 'face',
  status TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  attempt_count INTEGER NOT NULL DEFAULT 0,
  last_error TEXT,
  next_attempt_at TEXT,
  server_photo_id INTEGER,
  server_document_id TEXT,
  server_owner_client_id TEXT
);

CREATE INDEX idx_client_photo_outbox_status ON client_photo_outbox (status, created_at);

CREATE INDEX idx_client_photo_outbox_due ON client_photo_outbox (status, next_attempt_at, created_at);

CREATE TABLE inventory_cache (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL DEFAULT '',
  category TEXT NOT NULL DEFAULT '',
  category_name TEXT NOT NULL DEFAULT '',
  point_id INTEGER,
  point_name TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT '',
  price REAL NOT NULL DEFAULT 0,
  size TEXT NOT NULL DEFAULT '',
  has_child_seat INTEGER NOT NULL DEFAULT 0,
  reserved_until TEXT,
  created_at TEXT,
  local_ref TEXT,
  local_state TEXT NOT NULL DEFAULT '',
  cached_at TEXT NOT NULL
);

CREATE INDEX idx_inventory_cache_point_status ON inventory_cache (point_name, status, name);

CREATE TABLE rental_cache (
  id INTEGER PRIMARY KEY,
  client_id INTEGER,
  client_name TEXT NOT NULL DEFAULT '',
  client_phone TEXT NOT NULL DEFAULT '',
  inventory_id INTEGER,
  inventory_name TEXT NOT NULL DEFAULT '',
  inventory_category TEXT NOT NULL DEFAULT '',
  point_name TEXT NOT NULL DEFAULT '',
  employee_id INTEGER,
  tariff_type TEXT NOT NULL DEFAULT 'hourly',
  hours INTEGER NOT NULL DEFAULT 1,
  half_hours INTEGER NOT NULL DEFAULT 0,
  days INTEGER NOT NULL DEFAULT 1,
  has_card INTEGER NOT NULL DEFAULT 0,
  price REAL NOT NULL DEFAULT 0,
  payment_type TEXT NOT NULL DEFAULT '',
  payment_status TEXT NOT NULL DEFAULT 'paid',
  status TEXT NOT NULL DEFAULT 'active',
  start_time TEXT,
  end_time TEXT,
  closed_at TEXT,
  created_at TEXT,
  group_id TEXT,
  local_state TEXT NOT NULL DEFAULT '',
  cached_at TEXT NOT NULL
);

CREATE INDEX idx_rental_cache_point_status ON rental_cache (point_name, status, start_time);

CREATE INDEX idx_rental_cache_group ON rental_cache (group_id);

CREATE TABLE bookings_cache (
  id INTEGER PRIMARY KEY,
  client_id INTEGER,
  client_name TEXT NOT NULL DEFAULT '',
  client_phone TEXT NOT NULL DEFAULT '',
  customer_name TEXT NOT NULL DEFAULT '',
  customer_phone TEXT NOT NULL DEFAULT '',
  inventory_id INTEGER,
  inventory_name TEXT NOT NULL DEFAULT '',
  inventory_category TEXT NOT NULL DEFAULT '',
  point_id INTEGER,
  point_name TEXT NOT NULL DEFAULT '',
  employee_id INTEGER,
  tariff_type TEXT NOT NULL DEFAULT 'hourly',
  hours INTEGER NOT NULL DEFAULT 1,
  half_hours INTEGER NOT NULL DEFAULT 0,
  days INTEGER NOT NULL DEFAULT 1,
  has_card INTEGER NOT NULL DEFAULT 0,
  total_price REAL NOT NULL DEFAULT 0,
  prepayment_amount REAL NOT NULL DEFAULT 0,
  payment_type TEXT NOT NULL DEFAULT '',
  payment_status TEXT NOT NULL DEFAULT 'unpaid',
  status TEXT NOT NULL DEFAULT 'reserved',
  start_time TEXT,
  end_time TEXT,
  free_cancel_until TEXT,
  created_at TEXT,
  updated_at TEXT,
  comment TEXT NOT NULL DEFAULT '',
  local_booking_id TEXT,
  activated_group_id TEXT,
  local_state TEXT NOT NULL DEFAULT '',
  cached_at TEXT NOT NULL
);

CREATE INDEX idx_bookings_cache_point_status ON bookings_cache (point_name, status, start_time);

CREATE INDEX idx_bookings_cache_local ON bookings_cache (local_booking_id);

CREATE TABLE repair_cache (
  id INTEGER PRIMARY KEY,
  client_id INTEGER,
  client_name TEXT NOT NULL DEFAULT '',
  client_phone TEXT NOT NULL DEFAULT '',
  point_id INTEGER,
  point_name TEXT NOT NULL DEFAULT '',
  employee_id INTEGER,
  service_ids TEXT NOT NULL DEFAULT '',
  service_names TEXT NOT NULL DEFAULT '',
  bike_name TEXT NOT NULL DEFAULT '',
  description TEXT NOT NULL DEFAULT '',
  price REAL NOT NULL DEFAULT 0,
  labor_amount REAL NOT NULL DEFAULT 0,
  parts_amount REAL NOT NULL DEFAULT 0,
  amount_split_explicit INTEGER NOT NULL DEFAULT 0,
  payment_type TEXT NOT NULL DEFAULT '',
  payment_status TEXT NOT NULL DEFAULT 'unpaid',
  status TEXT NOT NULL DEFAULT 'pending',
  created_at TEXT,
  closed_at TEXT,
  updated_at TEXT,
  admin_name TEXT NOT NULL DEFAULT '',
  services_ids TEXT NOT NULL DEFAULT '',
  parts_ids TEXT NOT NULL DEFAULT '',
  local_repair_id TEXT,
  local_state TEXT NOT NULL DEFAULT '',
  cached_at TEXT NOT NULL
);

CREATE INDEX idx_repair_cache_status ON repair_cache (status, created_at);

CREATE INDEX idx_repair_cache_point_status ON repair_cache (point_name, status, created_at);

CREATE INDEX idx_repair_cache_local ON repair_cache (local_repair_id);

CREATE TABLE parts_cache (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL DEFAULT '',
  sku TEXT NOT NULL DEFAULT '',
  category TEXT NOT NULL DEFAULT '',
  point_id INTEGER,
  point_name TEXT NOT NULL DEFAULT '',
  quantity INTEGER NOT NULL DEFAULT 0,
  purchase_price REAL NOT NULL DEFAULT 0,
  selling_price REAL NOT NULL DEFAULT 0,
  created_at TEXT,
  local_ref TEXT,
  local_state TEXT NOT NULL DEFAULT '',
  cached_at TEXT NOT NULL
);

CREATE INDEX idx_parts_cache_point_name ON parts_cache (point_name, name);

CREATE INDEX idx_parts_cache_quantity ON parts_cache (quantity, name);

CREATE TABLE services_cache (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL DEFAULT '',
  price REAL NOT NULL DEFAULT 0,
  description TEXT NOT NULL DEFAULT '',
  category TEXT NOT NULL DEFAULT '',
  labor_minutes INTEGER NOT NULL DEFAULT 0,
  created_at TEXT,
  local_ref TEXT,
  local_state TEXT NOT NULL DEFAULT '',
  cached_at TEXT NOT NULL
);

CREATE INDEX idx_services_cache_name ON services_cache (category, name);

CREATE TABLE employees_cache (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL DEFAULT '',
  point_id INTEGER,
  point_name TEXT NOT NULL DEFAULT '',
  phone TEXT NOT NULL DEFAULT '',
  passport TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '',
  salary_per_shift REAL NOT NULL DEFAULT 0,
  repair_percent REAL NOT NULL DEFAULT 0,
  parts_percent REAL NOT NULL DEFAULT 0,
  created_at TEXT,
  local_ref TEXT,
  local_state TEXT NOT NULL DEFAULT '',
  cached_at TEXT NOT NULL
);

CREATE INDEX idx_employees_cache_name ON employees_cache (point_name, name);

CREATE TABLE users_cache (
  id INTEGER PRIMARY KEY,
  username TEXT NOT NULL DEFAULT '',
  fullname TEXT NOT NULL DEFAULT '',
  role TEXT NOT NULL DEFAULT 'user',
  employee_id INTEGER,
  permissions TEXT NOT NULL DEFAULT '{}',
  local_ref TEXT,
  local_state TEXT NOT NULL DEFAULT '',
  cached_at TEXT NOT NULL
);

CREATE INDEX idx_users_cache_username ON users_cache (username);

CREATE TABLE income_cache (
  id INTEGER PRIMARY KEY,
  date TEXT NOT NULL DEFAULT '',
  category TEXT NOT NULL DEFAULT '',
  amount REAL NOT NULL DEFAULT 0,
  payment_type TEXT NOT NULL DEFAULT '',
  point_name TEXT NOT NULL DEFAULT '',
  employee_id INTEGER,
  comment TEXT NOT NULL DEFAULT '',
  actor_name TEXT NOT NULL DEFAULT '',
  local_income_id TEXT,
  local_state TEXT NOT NULL DEFAULT '',
  cached_at TEXT NOT NULL
);

CREATE INDEX idx_income_cache_point_date ON income_cache (point_name, date, id);

CREATE TABLE expense_cache (
  id INTEGER PRIMARY KEY,
  date TEXT NOT NULL DEFAULT '',
  category TEXT NOT NULL DEFAULT '',
  amount REAL NOT NULL DEFAULT 0,
  comment TEXT NOT NULL DEFAULT '',
  payment_type TEXT NOT NULL DEFAULT 'Наличные',
  point_name TEXT NOT NULL DEFAULT '',
  employee_id INTEGER,
  actor_name TEXT NOT NULL DEFAULT '',
  local_expense_id TEXT,
  entity_type TEXT,
  entity_id TEXT,
  local_state TEXT NOT NULL DEFAULT '',
  cached_at TEXT NOT NULL
);

CREATE INDEX idx_expense_cache_point_date ON expense_cache (point_name, date, id);

CREATE TABLE expense_categories_cache (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL DEFAULT '',
  cached_at TEXT NOT NULL
);

CREATE TABLE shifts_cache (
  id INTEGER PRIMARY KEY,
  employee_id INTEGER,
  employee_name TEXT NOT NULL DEFAULT '',
  point_name TEXT NOT NULL DEFAULT '',
  date TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT '',
  started_at TEXT,
  completed_at TEXT,
  schedule_source TEXT NOT NULL DEFAULT '',
  cash_start REAL NOT NULL DEFAULT 0,
  cash_end REAL NOT NULL DEFAULT 0,
  cash_expected REAL NOT NULL DEFAULT 0,
  is_cash_closed INTEGER NOT NULL DEFAULT 0,
  local_shift_id TEXT,
  local_state TEXT NOT NULL DEFAULT '',
  cached_at TEXT NOT NULL
);

CREATE INDEX idx_shifts_cache_point_status ON shifts_cache (point_name, status, date);

CREATE TABLE outbox_operations (
  id TEXT PRIMARY KEY,
  device_id TEXT NOT NULL,
  operation_type TEXT NOT NULL,
  table_name TEXT NOT NULL,
  row_id TEXT,
  payload_json TEXT NOT NULL,
  status TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  attempt_count INTEGER NOT NULL DEFAULT 0,
  last_error TEXT,
  server_response_json TEXT
);

CREATE INDEX idx_outbox_status_created ON outbox_operations (status, created_at);

CREATE TABLE next_entity_cache (
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  payload_json TEXT NOT NULL,
  operation TEXT NOT NULL DEFAULT 'upsert',
  revision INTEGER NOT NULL DEFAULT 1,
  point_id TEXT,
  changed_at TEXT,
  cached_at TEXT NOT NULL,
  business_date TEXT,
  cash_shift_id TEXT,
  cache_projection_version INTEGER NOT NULL DEFAULT 0,
  timeline_at TEXT NOT NULL DEFAULT '',
  status_key TEXT NOT NULL DEFAULT '',
  lifecycle_key TEXT NOT NULL DEFAULT '',
  parent_id TEXT,
  timeline_projection_version INTEGER NOT NULL DEFAULT 0,
  lifecycle_projection_version INTEGER NOT NULL DEFAULT 0,
  rental_point_id TEXT,
  PRIMARY KEY (entity_type, entity_id)
);

CREATE INDEX idx_next_entity_type_point ON next_entity_cache (entity_type, point_id);

CREATE INDEX idx_next_entity_type_changed ON next_entity_cache (entity_type, changed_at);

CREATE INDEX idx_next_cash_type_date ON next_entity_cache (entity_type, business_date, changed_at DESC, revision DESC, cached_at DESC) WHERE operation <> 'delete';

CREATE INDEX idx_next_cash_type_point_date ON next_entity_cache (entity_type, point_id, business_date, changed_at DESC, revision DESC, cached_at DESC) WHERE operation <> 'delete';

CREATE INDEX idx_next_cash_type_shift ON next_entity_cache (entity_type, cash_shift_id) WHERE operation <> 'delete';

CREATE INDEX idx_next_cash_projection_backfill ON next_entity_cache (entity_type, cache_projection_version);

CREATE INDEX idx_next_timeline_type_sort ON next_entity_cache (entity_type, timeline_at DESC, revision DESC, cached_at DESC, entity_id DESC) WHERE operation <> 'delete';

CREATE INDEX idx_next_timeline_type_point_sort ON next_entity_cache (entity_type, point_id, timeline_at DESC, revision DESC, cached_at DESC, entity_id DESC) WHERE operation <> 'delete';

CREATE INDEX idx_next_timeline_type_status_sort ON next_entity_cache (entity_type, status_key, timeline_at DESC, revision DESC, cached_at DESC, entity_id DESC) WHERE operation <> 'delete';

CREATE INDEX idx_next_timeline_type_lifecycle_sort ON next_entity_cache (entity_type, lifecycle_key, timeline_at DESC, revision DESC, cached_at DESC, entity_id DESC) WHERE operation <> 'delete';

CREATE INDEX idx_next_timeline_type_point_lifecycle_sort ON next_entity_cache (entity_type, point_id, lifecycle_key, timeline_at DESC, revision DESC, cached_at DESC, entity_id DESC) WHERE operation <> 'delete';

CREATE INDEX idx_next_timeline_parent ON next_entity_cache (entity_type, parent_id, entity_id) WHERE operation <> 'delete';

CREATE INDEX idx_next_rental_items_point_order ON next_entity_cache (rental_point_id, parent_id, changed_at, revision, cached_at) WHERE entity_type = 'rental_items' AND operation <> 'delete';

CREATE INDEX idx_next_timeline_projection_backfill ON next_entity_cache (entity_type, timeline_projection_version);

CREATE INDEX idx_next_lifecycle_projection_backfill ON next_entity_cache (entity_type, lifecycle_projection_version);

CREATE INDEX idx_next_cash_page_type_date ON next_entity_cache (entity_type, business_date DESC, timeline_at DESC, revision DESC, cached_at DESC, entity_id DESC) WHERE operation <> 'delete';

CREATE INDEX idx_next_cash_page_type_point_date ON next_entity_cache (entity_type, point_id, business_date DESC, timeline_at DESC, revision DESC, cached_at DESC, entity_id DESC) WHERE operation <> 'delete';

CREATE INDEX idx_next_cash_family_date ON next_entity_cache (CASE entity_type WHEN 'cash/operations' THEN 'cash_operations' WHEN 'cash/shifts' THEN 'cash_shifts' ELSE entity_type END, business_date DESC, timeline_at DESC, revision DESC, cached_at DESC, entity_type DESC, entity_id DESC) WHERE operation <> 'delete' AND entity_type IN ('cash_operations', 'cash/operations', 'cash_shifts', 'cash/shifts');

CREATE INDEX idx_next_cash_family_point_date ON next_entity_cache (CASE entity_type WHEN 'cash/operations' THEN 'cash_operations' WHEN 'cash/shifts' THEN 'cash_shifts' ELSE entity_type END, point_id, business_date DESC, timeline_at DESC, revision DESC, cached_at DESC, entity_type DESC, entity_id DESC) WHERE operation <> 'delete' AND entity_type IN ('cash_operations', 'cash/operations', 'cash_shifts', 'cash/shifts');

CREATE TABLE next_outbox_events (
  event_id TEXT PRIMARY KEY,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  operation TEXT NOT NULL DEFAULT 'upsert',
  payload_json TEXT NOT NULL,
  payload_hash TEXT NOT NULL,
  revision INTEGER NOT NULL DEFAULT 1,
  status TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  attempt_count INTEGER NOT NULL DEFAULT 0,
  retry_count INTEGER NOT NULL DEFAULT 0,
  local_sequence INTEGER NOT NULL DEFAULT 0,
  recovery_cycle_count INTEGER NOT NULL DEFAULT 0,
  first_sent_at TEXT,
  last_error TEXT,
  recovery_last_error TEXT,
  server_response_json TEXT,
  lease_expires_at TEXT,
  next_attempt_at TEXT,
  failure_class TEXT,
  submit_transport TEXT,
  lease_owner TEXT
);

CREATE INDEX idx_next_outbox_status_sequence ON next_outbox_events (status, local_sequence);

CREATE INDEX idx_next_outbox_entity_status ON next_outbox_events (entity_type, entity_id, status);

CREATE INDEX idx_next_outbox_status_lease ON next_outbox_events (status, lease_expires_at);

CREATE INDEX idx_next_outbox_status_due_sequence ON next_outbox_events (status, next_attempt_at, local_sequence);

CREATE UNIQUE INDEX idx_next_outbox_local_sequence ON next_outbox_events (local_sequence);

CREATE TABLE next_outbox_schema_meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);

CREATE TABLE next_outbox_sequence (
  singleton INTEGER PRIMARY KEY CHECK (singleton = 1),
  last_value INTEGER NOT NULL
);

CREATE TABLE next_reconciliation_tasks (
  event_id TEXT PRIMARY KEY,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  operation_id TEXT NOT NULL,
  reason TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  state TEXT NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  last_error TEXT,
  next_attempt_at TEXT,
  authoritative_state_restored INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX idx_next_reconciliation_state_created ON next_reconciliation_tasks (state, created_at);

CREATE TABLE next_analytics_projection_state (
  projection_key TEXT PRIMARY KEY,
  projection_version INTEGER NOT NULL,
  dirty INTEGER NOT NULL DEFAULT 1,
  dirty_reason TEXT,
  source_generation INTEGER NOT NULL DEFAULT 0,
  projected_generation INTEGER NOT NULL DEFAULT 0,
  last_rebuilt_at TEXT,
  last_error TEXT
);

CREATE TABLE next_analytics_contributions (
  source_type TEXT NOT NULL,
  source_id TEXT NOT NULL,
  fact_key TEXT NOT NULL,
  business_date TEXT NOT NULL,
  point_id TEXT NOT NULL DEFAULT '',
  client_key TEXT,
  clients_added INTEGER NOT NULL DEFAULT 0,
  club_cards_issued INTEGER NOT NULL DEFAULT 0,
  rental_count INTEGER NOT NULL DEFAULT 0,
  loyalty_rental_count INTEGER NOT NULL DEFAULT 0,
  night_rental_count INTEGER NOT NULL DEFAULT 0,
  daily_rental_count INTEGER NOT NULL DEFAULT 0,
  repair_count INTEGER NOT NULL DEFAULT 0,
  paid_repair_count INTEGER NOT NULL DEFAULT 0,
  repair_duration_count INTEGER NOT NULL DEFAULT 0,
  rental_revenue_minor INTEGER NOT NULL DEFAULT 0,
  repair_paid_minor INTEGER NOT NULL DEFAULT 0,
  repair_unpaid_minor INTEGER NOT NULL DEFAULT 0,
  repair_service_paid_minor INTEGER NOT NULL DEFAULT 0,
  repair_parts_paid_minor INTEGER NOT NULL DEFAULT 0,
  manual_income_minor INTEGER NOT NULL DEFAULT 0,
  part_sales_minor INTEGER NOT NULL DEFAULT 0,
  shop_bike_sales_minor INTEGER NOT NULL DEFAULT 0,
  expense_minor INTEGER NOT NULL DEFAULT 0,
  encashment_minor INTEGER NOT NULL DEFAULT 0,
  payroll_advance_minor INTEGER NOT NULL DEFAULT 0,
  cash_income_minor INTEGER NOT NULL DEFAULT 0,
  cash_expense_minor INTEGER NOT NULL DEFAULT 0,
  card_income_minor INTEGER NOT NULL DEFAULT 0,
  transfer_income_minor INTEGER NOT NULL DEFAULT 0,
  bonus_income_minor INTEGER NOT NULL DEFAULT 0,
  deposit_received_minor INTEGER NOT NULL DEFAULT 0,
  deposit_returned_minor INTEGER NOT NULL DEFAULT 0,
  deposit_forfeited_minor INTEGER NOT NULL DEFAULT 0,
  repair_duration_minutes INTEGER NOT NULL DEFAULT 0,
  projection_version INTEGER NOT NULL DEFAULT 1,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (source_type, source_id, fact_key)
);

CREATE INDEX idx_next_analytics_contribution_date_point ON next_analytics_contributions (business_date, point_id);

CREATE INDEX idx_next_analytics_contribution_client ON next_analytics_contributions (client_key, business_date, point_id) WHERE rental_count > 0 AND client_key IS NOT NULL AND client_key <> '';

CREATE TABLE next_analytics_daily (
  business_date TEXT NOT NULL,
  point_id TEXT NOT NULL DEFAULT '',
  clients_added INTEGER NOT NULL DEFAULT 0,
  club_cards_issued INTEGER NOT NULL DEFAULT 0,
  rental_count INTEGER NOT NULL DEFAULT 0,
  loyalty_rental_count INTEGER NOT NULL DEFAULT 0,
  night_rental_count INTEGER NOT NULL DEFAULT 0,
  daily_rental_count INTEGER NOT NULL DEFAULT 0,
  repair_count INTEGER NOT NULL DEFAULT 0,
  paid_repair_count INTEGER NOT NULL DEFAULT 0,
  repair_duration_count INTEGER NOT NULL DEFAULT 0,
  rental_revenue_minor INTEGER NOT NULL DEFAULT 0,
  repair_paid_minor INTEGER NOT NULL DEFAULT 0,
  repair_unpaid_minor INTEGER NOT NULL DEFAULT 0,
  repair_service_paid_minor INTEGER NOT NULL DEFAULT 0,
  repair_parts_paid_minor INTEGER NOT NULL DEFAULT 0,
  manual_income_minor INTEGER NOT NULL DEFAULT 0,
  part_sales_minor INTEGER NOT NULL DEFAULT 0,
  shop_bike_sales_minor INTEGER NOT NULL DEFAULT 0,
  expense_minor INTEGER NOT NULL DEFAULT 0,
  encashment_minor INTEGER NOT NULL DEFAULT 0,
  payroll_advance_minor INTEGER NOT NULL DEFAULT 0,
  cash_income_minor INTEGER NOT NULL DEFAULT 0,
  cash_expense_minor INTEGER NOT NULL DEFAULT 0,
  card_income_minor INTEGER NOT NULL DEFAULT 0,
  transfer_income_minor INTEGER NOT NULL DEFAULT 0,
  bonus_income_minor INTEGER NOT NULL DEFAULT 0,
  deposit_received_minor INTEGER NOT NULL DEFAULT 0,
  deposit_returned_minor INTEGER NOT NULL DEFAULT 0,
  deposit_forfeited_minor INTEGER NOT NULL DEFAULT 0,
  repair_duration_minutes INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (business_date, point_id)
);

CREATE INDEX idx_next_analytics_daily_point_date ON next_analytics_daily (point_id, business_date);

CREATE TABLE remote_support_audit_sequence (
  session_id TEXT PRIMARY KEY,
  device_id TEXT NOT NULL,
  last_batch_sequence INTEGER NOT NULL DEFAULT 0 CHECK (last_batch_sequence >= 0),
  updated_at TEXT NOT NULL
);

CREATE TABLE remote_support_audit_outbox (
  request_id TEXT PRIMARY KEY,
  session_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  batch_sequence INTEGER NOT NULL CHECK (batch_sequence >= 1),
  action_type TEXT NOT NULL,
  action_count INTEGER NOT NULL CHECK (action_count >= 1),
  state TEXT NOT NULL CHECK (state IN ('collecting', 'ready')),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  attempt_count INTEGER NOT NULL DEFAULT 0 CHECK (attempt_count >= 0),
  last_error TEXT,
  UNIQUE (session_id, batch_sequence)
);

CREATE UNIQUE INDEX idx_remote_support_audit_collecting ON remote_support_audit_outbox (session_id, action_type) WHERE state = 'collecting';

CREATE INDEX idx_remote_support_audit_ready ON remote_support_audit_outbox (session_id, state, batch_sequence);

CREATE TABLE remote_support_audit_dead_letter (
  request_id TEXT PRIMARY KEY,
  session_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  batch_sequence INTEGER NOT NULL CHECK (batch_sequence >= 1),
  action_type TEXT NOT NULL,
  action_count INTEGER NOT NULL CHECK (action_count >= 1),
  created_at TEXT NOT NULL,
  original_attempt_count INTEGER NOT NULL DEFAULT 0,
  original_last_error TEXT,
  quarantine_error TEXT NOT NULL,
  quarantined_at TEXT NOT NULL
);

CREATE INDEX idx_remote_support_audit_dead_letter_session ON remote_support_audit_dead_letter (session_id, batch_sequence);

CREATE TABLE nurv_shadow_observation_outbox (
  operation_id TEXT PRIMARY KEY,
  observed_at TEXT NOT NULL,
  contract_version INTEGER NOT NULL CHECK (contract_version = 2),
  platform TEXT NOT NULL CHECK (platform IN ('windows', 'android')),
  action TEXT NOT NULL,
  classification TEXT NOT NULL CHECK (classification IN ('match', 'mismatch', 'legacyOnly')),
  legacy_outcome TEXT NOT NULL CHECK (legacy_outcome IN ('allow', 'deny', 'requireConfirmation')),
  legacy_only_reason TEXT,
  candidate_status TEXT,
  candidate_outcome TEXT,
  candidate_ruleset_revision INTEGER,
  candidate_content_sha256 TEXT,
  attempt_count INTEGER NOT NULL DEFAULT 0 CHECK (attempt_count >= 0),
  last_error_code TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);

CREATE INDEX idx_nurv_shadow_observation_outbox_created ON nurv_shadow_observation_outbox (created_at, operation_id);

CREATE TRIGGER trg_next_report_source_generation_insert AFTER INSERT ON next_entity_cache
BEGIN
  UPDATE app_meta SET value = CAST(CAST(value AS INTEGER) + 1 AS TEXT)
  WHERE key = 'next_report_source_generation';
END;

CREATE TRIGGER trg_next_report_source_generation_update AFTER UPDATE ON next_entity_cache
BEGIN
  UPDATE app_meta SET value = CAST(CAST(value AS INTEGER) + 1 AS TEXT)
  WHERE key = 'next_report_source_generation';
END;

CREATE TRIGGER trg_next_report_source_generation_delete AFTER DELETE ON next_entity_cache
BEGIN
  UPDATE app_meta SET value = CAST(CAST(value AS INTEGER) + 1 AS TEXT)
  WHERE key = 'next_report_source_generation';
END;

CREATE TRIGGER trg_next_analytics_dirty_insert AFTER INSERT ON next_entity_cache
WHEN NEW.entity_type IN ('clients', 'rentals', 'rental_items', 'repairs', 'repair_services', 'repair_parts', 'cash_operations', 'cash/operations', 'parts', 'bikes', 'rental_points', 'employees', 'services', 'cash_shifts', 'cash/shifts')
BEGIN
  UPDATE next_analytics_projection_state
  SET dirty = 1, dirty_reason = 'source_insert', source_generation = source_generation + 1, last_error = NULL
  WHERE projection_key = 'business_analytics';
END;

CREATE TRIGGER trg_next_analytics_dirty_update AFTER UPDATE ON next_entity_cache
WHEN NEW.entity_type IN ('clients', 'rentals', 'rental_items', 'repairs', 'repair_services', 'repair_parts', 'cash_operations', 'cash/operations', 'parts', 'bikes', 'rental_points', 'employees', 'services', 'cash_shifts', 'cash/shifts')
BEGIN
  UPDATE next_analytics_projection_state
  SET dirty = 1, dirty_reason = 'source_update', source_generation = source_generation + 1, last_error = NULL
  WHERE projection_key = 'business_analytics';
END;

CREATE TRIGGER trg_next_analytics_dirty_delete AFTER DELETE ON next_entity_cache
WHEN OLD.entity_type IN ('clients', 'rentals', 'rental_items', 'repairs', 'repair_services', 'repair_parts', 'cash_operations', 'cash/operations', 'parts', 'bikes', 'rental_points', 'employees', 'services', 'cash_shifts', 'cash/shifts')
BEGIN
  UPDATE next_analytics_projection_state
  SET dirty = 1, dirty_reason = 'source_delete', source_generation = source_generation + 1, last_error = NULL
  WHERE projection_key = 'business_analytics';
END;
)sql";

}  // namespace nurv::testing
