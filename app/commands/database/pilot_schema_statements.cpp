/*
 * Holds the SQL text that creates the pilot database and hands it out in two ways: as one ordered
 * list for building an empty file, and as named groups or single statements for callers that need
 * a part. The larger list is assembled from the same constants and groups, so both ways give the
 * same text. Much of the data's rules live in the SQL itself: CHECKs tie columns of one row
 * together, and triggers freeze identities, refuse deletes and drop publications and baselines
 * once the data beneath them moves. Stored statements are compared with these texts on open, so a
 * change beyond white space makes files created with the earlier wording differ.
 */
#include "commands/database/pilot_schema_statements.h"

namespace nurv {

namespace {

// The eleven clauses that find a non-canonical UUID in NEW.<column>.
std::string pilotSchemaUuidRejectClauses(const std::string& column) {
    // Only OR joins the clauses, so the result can be put straight after WHEN or after another OR
    // without brackets. The text has no leading OR; the caller supplies it. The typeof clause also
    // covers NULL, for which the later comparisons would give NULL and so reject nothing.
    const std::string value = "NEW." + column;
    // Positions count from 1: hyphens stand at 9, 14, 19 and 24 of 36 characters. The GLOB over
    // the whole value lets a hyphen through anywhere, so the count of exactly 4 is what keeps a
    // fifth one out and leaves 32 lower-case hex digits. Position 15 is the version digit, 1 to 5,
    // and position 20 the variant digit, 8, 9, a or b; a well-formed version 7 UUID is therefore
    // refused, and so is the all-zero one.
    return "typeof(" + value + ") <> 'text'\n" +                                            //
           "  OR length(" + value + ") <> 36\n" +                                           //
           "  OR " + value + " <> lower(" + value + ")\n" +                                 //
           "  OR substr(" + value + ", 9, 1) <> '-'\n" +                                    //
           "  OR substr(" + value + ", 14, 1) <> '-'\n" +                                   //
           "  OR substr(" + value + ", 19, 1) <> '-'\n" +                                   //
           "  OR substr(" + value + ", 24, 1) <> '-'\n" +                                   //
           "  OR length(" + value + ") - length(replace(" + value + ", '-', '')) <> 4\n" +  //
           "  OR " + value + " GLOB '*[^0-9a-f-]*'\n" +                                     //
           "  OR substr(" + value + ", 15, 1) NOT GLOB '[1-5]'\n" +                         //
           "  OR substr(" + value + ", 20, 1) NOT GLOB '[89ab]'";
}

// A trigger without a WHEN clause, so each row the event touches aborts the statement.
// RAISE(ABORT) undoes that statement but leaves an open transaction open. The text goes between
// single quotes unescaped, so it must not contain one.
std::string pilotSchemaAbortTrigger(const std::string& name, const std::string& event, const std::string& table,
                                    const std::string& text) {
    return "CREATE TRIGGER " + name + "\nBEFORE " + event + " ON " + table + "\nBEGIN SELECT RAISE(ABORT, '" + text +
           "'); END";
}

const std::string kPilotMetaTable = R"sql(CREATE TABLE nurv_v3_meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL,
  updated_at TEXT NOT NULL
))sql";

// A row is leased exactly while its status is 'in_flight': the last CHECK wants all three lease
// columns set then and all three NULL otherwise. Going from 'in_flight' to 'retry' must therefore
// clear them in the same UPDATE. local_sequence is fixed by the identity trigger, whereas
// delivery_order may move and has its own unique index. The grants table named here is created
// later in the list; SQLite looks up the parent table when rows are written, not at CREATE.
const std::string kPilotCommandsTable = R"sql(CREATE TABLE nurv_v3_commands (
  operation_id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  offline_actor_grant_id TEXT NOT NULL REFERENCES nurv_v3_offline_grants(grant_id),
  envelope_json TEXT NOT NULL,
  envelope_sha256 TEXT NOT NULL CHECK(length(envelope_sha256)=64),
  local_sequence INTEGER NOT NULL CHECK(local_sequence >= 1),
  delivery_order INTEGER NOT NULL CHECK(delivery_order >= 1),
  status TEXT NOT NULL CHECK(status IN (
    'pending', 'in_flight', 'retry', 'pending_external', 'applied',
    'duplicate', 'conflict', 'rejected', 'attention'
  )),
  next_delivery_action TEXT NOT NULL DEFAULT 'submit' CHECK(
    next_delivery_action IN ('submit', 'probe', 'none')
  ),
  attempt_count INTEGER NOT NULL DEFAULT 0 CHECK(attempt_count >= 0),
  lease_token TEXT,
  lease_started_at TEXT,
  lease_expires_at TEXT,
  next_retry_at TEXT,
  last_attempt_at TEXT,
  last_error_code TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE(organization_id, device_id, local_sequence),
  CHECK(
    (status = 'in_flight' AND lease_token IS NOT NULL AND
      lease_started_at IS NOT NULL AND lease_expires_at IS NOT NULL) OR
    (status <> 'in_flight' AND lease_token IS NULL AND
      lease_started_at IS NULL AND lease_expires_at IS NULL)
  )
))sql";

// No two commands of one device may hold the same delivery_order. Since the order of an existing
// command can be raised, an update to a number already taken fails here even though the advance
// trigger lets it pass.
const std::string kPilotCommandsDeliveryOrderIndex =
    "CREATE UNIQUE INDEX idx_nurv_v3_commands_delivery_order\n"
    "ON nurv_v3_commands(organization_id, device_id, delivery_order)";

// Organization and device are matched first, then entries come in delivery order; status and the
// two times follow so that a scan can test them from the index entry before reading the command
// row.
const std::string kPilotCommandsClaimIndex =
    "CREATE INDEX idx_nurv_v3_commands_claim\n"
    "ON nurv_v3_commands(\n"
    "  organization_id, device_id, delivery_order, status, next_retry_at, lease_expires_at\n"
    ")";

// One counter row per organization and device. No trigger here checks its steps, unlike the
// delivery allocator, so the table itself only ensures that next_sequence is at least 1.
const std::string kPilotClientSequenceTable = R"sql(CREATE TABLE nurv_v3_client_sequence_state (
  organization_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  next_sequence INTEGER NOT NULL CHECK(next_sequence >= 1),
  updated_at TEXT NOT NULL,
  PRIMARY KEY(organization_id, device_id)
))sql";

// The CHECK alone does not fix the type of next_order or the size of its steps;
// deliverySequenceStateTriggerStatements adds both and must be installed with the table.
const std::string kPilotDeliverySequenceTable = R"sql(CREATE TABLE nurv_v3_delivery_sequence_state (
  organization_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  next_order INTEGER NOT NULL CHECK(next_order >= 1),
  updated_at TEXT NOT NULL,
  PRIMARY KEY(organization_id, device_id)
))sql";

// Keyed by organization and entity without the device, so a later write for the same entity
// replaces or updates the one row. Its source command has to exist first, as this reference is not
// deferred.
const std::string kPilotLocalProjectionShadowTable = R"sql(CREATE TABLE nurv_v3_local_projection_shadow (
  organization_id TEXT NOT NULL,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  revision INTEGER NOT NULL CHECK(revision >= 0),
  payload_json TEXT NOT NULL,
  payload_sha256 TEXT NOT NULL CHECK(length(payload_sha256)=64),
  source_operation_id TEXT NOT NULL REFERENCES nurv_v3_commands(operation_id),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY(organization_id, entity_type, entity_id)
))sql";

// A command can have several receipts, numbered from 1, and the table is append-only: a later
// outcome is a new row, not a change to an earlier one. The five statuses are a subset of those a
// command may have. server_change_cursor may be NULL, which its CHECK lets pass.
const std::string kPilotReceiptEventsTable = R"sql(CREATE TABLE nurv_v3_receipt_events (
  operation_id TEXT NOT NULL REFERENCES nurv_v3_commands(operation_id),
  receipt_sequence INTEGER NOT NULL CHECK(receipt_sequence >= 1),
  receipt_json TEXT NOT NULL,
  receipt_sha256 TEXT NOT NULL CHECK(length(receipt_sha256)=64),
  status TEXT NOT NULL CHECK(status IN (
    'applied', 'duplicate', 'conflict', 'rejected', 'pending_external'
  )),
  server_change_cursor INTEGER CHECK(server_change_cursor >= 0),
  received_at TEXT NOT NULL,
  PRIMARY KEY(operation_id, receipt_sequence)
))sql";

// One row per change, with the changes of an operation numbered from 1. group_terminal must equal
// the result of change_index = change_count: for a count of 3, rows 1 and 2 carry 0 and row 3
// carries 1. A delete has no payload and an upsert must have one. A 'command' row needs point and
// source device; a 'legacy_correction' row has neither and no source command. The table gets
// append-only triggers, so staged rows cannot be updated or removed after use.
const std::string kPilotChangeStagingTable = R"sql(CREATE TABLE nurv_v3_change_staging (
  organization_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  cursor INTEGER NOT NULL CHECK(cursor >= 1),
  operation_id TEXT NOT NULL,
  source_kind TEXT NOT NULL CHECK(source_kind IN ('command', 'legacy_correction')),
  source_command_id TEXT,
  point_id TEXT,
  source_device_id TEXT,
  change_index INTEGER NOT NULL CHECK(change_index >= 1),
  change_count INTEGER NOT NULL CHECK(change_count BETWEEN 1 AND 1024),
  group_terminal INTEGER NOT NULL CHECK(group_terminal IN (0, 1)),
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  operation TEXT NOT NULL CHECK(operation IN ('upsert', 'delete')),
  revision INTEGER NOT NULL CHECK(revision >= 0),
  payload_json TEXT,
  tombstone INTEGER NOT NULL CHECK(tombstone IN (0, 1)),
  occurred_at TEXT NOT NULL,
  changed_at TEXT NOT NULL,
  identity_sha256 TEXT NOT NULL CHECK(length(identity_sha256)=64),
  staged_at TEXT NOT NULL,
  PRIMARY KEY(organization_id, device_id, cursor),
  UNIQUE(organization_id, device_id, operation_id, change_index),
  CHECK(group_terminal = (change_index = change_count)),
  CHECK(
    (tombstone = 1 AND operation = 'delete' AND payload_json IS NULL) OR
    (tombstone = 0 AND operation = 'upsert' AND payload_json IS NOT NULL)
  ),
  CHECK(
    (source_kind = 'command' AND source_command_id = operation_id AND
      point_id IS NOT NULL AND source_device_id IS NOT NULL) OR
    (source_kind = 'legacy_correction' AND source_command_id IS NULL AND
      point_id IS NULL AND source_device_id IS NULL)
  )
))sql";

const std::string kPilotChangeStagingApplyIndex =
    "CREATE INDEX idx_nurv_v3_change_staging_apply\n"
    "ON nurv_v3_change_staging(organization_id, device_id, cursor)";

// A deletion stays as a row with tombstone 1 and both payload columns NULL, so its revision and
// source_cursor remain known. Readers must therefore test tombstone; the presence of a row does
// not mean that the entity is live.
const std::string kPilotEntityCacheTable = R"sql(CREATE TABLE nurv_v3_entity_cache (
  organization_id TEXT NOT NULL,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  revision INTEGER NOT NULL CHECK(revision >= 0),
  payload_json TEXT,
  payload_sha256 TEXT,
  tombstone INTEGER NOT NULL CHECK(tombstone IN (0, 1)),
  source_cursor INTEGER NOT NULL CHECK(source_cursor >= 1),
  source_operation_id TEXT NOT NULL,
  changed_at TEXT NOT NULL,
  PRIMARY KEY(organization_id, entity_type, entity_id),
  CHECK(
    (tombstone = 1 AND payload_json IS NULL AND payload_sha256 IS NULL) OR
    (tombstone = 0 AND payload_json IS NOT NULL AND length(payload_sha256)=64)
  )
))sql";

// The CHECKs keep ack <= applied <= delivered <= server head. With 8, 10, 10 and 12 the row is
// valid; an ack of 11 would be refused. When the cursors advance in separate UPDATEs, the head has
// to move first and the ack last; one UPDATE that sets them together is tested on its final values
// only.
const std::string kPilotCursorStateTable = R"sql(CREATE TABLE nurv_v3_cursor_state (
  organization_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  server_head_cursor INTEGER NOT NULL DEFAULT 0 CHECK(server_head_cursor >= 0),
  delivered_cursor INTEGER NOT NULL DEFAULT 0 CHECK(delivered_cursor >= 0),
  applied_cursor INTEGER NOT NULL DEFAULT 0 CHECK(applied_cursor >= 0),
  ack_cursor INTEGER NOT NULL DEFAULT 0 CHECK(ack_cursor >= 0),
  last_pull_at TEXT,
  enrolled_at TEXT,
  updated_at TEXT NOT NULL,
  PRIMARY KEY(organization_id, device_id),
  CHECK(ack_cursor <= applied_cursor),
  CHECK(applied_cursor <= delivered_cursor),
  CHECK(delivered_cursor <= server_head_cursor)
))sql";

// One scope per organization and device, so a device has one current snapshot. The UNIQUE over
// three columns looks redundant beside the unique snapshot_id, but the cache and the publications
// reference exactly these three, and SQLite requires a unique key on the referenced columns;
// without it writes to those tables fail with a foreign key mismatch.
const std::string kPilotDirectoryScopesTable = R"sql(CREATE TABLE nurv_v3_directory_scopes (
  organization_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  local_login_generation INTEGER NOT NULL CHECK(local_login_generation >= 1),
  user_id TEXT NOT NULL,
  user_authorization_epoch INTEGER NOT NULL CHECK(user_authorization_epoch >= 1),
  point_id TEXT NOT NULL,
  snapshot_id TEXT NOT NULL UNIQUE,
  snapshot_cursor INTEGER NOT NULL CHECK(snapshot_cursor >= 0),
  content_sha256 TEXT NOT NULL CHECK(length(content_sha256)=64),
  server_time TEXT NOT NULL,
  applied_at TEXT NOT NULL,
  PRIMARY KEY(organization_id, device_id),
  UNIQUE(organization_id, device_id, snapshot_id)
))sql";

// Each row names the snapshot it was built on. With foreign keys enforced, deleting the scope
// removes its rows, and the scope's snapshot_id cannot change while rows still cite it. A
// 'snapshot' row has no operation and may stand at cursor 0; a 'feed' row needs an operation and a
// cursor of at least 1. As in the entity cache, deletions remain as tombstones.
const std::string kPilotDirectoryCacheTable = R"sql(CREATE TABLE nurv_v3_directory_cache (
  organization_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  revision INTEGER NOT NULL CHECK(revision >= 0),
  payload_json TEXT,
  payload_sha256 TEXT,
  tombstone INTEGER NOT NULL CHECK(tombstone IN (0, 1)),
  source_cursor INTEGER NOT NULL CHECK(source_cursor >= 0),
  source_kind TEXT NOT NULL CHECK(source_kind IN ('snapshot', 'feed')),
  source_operation_id TEXT,
  baseline_snapshot_id TEXT NOT NULL,
  changed_at TEXT NOT NULL,
  stored_at TEXT NOT NULL,
  PRIMARY KEY(organization_id, device_id, entity_id),
  FOREIGN KEY(organization_id, device_id, baseline_snapshot_id)
    REFERENCES nurv_v3_directory_scopes(organization_id, device_id, snapshot_id)
    ON UPDATE RESTRICT ON DELETE CASCADE,
  CHECK(
    (tombstone = 1 AND payload_json IS NULL AND payload_sha256 IS NULL) OR
    (tombstone = 0 AND payload_json IS NOT NULL AND length(payload_sha256)=64)
  ),
  CHECK(
    (source_kind = 'snapshot' AND source_operation_id IS NULL) OR
    (source_kind = 'feed' AND source_operation_id IS NOT NULL AND source_cursor >= 1)
  )
))sql";

// With organization, device and tombstone given, entries come out ordered by entity_id, so the
// live entities of a device can be listed without a sort.
const std::string kPilotDirectoryCacheVisibleIndex =
    "CREATE INDEX idx_nurv_v3_directory_cache_visible\n"
    "ON nurv_v3_directory_cache(organization_id, device_id, tombstone, entity_id)";

// At most one publication per device, tied to the device's current scope. It has to be written
// after the cache rows it covers, because each later write to the cache removes it through the
// triggers below.
const std::string kPilotDirectoryPublicationsTable = R"sql(CREATE TABLE nurv_v3_directory_publications (
  organization_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  snapshot_id TEXT NOT NULL,
  published_cursor INTEGER NOT NULL CHECK(published_cursor >= 0),
  local_login_generation INTEGER NOT NULL CHECK(local_login_generation >= 1),
  authority_sha256 TEXT NOT NULL CHECK(length(authority_sha256)=64),
  published_at TEXT NOT NULL,
  PRIMARY KEY(organization_id, device_id),
  FOREIGN KEY(organization_id, device_id, snapshot_id)
    REFERENCES nurv_v3_directory_scopes(organization_id, device_id, snapshot_id)
    ON UPDATE RESTRICT ON DELETE CASCADE
))sql";

// Builds the insert and the update guard from one text, so the two cannot drift apart. The foreign
// key already ties a publication to its snapshot; the guard adds that the login generation
// matches, so a publication of generation 3 against a scope of generation 4 aborts. It also holds
// where foreign keys are not enforced.
std::string pilotPublicationGuard(const std::string& event) {
    // Anything but the exact text "INSERT" takes the update name, while the event itself goes into
    // the SQL as given; callers must pass "INSERT" or "UPDATE" in capitals.
    std::string lowerEvent = event == "INSERT" ? "insert" : "update";
    return "CREATE TRIGGER nurv_v3_directory_publication_" + lowerEvent + "_valid\n" + "BEFORE " + event +
           " ON nurv_v3_directory_publications\n" + R"sql(WHEN NOT EXISTS (
  SELECT 1
  FROM nurv_v3_directory_scopes AS scope
  WHERE scope.organization_id = NEW.organization_id
    AND scope.device_id = NEW.device_id
    AND scope.snapshot_id = NEW.snapshot_id
    AND scope.local_login_generation = NEW.local_login_generation
)
BEGIN
  SELECT RAISE(ABORT, 'NURV v3 directory publication scope mismatch');
END)sql";
}

// Storing one more row in a published directory withdraws its publication and, through the
// cascade, the client baselines under it. Filling the cache and publishing must therefore happen
// in that order.
const std::string kPilotPublicationInvalidateInsert =
    R"sql(CREATE TRIGGER nurv_v3_directory_publication_invalidate_insert
AFTER INSERT ON nurv_v3_directory_cache
BEGIN
  DELETE FROM nurv_v3_directory_publications
  WHERE organization_id = NEW.organization_id
    AND device_id = NEW.device_id;
END)sql";

// Both OLD and NEW keys are used: a row moved from one device to another changes two directories,
// and both publications have to go. An update that leaves the values as they were withdraws the
// publication too.
const std::string kPilotPublicationInvalidateUpdate =
    R"sql(CREATE TRIGGER nurv_v3_directory_publication_invalidate_update
AFTER UPDATE ON nurv_v3_directory_cache
BEGIN
  DELETE FROM nurv_v3_directory_publications
  WHERE (organization_id = OLD.organization_id AND device_id = OLD.device_id)
     OR (organization_id = NEW.organization_id AND device_id = NEW.device_id);
END)sql";

// A delete trigger has only OLD to work with. It also runs for rows that go through the cascade
// from a deleted scope, where the publication may already be gone; the DELETE then simply finds
// nothing.
const std::string kPilotPublicationInvalidateDelete =
    R"sql(CREATE TRIGGER nurv_v3_directory_publication_invalidate_delete
AFTER DELETE ON nurv_v3_directory_cache
BEGIN
  DELETE FROM nurv_v3_directory_publications
  WHERE organization_id = OLD.organization_id
    AND device_id = OLD.device_id;
END)sql";

// Fires when one of the listed columns is named in the SET clause, even if its value stays the
// same. An update of server_time or applied_at alone leaves the publication standing.
const std::string kPilotPublicationInvalidateScope = R"sql(CREATE TRIGGER nurv_v3_directory_publication_invalidate_scope
AFTER UPDATE OF user_id, user_authorization_epoch, point_id,
snapshot_id, snapshot_cursor, content_sha256
ON nurv_v3_directory_scopes
BEGIN
  DELETE FROM nurv_v3_directory_publications
  WHERE organization_id = OLD.organization_id
    AND device_id = OLD.device_id;
END)sql";

// Hangs under the device's publication: when that is withdrawn, the cascade removes all its
// baselines, so they must be stored again after a new publication. This needs foreign keys
// enforced, as the invalidation triggers delete only the publication. The hash columns are tested
// for length, not against the JSON they belong to.
const std::string kPilotMutationBaselinesTable = R"sql(CREATE TABLE nurv_v3_client_mutation_baselines (
  organization_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  client_id TEXT NOT NULL,
  snapshot_id TEXT NOT NULL,
  published_cursor INTEGER NOT NULL CHECK(published_cursor >= 0),
  local_login_generation INTEGER NOT NULL CHECK(local_login_generation >= 1),
  authority_sha256 TEXT NOT NULL CHECK(length(authority_sha256)=64),
  client_revision INTEGER NOT NULL CHECK(client_revision >= 0),
  club_card_revision INTEGER NOT NULL CHECK(club_card_revision >= 0),
  blacklist_revision INTEGER NOT NULL CHECK(blacklist_revision >= 0),
  blacklist_is_blacklisted INTEGER NOT NULL CHECK(blacklist_is_blacklisted IN (0, 1)),
  directory_payload_sha256 TEXT NOT NULL CHECK(length(directory_payload_sha256)=64),
  baseline_json TEXT NOT NULL,
  baseline_sha256 TEXT NOT NULL CHECK(length(baseline_sha256)=64),
  semantic_sha256 TEXT NOT NULL CHECK(length(semantic_sha256)=64),
  server_time TEXT NOT NULL,
  stored_at TEXT NOT NULL,
  PRIMARY KEY(organization_id, device_id, client_id),
  FOREIGN KEY(organization_id, device_id)
    REFERENCES nurv_v3_directory_publications(organization_id, device_id)
    ON UPDATE RESTRICT ON DELETE CASCADE
))sql";

// A baseline is accepted only if publication, scope, cursors and the client's cached row agree at
// that moment. The rows must thus be in place first: scope, cache, cursors, publication, then the
// baseline. Event names follow the same rule as in pilotPublicationGuard.
std::string pilotBaselineGuard(const std::string& event) {
    std::string lowerEvent = event == "INSERT" ? "insert" : "update";
    // Take a snapshot at cursor 40 published at 45: all four cursors must stand at 45, and the
    // client's cached row must be live, carry the same payload hash and have a source_cursor from
    // 40 to 45; 39 or 46 finds no match. A NULL on either side of a comparison also gives no
    // match, so the NOT EXISTS test then aborts the write.
    return "CREATE TRIGGER nurv_v3_client_mutation_baseline_" + lowerEvent + "_valid\n" + "BEFORE " + event +
           " ON nurv_v3_client_mutation_baselines\n" + R"sql(WHEN NOT EXISTS (
  SELECT 1
  FROM nurv_v3_directory_publications AS publication
  JOIN nurv_v3_directory_scopes AS scope
    ON scope.organization_id = publication.organization_id
   AND scope.device_id = publication.device_id
   AND scope.snapshot_id = publication.snapshot_id
  JOIN nurv_v3_cursor_state AS cursor
    ON cursor.organization_id = publication.organization_id
   AND cursor.device_id = publication.device_id
  JOIN nurv_v3_directory_cache AS cache
    ON cache.organization_id = publication.organization_id
   AND cache.device_id = publication.device_id
   AND cache.entity_id = NEW.client_id
  WHERE publication.organization_id = NEW.organization_id
    AND publication.device_id = NEW.device_id
    AND publication.snapshot_id = NEW.snapshot_id
    AND publication.published_cursor = NEW.published_cursor
    AND publication.local_login_generation = NEW.local_login_generation
    AND publication.authority_sha256 = NEW.authority_sha256
    AND scope.local_login_generation = NEW.local_login_generation
    AND cursor.server_head_cursor = NEW.published_cursor
    AND cursor.delivered_cursor = NEW.published_cursor
    AND cursor.applied_cursor = NEW.published_cursor
    AND cursor.ack_cursor = NEW.published_cursor
    AND cache.baseline_snapshot_id = NEW.snapshot_id
    AND cache.tombstone = 0
    AND cache.payload_sha256 = NEW.directory_payload_sha256
    AND cache.source_cursor >= scope.snapshot_cursor
    AND cache.source_cursor <= NEW.published_cursor
)
BEGIN
  SELECT RAISE(ABORT, 'NURV v3 client mutation baseline mismatch');
END)sql";
}

// Keeps the guard's cursor condition true after the insert. For baselines published at 45, moving
// only the server head to 46 deletes them, while an update that leaves all four cursors at 45
// keeps them. The publication row is not touched here.
const std::string kPilotBaselineInvalidateCursor =
    R"sql(CREATE TRIGGER nurv_v3_client_mutation_baseline_invalidate_cursor
AFTER UPDATE OF server_head_cursor, delivered_cursor, applied_cursor,
ack_cursor ON nurv_v3_cursor_state
BEGIN
  DELETE FROM nurv_v3_client_mutation_baselines
  WHERE organization_id = NEW.organization_id
    AND device_id = NEW.device_id
    AND (published_cursor <> NEW.server_head_cursor
      OR published_cursor <> NEW.delivered_cursor
      OR published_cursor <> NEW.applied_cursor
      OR published_cursor <> NEW.ack_cursor);
END)sql";

// Append-only and keyed by document and version, so a changed wording has to be stored under a new
// version; the old text remains for the challenges that refer to it.
const std::string kPilotConsentDocumentsTable = R"sql(CREATE TABLE nurv_v3_consent_documents (
  document_id TEXT NOT NULL,
  version TEXT NOT NULL,
  text TEXT NOT NULL,
  text_sha256 TEXT NOT NULL CHECK(length(text_sha256)=64),
  stored_at TEXT NOT NULL,
  PRIMARY KEY(document_id, version)
))sql";

// A challenge is free while both reserved columns are NULL, and the CHECK makes them change
// together. UNIQUE lets an operation reserve one challenge at most; SQLite does not count NULLs as
// equal, so many may be free. The reference to the command is deferred, so the reservation may be
// written before the command in one transaction, but the commit fails if the command is still
// absent. Document and grant have to exist beforehand.
const std::string kPilotConsentChallengesTable = R"sql(CREATE TABLE nurv_v3_consent_challenges (
  challenge_id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  offline_actor_grant_id TEXT NOT NULL REFERENCES nurv_v3_offline_grants(grant_id),
  consent_document_id TEXT NOT NULL,
  consent_version TEXT NOT NULL,
  consent_text_sha256 TEXT NOT NULL CHECK(length(consent_text_sha256)=64),
  challenge_json TEXT NOT NULL,
  challenge_sha256 TEXT NOT NULL CHECK(length(challenge_sha256)=64),
  issued_at TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  reserved_operation_id TEXT UNIQUE REFERENCES nurv_v3_commands(operation_id)
    DEFERRABLE INITIALLY DEFERRED,
  reserved_at TEXT,
  stored_at TEXT NOT NULL,
  FOREIGN KEY(consent_document_id, consent_version)
    REFERENCES nurv_v3_consent_documents(document_id, version),
  CHECK(
    (reserved_operation_id IS NULL AND reserved_at IS NULL) OR
    (reserved_operation_id IS NOT NULL AND reserved_at IS NOT NULL)
  )
))sql";

// Supports a search for one device's challenges by expiry; whether a challenge is already reserved
// is not in the index and has to be read from the row.
const std::string kPilotConsentChallengeAvailableIndex =
    "CREATE INDEX idx_nurv_v3_consent_challenge_available\n"
    "ON nurv_v3_consent_challenges(organization_id, device_id, expires_at, issued_at)";

// One row ties three commands together under the id of the activation command. The references are
// not deferred, so with foreign keys enforced all three commands must be inserted before the audit
// row. The table is append-only, hence the row has to be complete when written.
const std::string kPilotLocalAuditEventsTable = R"sql(CREATE TABLE nurv_v3_local_audit_events (
  operation_group_id TEXT PRIMARY KEY,
  event_kind TEXT NOT NULL CHECK(event_kind = 'offline_consent_group_enqueued'),
  organization_id TEXT NOT NULL,
  point_id TEXT NOT NULL,
  actor_user_id TEXT NOT NULL,
  actor_employee_id TEXT,
  device_id TEXT NOT NULL,
  offline_actor_grant_id TEXT NOT NULL REFERENCES nurv_v3_offline_grants(grant_id),
  issue_operation_id TEXT NOT NULL REFERENCES nurv_v3_commands(operation_id),
  consent_operation_id TEXT NOT NULL REFERENCES nurv_v3_commands(operation_id),
  activation_operation_id TEXT NOT NULL REFERENCES nurv_v3_commands(operation_id),
  occurred_at TEXT NOT NULL,
  detail_json TEXT NOT NULL,
  detail_sha256 TEXT NOT NULL CHECK(length(detail_sha256)=64),
  recorded_at TEXT NOT NULL,
  CHECK(operation_group_id = activation_operation_id)
))sql";

// The group id must be the id of an existing command. challenge_id is optional and has no
// REFERENCES, so the database does not test that such a challenge exists.
const std::string kPilotRuntimeMutationAuditTable = R"sql(CREATE TABLE nurv_v3_runtime_mutation_audit (
  operation_group_id TEXT PRIMARY KEY REFERENCES nurv_v3_commands(operation_id),
  event_kind TEXT NOT NULL CHECK(event_kind = 'runtime_typed_mutation_committed'),
  organization_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  offline_actor_grant_id TEXT NOT NULL REFERENCES nurv_v3_offline_grants(grant_id),
  operation_ids_json TEXT NOT NULL,
  contracts_json TEXT NOT NULL,
  intent_sha256 TEXT NOT NULL CHECK(length(intent_sha256)=64),
  binding_before_sha256 TEXT NOT NULL CHECK(length(binding_before_sha256)=64),
  binding_after_sha256 TEXT NOT NULL CHECK(length(binding_after_sha256)=64),
  challenge_id TEXT,
  occurred_at TEXT NOT NULL,
  recorded_at TEXT NOT NULL
))sql";

// Exactly one of protected_secret and secret_cleared_at is set. Clearing a secret means setting
// the first to NULL and the second to a time in one UPDATE; done in two, the first would break the
// CHECK.
const std::string kPilotOfflineGrantsTable = R"sql(CREATE TABLE nurv_v3_offline_grants (
  grant_id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  user_id TEXT NOT NULL,
  metadata_json TEXT NOT NULL,
  metadata_sha256 TEXT NOT NULL CHECK(length(metadata_sha256)=64),
  protected_secret TEXT,
  secret_cleared_at TEXT,
  issued_at TEXT NOT NULL,
  not_before TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  accept_until TEXT NOT NULL,
  stored_at TEXT NOT NULL,
  CHECK(
    (protected_secret IS NOT NULL AND secret_cleared_at IS NULL) OR
    (protected_secret IS NULL AND secret_cleared_at IS NOT NULL)
  )
))sql";

// The newest grant of a device comes first, and grant_id gives grants issued at the same time a
// fixed order.
const std::string kPilotOfflineGrantsScopeIndex =
    "CREATE INDEX idx_nurv_v3_offline_grants_scope\n"
    "ON nurv_v3_offline_grants(organization_id, device_id, issued_at DESC, grant_id)";

// IS NOT treats NULL as a value; with <> a comparison to NULL would give NULL and the change would
// slip through. Delivery order, status, attempts, lease, retry and error columns and updated_at
// are left out because they change as a command is delivered. A new column that must stay fixed
// has to be added here.
const std::string kPilotCommandsIdentityTrigger = R"sql(CREATE TRIGGER nurv_v3_commands_identity_immutable
BEFORE UPDATE ON nurv_v3_commands
WHEN NEW.operation_id IS NOT OLD.operation_id
  OR NEW.organization_id IS NOT OLD.organization_id
  OR NEW.device_id IS NOT OLD.device_id
  OR NEW.offline_actor_grant_id IS NOT OLD.offline_actor_grant_id
  OR NEW.envelope_json IS NOT OLD.envelope_json
  OR NEW.envelope_sha256 IS NOT OLD.envelope_sha256
  OR NEW.local_sequence IS NOT OLD.local_sequence
  OR NEW.created_at IS NOT OLD.created_at
BEGIN
  SELECT RAISE(ABORT, 'NURV v3 command identity is immutable');
END)sql";

const std::string kPilotCommandsNoDeleteTrigger = pilotSchemaAbortTrigger(
    "nurv_v3_commands_no_delete", "DELETE", "nurv_v3_commands", "NURV v3 commands are append-only");

// Tests the old status, so a command can enter 'attention' but no later update of that row
// succeeds, not even of updated_at. The UPDATE that sets the status must also write the error
// code, clear the lease and set whatever else is to be kept.
const std::string kPilotCommandsAttentionTrigger = R"sql(CREATE TRIGGER nurv_v3_commands_attention_terminal
BEFORE UPDATE ON nurv_v3_commands
WHEN OLD.status = 'attention'
BEGIN
  SELECT RAISE(ABORT, 'NURV v3 local attention is terminal');
END)sql";

// Only reserved_operation_id and reserved_at are left out, as reserving a challenge is the one
// change made after it is stored.
const std::string kPilotConsentChallengeIdentityTrigger =
    R"sql(CREATE TRIGGER nurv_v3_consent_challenge_identity_immutable
BEFORE UPDATE ON nurv_v3_consent_challenges
WHEN NEW.challenge_id IS NOT OLD.challenge_id
  OR NEW.organization_id IS NOT OLD.organization_id
  OR NEW.device_id IS NOT OLD.device_id
  OR NEW.offline_actor_grant_id IS NOT OLD.offline_actor_grant_id
  OR NEW.consent_document_id IS NOT OLD.consent_document_id
  OR NEW.consent_version IS NOT OLD.consent_version
  OR NEW.consent_text_sha256 IS NOT OLD.consent_text_sha256
  OR NEW.challenge_json IS NOT OLD.challenge_json
  OR NEW.challenge_sha256 IS NOT OLD.challenge_sha256
  OR NEW.issued_at IS NOT OLD.issued_at
  OR NEW.expires_at IS NOT OLD.expires_at
  OR NEW.stored_at IS NOT OLD.stored_at
BEGIN
  SELECT RAISE(ABORT, 'NURV v3 consent challenge is immutable');
END)sql";

// protected_secret and secret_cleared_at are left out so that a secret can be cleared while the
// rest of the grant stays as issued; stored_at is not compared either.
const std::string kPilotOfflineGrantIdentityTrigger = R"sql(CREATE TRIGGER nurv_v3_offline_grant_identity_immutable
BEFORE UPDATE ON nurv_v3_offline_grants
WHEN NEW.grant_id IS NOT OLD.grant_id
  OR NEW.organization_id IS NOT OLD.organization_id
  OR NEW.device_id IS NOT OLD.device_id
  OR NEW.user_id IS NOT OLD.user_id
  OR NEW.metadata_json IS NOT OLD.metadata_json
  OR NEW.metadata_sha256 IS NOT OLD.metadata_sha256
  OR NEW.issued_at IS NOT OLD.issued_at
  OR NEW.not_before IS NOT OLD.not_before
  OR NEW.expires_at IS NOT OLD.expires_at
  OR NEW.accept_until IS NOT OLD.accept_until
BEGIN
  SELECT RAISE(ABORT, 'NURV v3 offline grant identity is immutable');
END)sql";

// Commands, challenges and audit rows refer to grants, so a grant that is no longer needed loses
// its secret, not its row.
const std::string kPilotOfflineGrantsNoDeleteTrigger =
    pilotSchemaAbortTrigger("nurv_v3_offline_grants_no_delete", "DELETE", "nurv_v3_offline_grants",
                            "NURV v3 offline grants are durable metadata");

// Appends only the SQL, in the order of the group; the names are needed just for lookups. A group
// must therefore list its table before the indexes and triggers on it.
void appendPilotObjects(std::vector<std::string>& out, const PilotSchemaObjects& objects) {
    for (const PilotSchemaObject& object : objects) out.push_back(object.sql);
}

}  // namespace

// Builds a new pair on each call, as the text depends on the table. For "nurv_v3_receipt_events"
// the names are "nurv_v3_receipt_events_no_update" and "nurv_v3_receipt_events_no_delete". Inserts
// stay allowed.
PilotSchemaObjects appendOnlyTriggerStatements(const std::string& table) {
    return {
        {table + "_no_update",
         pilotSchemaAbortTrigger(table + "_no_update", "UPDATE", table, table + " is append-only")},
        {table + "_no_delete",
         pilotSchemaAbortTrigger(table + "_no_delete", "DELETE", table, table + " is append-only")},
    };
}

// These statements carry IF NOT EXISTS, so they can be run again on a file that has the objects;
// an existing object is then left as it is, even if its definition differs. SQLite stores a CREATE
// text without that clause, so a comparison with the stored text has to take it out first.
const PilotSchemaObjects& profileConsentSchemaStatements() {
    // The lambda runs once, on the first call, and the language makes that initialisation safe
    // across threads. The list is const afterwards, and the returned reference stays valid until
    // the program ends.
    static const PilotSchemaObjects objects = [] {
        // Parents come before children. Challenges cannot be updated, so a reservation is a row of
        // its own: the primary key allows one per challenge and the UNIQUE one per operation. Its
        // reference to the command is deferred and is tested at commit, so the reservation may
        // come first within the transaction.
        PilotSchemaObjects list = {
            {"nurv_v3_profile_documents", R"sql(CREATE TABLE IF NOT EXISTS nurv_v3_profile_documents (
    organization_id TEXT NOT NULL,
    document_id TEXT NOT NULL,
    version TEXT NOT NULL,
    text TEXT NOT NULL,
    text_sha256 TEXT NOT NULL CHECK(length(text_sha256)=64),
    stored_at TEXT NOT NULL,
    PRIMARY KEY(organization_id, document_id, version)
  ))sql"},
            {"nurv_v3_profile_challenges", R"sql(CREATE TABLE IF NOT EXISTS nurv_v3_profile_challenges (
    challenge_id TEXT PRIMARY KEY NOT NULL,
    organization_id TEXT NOT NULL,
    device_id TEXT NOT NULL,
    grant_id TEXT NOT NULL,
    document_id TEXT NOT NULL,
    version TEXT NOT NULL,
    challenge_json TEXT NOT NULL,
    challenge_sha256 TEXT NOT NULL CHECK(length(challenge_sha256)=64),
    issued_at TEXT NOT NULL,
    expires_at TEXT NOT NULL,
    stored_at TEXT NOT NULL,
    FOREIGN KEY(organization_id, document_id, version)
      REFERENCES nurv_v3_profile_documents(organization_id, document_id, version),
    FOREIGN KEY(grant_id) REFERENCES nurv_v3_offline_grants(grant_id)
  ))sql"},
            {"nurv_v3_profile_reservations", R"sql(CREATE TABLE IF NOT EXISTS nurv_v3_profile_reservations (
    challenge_id TEXT PRIMARY KEY NOT NULL,
    operation_id TEXT NOT NULL UNIQUE,
    confirmed_at TEXT NOT NULL,
    reserved_at TEXT NOT NULL,
    FOREIGN KEY(challenge_id) REFERENCES nurv_v3_profile_challenges(challenge_id),
    FOREIGN KEY(operation_id) REFERENCES nurv_v3_commands(operation_id)
      DEFERRABLE INITIALLY DEFERRED
  ))sql"},
            {"idx_nurv_v3_profile_available", R"sql(CREATE INDEX IF NOT EXISTS idx_nurv_v3_profile_available
    ON nurv_v3_profile_challenges(organization_id, device_id, grant_id, expires_at))sql"},
        };
        // Three tables and two events give six triggers, after the four objects above.
        // appendOnlyTriggerStatements would not do here: its message differs and it has no IF NOT
        // EXISTS, so the stored trigger text would change.
        for (const char* table :
             {"nurv_v3_profile_documents", "nurv_v3_profile_challenges", "nurv_v3_profile_reservations"}) {
            for (const char* event : {"update", "delete"}) {
                const std::string name = std::string(table) + "_no_" + event;
                // The name takes the event in lower case, the statement in capitals. The
                // std::string is needed because == on two char pointers would compare addresses,
                // not text.
                const std::string upper = std::string(event) == "update" ? "UPDATE" : "DELETE";
                list.push_back({name, "CREATE TRIGGER IF NOT EXISTS " + name + "\nBEFORE " + upper + " ON " + table +
                                          "\nBEGIN SELECT RAISE(ABORT, 'Profile consent material is immutable'); END"});
            }
        }
        return list;
    }();
    return objects;
}

// The primary key lets a bike be held by one reservation per organization; a second insert for the
// same bike fails until the first row is gone. There are no triggers here, so rows may be deleted
// to release a bike. The index finds the bikes of a command, which the primary key cannot do.
const PilotSchemaObjects& rentalBikeReservationStatements() {
    static const PilotSchemaObjects objects = {
        {"nurv_v3_rental_bike_reservations", R"sql(CREATE TABLE nurv_v3_rental_bike_reservations (
  organization_id TEXT NOT NULL,
  bike_id TEXT NOT NULL,
  operation_id TEXT NOT NULL REFERENCES nurv_v3_commands(operation_id),
  rental_id TEXT NOT NULL,
  envelope_sha256 TEXT NOT NULL CHECK(length(envelope_sha256)=64),
  PRIMARY KEY(organization_id, bike_id)
))sql"},
        {"nurv_v3_rental_reservations_operation",
         "CREATE INDEX nurv_v3_rental_reservations_operation ON nurv_v3_rental_bike_reservations(operation_id)"},
    };
    return objects;
}

// A returned item can have two rows under its command, one per entity_kind: item i1 with bike b7
// gives ('rental_item', i1) and ('bike', b7), and the last CHECK ties entity_id to the matching
// column. Both rows name item and bike. Updates abort, while deletes are not blocked, so a wrong
// overlay is removed and inserted again.
const PilotSchemaObjects& rentalCloseReturnOverlayStatements() {
    // The command guard reads the stored envelope, so the command must be inserted before its
    // overlays. Organization, device, envelope hash, contract and rental have to match, and one
    // single entry of returned_items must carry the same item, bike and end time.
    // expected_revision is compared with that entry for 'rental_item' rows only; for 'bike' rows
    // the entry's revision is not consulted.
    static const PilotSchemaObjects objects = {
        {"nurv_v3_rental_close_return_overlays", R"sql(CREATE TABLE nurv_v3_rental_close_return_overlays (
  organization_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  operation_id TEXT NOT NULL REFERENCES nurv_v3_commands(operation_id),
  rental_id TEXT NOT NULL,
  entity_kind TEXT NOT NULL CHECK(entity_kind IN ('rental_item', 'bike')),
  entity_id TEXT NOT NULL,
  rental_item_id TEXT NOT NULL,
  bike_id TEXT NOT NULL,
  expected_revision INTEGER NOT NULL CHECK(
    expected_revision BETWEEN 1 AND 2147483647
  ),
  actual_end_at TEXT NOT NULL,
  envelope_sha256 TEXT NOT NULL CHECK(length(envelope_sha256)=64),
  payload_json TEXT NOT NULL,
  payload_sha256 TEXT NOT NULL CHECK(length(payload_sha256)=64),
  created_at TEXT NOT NULL,
  PRIMARY KEY(operation_id, entity_kind, entity_id),
  UNIQUE(operation_id, entity_kind, rental_item_id),
  CHECK(
    (entity_kind='rental_item' AND entity_id=rental_item_id) OR
    (entity_kind='bike' AND entity_id=bike_id)
  )
))sql"},
        {"nurv_v3_rental_close_return_overlay_rental", R"sql(CREATE INDEX nurv_v3_rental_close_return_overlay_rental
ON nurv_v3_rental_close_return_overlays(
  organization_id, rental_id, operation_id
))sql"},
        {"nurv_v3_rental_close_return_overlay_no_update",
         R"sql(CREATE TRIGGER nurv_v3_rental_close_return_overlay_no_update
BEFORE UPDATE ON nurv_v3_rental_close_return_overlays
BEGIN
  SELECT RAISE(ABORT, 'rental close return overlay is immutable');
END)sql"},
        {"nurv_v3_rental_close_return_overlay_command_guard",
         R"sql(CREATE TRIGGER nurv_v3_rental_close_return_overlay_command_guard
BEFORE INSERT ON nurv_v3_rental_close_return_overlays
WHEN NOT EXISTS (
  SELECT 1 FROM nurv_v3_commands AS command
  WHERE command.operation_id=NEW.operation_id
    AND command.organization_id=NEW.organization_id
    AND command.device_id=NEW.device_id
    AND command.envelope_sha256=NEW.envelope_sha256
    AND json_valid(command.envelope_json)=1
    AND json_extract(command.envelope_json, '$.contract')='rental.close.v3'
    AND json_extract(command.envelope_json, '$.organization_id')=
      NEW.organization_id
    AND json_extract(command.envelope_json, '$.device_id')=NEW.device_id
    AND json_extract(command.envelope_json, '$.payload.rental_id')=
      NEW.rental_id
    AND EXISTS (
      SELECT 1
      FROM json_each(
        command.envelope_json, '$.payload.returned_items'
      ) AS item
      WHERE json_extract(item.value, '$.rental_item_id')=
          NEW.rental_item_id
        AND json_extract(item.value, '$.bike_id')=NEW.bike_id
        AND json_extract(item.value, '$.actual_end_at')=NEW.actual_end_at
        AND (
          NEW.entity_kind='bike' OR
          json_extract(item.value, '$.expected_revision')=
            NEW.expected_revision
        )
    )
)
BEGIN
  SELECT RAISE(ABORT, 'rental close overlay command mismatch');
END)sql"},
    };
    return objects;
}

// An intent is unique by operation, by permit and by receive event within its organization.
// verified_at must be the same text as reserved_at, while confirmed_at and attention_at are
// compared as times through julianday and may equal the reservation but not precede it. Attention
// time and code are set together, and the code must not be empty.
const PilotSchemaObjects& cashPayoutIntentStatements() {
    // After the insert only confirmation and attention can be filled in, each once: the identity
    // trigger compares them only when the old value is set. The no_replace trigger is needed
    // beside no_delete because INSERT OR REPLACE removes the conflicting row without firing delete
    // triggers unless recursive triggers are on. Its test covers the same three keys as the table,
    // so a new unique key has to be added there as well.
    static const PilotSchemaObjects objects = {
        {"nurv_v3_cash_payout_intents", R"sql(CREATE TABLE nurv_v3_cash_payout_intents (
  operation_id TEXT PRIMARY KEY NOT NULL,
  organization_id TEXT NOT NULL,
  receive_event_id TEXT NOT NULL,
  permit_id TEXT NOT NULL UNIQUE,
  permit_json TEXT NOT NULL CHECK(json_valid(permit_json)),
  permit_sha256 TEXT NOT NULL CHECK(length(permit_sha256)=64),
  intent_json TEXT NOT NULL CHECK(json_valid(intent_json)),
  intent_sha256 TEXT NOT NULL CHECK(length(intent_sha256)=64),
  reserved_at TEXT NOT NULL CHECK(julianday(reserved_at) IS NOT NULL),
  verified_at TEXT NOT NULL CHECK(verified_at=reserved_at),
  confirmed_at TEXT,
  attention_at TEXT,
  attention_code TEXT,
  UNIQUE(organization_id, receive_event_id),
  CHECK(confirmed_at IS NULL OR (
    julianday(confirmed_at) IS NOT NULL AND
    julianday(confirmed_at)>=julianday(reserved_at))),
  CHECK((attention_at IS NULL AND attention_code IS NULL) OR (
    attention_at IS NOT NULL AND attention_code IS NOT NULL AND
    length(attention_code)>0 AND julianday(attention_at) IS NOT NULL AND
    julianday(attention_at)>=julianday(reserved_at)))
))sql"},
        {"nurv_v3_cash_payout_intent_identity", R"sql(CREATE TRIGGER nurv_v3_cash_payout_intent_identity
BEFORE UPDATE ON nurv_v3_cash_payout_intents
WHEN NEW.operation_id IS NOT OLD.operation_id
  OR NEW.organization_id IS NOT OLD.organization_id
  OR NEW.receive_event_id IS NOT OLD.receive_event_id
  OR NEW.permit_id IS NOT OLD.permit_id
  OR NEW.permit_json IS NOT OLD.permit_json
  OR NEW.permit_sha256 IS NOT OLD.permit_sha256
  OR NEW.intent_json IS NOT OLD.intent_json
  OR NEW.intent_sha256 IS NOT OLD.intent_sha256
  OR NEW.reserved_at IS NOT OLD.reserved_at
  OR NEW.verified_at IS NOT OLD.verified_at
  OR (OLD.confirmed_at IS NOT NULL AND NEW.confirmed_at IS NOT OLD.confirmed_at)
  OR (OLD.attention_at IS NOT NULL AND (
    NEW.attention_at IS NOT OLD.attention_at OR
    NEW.attention_code IS NOT OLD.attention_code))
BEGIN SELECT RAISE(ABORT, 'cash payout intent is immutable'); END)sql"},
        {"nurv_v3_cash_payout_intent_no_delete", R"sql(CREATE TRIGGER nurv_v3_cash_payout_intent_no_delete
BEFORE DELETE ON nurv_v3_cash_payout_intents
BEGIN SELECT RAISE(ABORT, 'cash payout intent cannot be released'); END)sql"},
        {"nurv_v3_cash_payout_intent_no_replace", R"sql(CREATE TRIGGER nurv_v3_cash_payout_intent_no_replace
BEFORE INSERT ON nurv_v3_cash_payout_intents
WHEN EXISTS (SELECT 1 FROM nurv_v3_cash_payout_intents WHERE
  operation_id=NEW.operation_id OR permit_id=NEW.permit_id OR
  (organization_id=NEW.organization_id AND receive_event_id=NEW.receive_event_id))
BEGIN SELECT RAISE(ABORT, 'cash payout intent already reserved'); END)sql"},
    };
    return objects;
}

// A request can be stored before its permit is known. The permit and its hash are then filled in
// together, once; the CHECK refuses one without the other, and the trigger refuses a change after
// that. attention_code can likewise be set once, independently of the permit.
const PilotSchemaObjects& cashPayoutPermitCacheStatements() {
    // A request holds its organization and receive event for good: it cannot be deleted, and a
    // second one with another request_id aborts with 'cash payout request already exists'. Callers
    // should look for the existing row before they insert.
    static const PilotSchemaObjects objects = {
        {"nurv_v3_cash_payout_permit_cache", R"sql(CREATE TABLE nurv_v3_cash_payout_permit_cache (
  request_id TEXT PRIMARY KEY NOT NULL,
  organization_id TEXT NOT NULL,
  receive_event_id TEXT NOT NULL,
  scope_json TEXT NOT NULL CHECK(json_valid(scope_json)),
  scope_sha256 TEXT NOT NULL CHECK(length(scope_sha256)=64),
  requested_at TEXT NOT NULL,
  permit_json TEXT,
  permit_sha256 TEXT,
  attention_code TEXT,
  UNIQUE(organization_id, receive_event_id),
  CHECK((permit_json IS NULL AND permit_sha256 IS NULL) OR
    (permit_json IS NOT NULL AND json_valid(permit_json) AND
     permit_sha256 IS NOT NULL AND length(permit_sha256)=64))
))sql"},
        {"nurv_v3_cash_payout_cache_immutable", R"sql(CREATE TRIGGER nurv_v3_cash_payout_cache_immutable
BEFORE UPDATE ON nurv_v3_cash_payout_permit_cache
WHEN NEW.request_id IS NOT OLD.request_id
 OR NEW.organization_id IS NOT OLD.organization_id
 OR NEW.receive_event_id IS NOT OLD.receive_event_id
 OR NEW.scope_json IS NOT OLD.scope_json
 OR NEW.scope_sha256 IS NOT OLD.scope_sha256
 OR NEW.requested_at IS NOT OLD.requested_at
 OR (OLD.permit_json IS NOT NULL AND
   (NEW.permit_json IS NOT OLD.permit_json OR NEW.permit_sha256 IS NOT OLD.permit_sha256))
 OR (OLD.attention_code IS NOT NULL AND NEW.attention_code IS NOT OLD.attention_code)
BEGIN SELECT RAISE(ABORT, 'cash payout cache is immutable'); END)sql"},
        {"nurv_v3_cash_payout_cache_no_delete", R"sql(CREATE TRIGGER nurv_v3_cash_payout_cache_no_delete
BEFORE DELETE ON nurv_v3_cash_payout_permit_cache
BEGIN SELECT RAISE(ABORT, 'cash payout request cannot be released'); END)sql"},
        {"nurv_v3_cash_payout_cache_no_replace", R"sql(CREATE TRIGGER nurv_v3_cash_payout_cache_no_replace
BEFORE INSERT ON nurv_v3_cash_payout_permit_cache
WHEN EXISTS (SELECT 1 FROM nurv_v3_cash_payout_permit_cache WHERE
 request_id=NEW.request_id OR
 (organization_id=NEW.organization_id AND receive_event_id=NEW.receive_event_id))
BEGIN SELECT RAISE(ABORT, 'cash payout request already exists'); END)sql"},
    };
    return objects;
}

// The key is the hash of the observation, so queueing the same one twice aborts with 'cash
// observation already queued'. The database tests only the length of that hash. There are no
// foreign keys, so an observation can be queued whether or not its operation is stored here. A
// receipt can be set once; failure_code is not in the identity trigger and may change with each
// attempt.
const PilotSchemaObjects& cashObservationOutboxStatements() {
    static const PilotSchemaObjects objects = {
        {"nurv_v3_cash_observation_outbox", R"sql(CREATE TABLE nurv_v3_cash_observation_outbox (
  observation_sha256 TEXT PRIMARY KEY NOT NULL CHECK(length(observation_sha256)=64),
  observation_json TEXT NOT NULL CHECK(json_valid(observation_json)),
  operation_id TEXT NOT NULL,
  ownership_id TEXT NOT NULL,
  organization_id TEXT NOT NULL,
  point_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  user_id TEXT NOT NULL,
  queued_at TEXT NOT NULL CHECK(julianday(queued_at) IS NOT NULL),
  receipt_json TEXT CHECK(receipt_json IS NULL OR json_valid(receipt_json)),
  failure_code TEXT
))sql"},
        {"nurv_v3_cash_observation_identity", R"sql(CREATE TRIGGER nurv_v3_cash_observation_identity
BEFORE UPDATE ON nurv_v3_cash_observation_outbox
WHEN NEW.observation_sha256 IS NOT OLD.observation_sha256
  OR NEW.observation_json IS NOT OLD.observation_json
  OR NEW.operation_id IS NOT OLD.operation_id OR NEW.ownership_id IS NOT OLD.ownership_id
  OR NEW.organization_id IS NOT OLD.organization_id OR NEW.point_id IS NOT OLD.point_id
  OR NEW.device_id IS NOT OLD.device_id OR NEW.user_id IS NOT OLD.user_id
  OR NEW.queued_at IS NOT OLD.queued_at
  OR (OLD.receipt_json IS NOT NULL AND NEW.receipt_json IS NOT OLD.receipt_json)
BEGIN SELECT RAISE(ABORT, 'cash observation is immutable'); END)sql"},
        {"nurv_v3_cash_observation_no_delete", R"sql(CREATE TRIGGER nurv_v3_cash_observation_no_delete
BEFORE DELETE ON nurv_v3_cash_observation_outbox
BEGIN SELECT RAISE(ABORT, 'cash observation cannot be deleted'); END)sql"},
        {"nurv_v3_cash_observation_no_replace", R"sql(CREATE TRIGGER nurv_v3_cash_observation_no_replace
BEFORE INSERT ON nurv_v3_cash_observation_outbox
WHEN EXISTS (SELECT 1 FROM nurv_v3_cash_observation_outbox
WHERE observation_sha256=NEW.observation_sha256)
BEGIN SELECT RAISE(ABORT, 'cash observation already queued'); END)sql"},
    };
    return objects;
}

// Copies the constants above on the first call. That call must come after they are built, so not
// from the static initialiser of another source file, whose order relative to this one is not
// fixed. The same holds for the other functions that use these constants.
const PilotSchemaObjects& directoryScopeStatements() {
    static const PilotSchemaObjects objects = {
        {"nurv_v3_directory_scopes", kPilotDirectoryScopesTable},
        {"nurv_v3_directory_cache", kPilotDirectoryCacheTable},
        {"idx_nurv_v3_directory_cache_visible", kPilotDirectoryCacheVisibleIndex},
    };
    return objects;
}

// Some of these triggers sit on the scopes and cache tables, so directoryScopeStatements has to be
// installed first.
const PilotSchemaObjects& directoryPublicationStatements() {
    static const PilotSchemaObjects objects = {
        {"nurv_v3_directory_publications", kPilotDirectoryPublicationsTable},
        {"nurv_v3_directory_publication_insert_valid", pilotPublicationGuard("INSERT")},
        {"nurv_v3_directory_publication_update_valid", pilotPublicationGuard("UPDATE")},
        {"nurv_v3_directory_publication_invalidate_insert", kPilotPublicationInvalidateInsert},
        {"nurv_v3_directory_publication_invalidate_update", kPilotPublicationInvalidateUpdate},
        {"nurv_v3_directory_publication_invalidate_delete", kPilotPublicationInvalidateDelete},
        {"nurv_v3_directory_publication_invalidate_scope", kPilotPublicationInvalidateScope},
    };
    return objects;
}

// The last trigger sits on nurv_v3_cursor_state, which is not part of this group and must already
// exist, as must the publications group.
const PilotSchemaObjects& mutationBaselineStatements() {
    static const PilotSchemaObjects objects = {
        {"nurv_v3_client_mutation_baselines", kPilotMutationBaselinesTable},
        {"nurv_v3_client_mutation_baseline_insert_valid", pilotBaselineGuard("INSERT")},
        {"nurv_v3_client_mutation_baseline_update_valid", pilotBaselineGuard("UPDATE")},
        {"nurv_v3_client_mutation_baseline_invalidate_cursor", kPilotBaselineInvalidateCursor},
    };
    return objects;
}

// These five accessors give single statements by reference, the same constants that
// pilotSchemaCreationStatements copies, so a caller that creates or compares one object uses the
// wording of a new file.
const std::string& runtimeMutationAuditTableStatement() { return kPilotRuntimeMutationAuditTable; }
const std::string& commandsDeliveryOrderIndexStatement() { return kPilotCommandsDeliveryOrderIndex; }
const std::string& commandsClaimIndexStatement() { return kPilotCommandsClaimIndex; }
const std::string& deliverySequenceStateTableStatement() { return kPilotDeliverySequenceTable; }
const std::string& commandsAttentionTerminalTriggerStatement() { return kPilotCommandsAttentionTrigger; }

// The triggers keep the allocator gapless and permanent. A row may start at any integer from 1 up,
// but each update must add exactly 1: from 7 only 8 is accepted, so neither a repeat nor a
// reserved block of numbers is possible. Since the update trigger also fixes organization and
// device, it need not repeat the UUID test of the insert.
const PilotSchemaObjects& deliverySequenceStateTriggerStatements() {
    // The typeof tests are not covered by the table's CHECK: SQLite ranks text above numbers, so
    // 'abc' >= 1 is true, and 1.5 passes as well. Each UUID text starts without OR, hence the
    // joins written out between the parts.
    static const PilotSchemaObjects objects = {
        {"nurv_v3_delivery_sequence_state_insert_valid",
         "CREATE TRIGGER nurv_v3_delivery_sequence_state_insert_valid\n"
         "BEFORE INSERT ON nurv_v3_delivery_sequence_state\n"
         "WHEN " +
             pilotSchemaUuidRejectClauses("organization_id") + "\n  OR " + pilotSchemaUuidRejectClauses("device_id") +
             "\n  OR typeof(NEW.next_order) <> 'integer'\n"
             "  OR NEW.next_order < 1\n"
             "  OR typeof(NEW.updated_at) <> 'text'\n"
             "  OR length(NEW.updated_at) < 1\n"
             "BEGIN\n"
             "  SELECT RAISE(ABORT, 'NURV v3 delivery allocator insert is invalid');\n"
             "END"},
        {"nurv_v3_delivery_sequence_state_update_valid",
         R"sql(CREATE TRIGGER nurv_v3_delivery_sequence_state_update_valid
BEFORE UPDATE ON nurv_v3_delivery_sequence_state
WHEN NEW.organization_id IS NOT OLD.organization_id
  OR NEW.device_id IS NOT OLD.device_id
  OR typeof(NEW.next_order) <> 'integer'
  OR NEW.next_order <> OLD.next_order + 1
  OR typeof(NEW.updated_at) <> 'text'
  OR length(NEW.updated_at) < 1
BEGIN
  SELECT RAISE(ABORT, 'NURV v3 delivery allocator advance is invalid');
END)sql"},
        {"nurv_v3_delivery_sequence_state_no_delete",
         pilotSchemaAbortTrigger("nurv_v3_delivery_sequence_state_no_delete", "DELETE",
                                 "nurv_v3_delivery_sequence_state", "NURV v3 delivery allocator is durable")},
    };
    return objects;
}

// Moving a command to the back of the queue means raising its delivery_order: from 5, both 6 and 9
// are accepted, 5 and 4 abort. The update trigger fires whenever the column is named in the SET
// clause, so an UPDATE that writes the old number back also aborts; status changes must leave the
// column out.
const PilotSchemaObjects& deliveryOrderTriggerStatements() {
    static const PilotSchemaObjects objects = {
        {"nurv_v3_commands_delivery_order_insert_valid",
         R"sql(CREATE TRIGGER nurv_v3_commands_delivery_order_insert_valid
BEFORE INSERT ON nurv_v3_commands
WHEN typeof(NEW.delivery_order) <> 'integer' OR NEW.delivery_order < 1
BEGIN
  SELECT RAISE(ABORT, 'NURV v3 delivery order must be positive');
END)sql"},
        {"nurv_v3_commands_delivery_order_update_valid",
         R"sql(CREATE TRIGGER nurv_v3_commands_delivery_order_update_valid
BEFORE UPDATE OF delivery_order ON nurv_v3_commands
WHEN typeof(NEW.delivery_order) <> 'integer' OR NEW.delivery_order <= OLD.delivery_order
BEGIN
  SELECT RAISE(ABORT, 'NURV v3 delivery order must advance');
END)sql"},
    };
    return objects;
}

// Meant for an empty database: the first statement has no IF NOT EXISTS and fails where the table
// is present. The statements must run in the order given, as an index or trigger needs its table.
// Foreign keys may point forward, so commands can precede the grants they refer to.
std::vector<std::string> pilotSchemaCreationStatements() {
    std::vector<std::string> out = {
        kPilotMetaTable,          kPilotCommandsTable,       kPilotCommandsDeliveryOrderIndex,
        kPilotCommandsClaimIndex, kPilotClientSequenceTable, kPilotDeliverySequenceTable,
    };
    // These triggers belong to the delivery sequence table, the last entry of the list above.
    appendPilotObjects(out, deliverySequenceStateTriggerStatements());
    // The cursor state table has to be in before mutationBaselineStatements, which puts a trigger
    // on it.
    out.insert(out.end(), {kPilotLocalProjectionShadowTable, kPilotReceiptEventsTable, kPilotChangeStagingTable,
                           kPilotChangeStagingApplyIndex, kPilotEntityCacheTable, kPilotCursorStateTable});
    // Scopes and cache, then publications, then baselines: each group refers to the one before,
    // and the publication group adds triggers to the scopes and cache tables.
    appendPilotObjects(out, directoryScopeStatements());
    appendPilotObjects(out, directoryPublicationStatements());
    appendPilotObjects(out, mutationBaselineStatements());
    out.insert(out.end(), {kPilotConsentDocumentsTable, kPilotConsentChallengesTable,
                           kPilotConsentChallengeAvailableIndex, kPilotLocalAuditEventsTable,
                           kPilotRuntimeMutationAuditTable, kPilotOfflineGrantsTable, kPilotOfflineGrantsScopeIndex});
    out.push_back(kPilotCommandsIdentityTrigger);
    appendPilotObjects(out, deliveryOrderTriggerStatements());
    out.push_back(kPilotCommandsNoDeleteTrigger);
    out.push_back(kPilotCommandsAttentionTrigger);
    // Five tables with two triggers each. Consent challenges and offline grants are not among them
    // because a reservation and the clearing of a secret update their rows; they get column-wise
    // identity triggers instead.
    for (const char* table : {"nurv_v3_receipt_events", "nurv_v3_change_staging", "nurv_v3_local_audit_events",
                              "nurv_v3_runtime_mutation_audit", "nurv_v3_consent_documents"}) {
        appendPilotObjects(out, appendOnlyTriggerStatements(table));
    }
    out.insert(out.end(), {kPilotConsentChallengeIdentityTrigger, kPilotOfflineGrantIdentityTrigger,
                           kPilotOfflineGrantsNoDeleteTrigger});
    // The remaining groups build on commands and, for the profile challenges, on offline grants,
    // both created above. A new group has to be added here too, or new files will lack its
    // objects.
    appendPilotObjects(out, profileConsentSchemaStatements());
    appendPilotObjects(out, rentalBikeReservationStatements());
    appendPilotObjects(out, rentalCloseReturnOverlayStatements());
    appendPilotObjects(out, cashPayoutIntentStatements());
    appendPilotObjects(out, cashPayoutPermitCacheStatements());
    appendPilotObjects(out, cashObservationOutboxStatements());
    return out;
}

}  // namespace nurv
