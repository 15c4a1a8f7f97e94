/*
 * Moves a device's change feed through three cursors in nurv_v3_cursor_state, using the rows of
 * nurv_v3_change_staging as the store between the steps. A pulled page is staged first and raises
 * the delivered cursor, complete groups are then applied and raise the applied cursor, and last an
 * acknowledgement raises the ack cursor. Each step checks its cursor against the one before it, so
 * ack stays at or below applied and applied at or below delivered. The coroutines check arguments,
 * open the shared connection and hand a lambda to retrySqliteWriteOnBusy; the Transaction
 * functions do the database work and refuse by throwing.
 */
#include "commands/database/pilot_change_feed.h"

#include "commands/database/client_pilot_database.h"
#include "commands/database/pilot_caused_problem.h"
#include "commands/database/pilot_login_generation.h"
#include "commands/database/pilot_return_feed.h"
#include "commands/database/pilot_staged_apply.h"
#include "commands/database/pilot_write_retry.h"
#include "commands/fields/pilot_problem.h"
#include "commands/staging/pilot_coded_readers.h"
#include "core/base/errors.h"
#include "core/json/contract_timestamps.h"
#include "core/json/value_coercion.h"

#include <algorithm>
#include <exception>
#include <iterator>

namespace nurv {

namespace {

// The INSERT text and the bound values are both made by walking this array, so their order cannot
// drift apart. A name added here must also be a member of the rows that stagedChangeToRow builds
// and a column of the table.
const char* const kChangeFeedStagingColumns[] = {
    "organization_id", "device_id",        "cursor",       "operation_id", "source_kind",    "source_command_id",
    "point_id",        "source_device_id", "change_index", "change_count", "group_terminal", "entity_type",
    "entity_id",       "operation",        "revision",     "payload_json", "tombstone",      "occurred_at",
    "changed_at",      "identity_sha256",  "staged_at"};

// The text is built on first use and kept, since the column list is fixed: 21 names joined by
// commas, then 21 question marks. Binding the values keeps their content out of the SQL text.
const std::string& changeFeedInsertStatement() {
    static const std::string statement = [] {
        std::string columns;
        std::string marks;
        for (const char* column : kChangeFeedStagingColumns) {
            columns += columns.empty() ? "" : ", ";
            marks += marks.empty() ? "?" : ", ?";
            columns += column;
        }
        return "INSERT INTO nurv_v3_change_staging (" + columns + ") VALUES (" + marks + ")";
    }();
    return statement;
}

// A missing row is passed on as a JSON null, so readChangeCursorState alone decides what the
// absent state looks like and callers get one type in both cases.
ChangeCursorState changeFeedCursorRow(SqliteDatabase& db, const std::string& organizationId,
                                      const std::string& deviceId) {
    const std::optional<Json> row = db.queryOne(
        "SELECT * FROM nurv_v3_cursor_state WHERE organization_id = ? AND device_id = ?", {organizationId, deviceId});
    return readChangeCursorState(row ? *row : Json(nullptr));
}

// Plain INSERT with no conflict clause: a row that breaks a constraint of the table must stop the
// page instead of replacing what was staged before.
void changeFeedInsertRow(SqliteDatabase& db, const Json& row) {
    SqlParams params;
    params.reserve(std::size(kChangeFeedStagingColumns));
    for (const char* column : kChangeFeedStagingColumns) params.push_back(row.at(column));
    try {
        db.execute(changeFeedInsertStatement(), params);
    } catch (const SqliteError& error) {
        // Busy says nothing about the row, so it leaves unchanged for the retry around the
        // transaction. Wrapped below, it would be reported as a collision.
        if (isSqliteBusyError(error)) throw;
        // Any other SQLite error gets this one code; the original stays reachable through cause().
        throw PilotCausedProblem("change_identity_collision", "Change operation/index identity is already staged.",
                                 std::current_exception());
    }
}

// The leading complete groups above the applied cursor among the next 1024
// staged rows. The groups are found over the columns that shape them; only
// the rows they cover are then read whole.
std::vector<std::vector<Json>> changeFeedCompleteGroups(SqliteDatabase& db, const std::string& organizationId,
                                                        const std::string& deviceId, std::int64_t appliedCursor,
                                                        int maxGroups) {
    // Five narrow columns are enough to find the group borders, so no payload is loaded for rows
    // that end up outside a complete group. The limit of 1024 rows equals the largest permitted
    // group; a smaller limit could never see such a group whole, and the applied cursor would stop
    // in front of it.
    const std::vector<Json> shapes = db.query(
        "SELECT cursor, operation_id, change_index, change_count, group_terminal FROM nurv_v3_change_staging WHERE "
        "organization_id = ? AND device_id = ? AND cursor > ? ORDER BY cursor ASC LIMIT ?",
        {organizationId, deviceId, appliedCursor, kStagedApplyReadLimit});
    const std::vector<std::vector<Json>> shaped = takeCompleteStagedGroups(shapes, maxGroups, appliedCursor);
    std::size_t covered = 0;
    for (const std::vector<Json>& group : shaped) covered += group.size();
    // An empty result tells the caller that nothing can be applied yet, and spares the second
    // read.
    if (covered == 0) return {};
    // Same filter and order as the first read, within the same transaction, so the first `covered`
    // rows are exactly the rows of the shaped groups. Changing one query without the other would
    // cut the groups at wrong places.
    const std::vector<Json> rows = db.query(
        "SELECT * FROM nurv_v3_change_staging WHERE organization_id = ? AND device_id = ? AND cursor > ? ORDER BY "
        "cursor ASC LIMIT ?",
        {organizationId, deviceId, appliedCursor, std::int64_t(covered)});
    std::vector<std::vector<Json>> groups;
    std::size_t position = 0;
    for (const std::vector<Json>& group : shaped) {
        // The sizes found above cut the flat list. Groups of 3 and 2 rows give covered = 5, and
        // the slices are rows 0 to 2 and rows 3 to 4.
        groups.emplace_back(rows.begin() + std::ptrdiff_t(position),
                            rows.begin() + std::ptrdiff_t(position + group.size()));
        position += group.size();
    }
    return groups;
}

// Ids are matched as text in the WHERE clauses, so each coroutine settles on the canonical form
// before it touches the database.
std::string changeFeedCanonicalId(const std::string& value, const char* name) {
    return requireCanonicalUuid(Json(value), name);
}

}  // namespace

// The row is read again after a possible insert, so the returned state is what the table holds and
// not a copy assembled here. `now` is used only for the insert; an existing row is left untouched.
ChangeCursorState loadChangeCursorState(SqliteDatabase& db, const std::string& organizationId,
                                        const std::string& deviceId, bool createIfMissing, const std::string& now) {
    const bool exists = db.queryOne("SELECT 1 FROM nurv_v3_cursor_state WHERE organization_id = ? AND device_id = ?",
                                    {organizationId, deviceId})
                            .has_value();
    // The new row has neither last_pull_at nor enrolled_at. The apply step relies on that: a
    // device without a recorded pull is not enrolled.
    if (!exists && createIfMissing)
        db.execute(
            "INSERT INTO nurv_v3_cursor_state (organization_id, device_id, server_head_cursor, delivered_cursor, "
            "applied_cursor, ack_cursor, last_pull_at, enrolled_at, updated_at) VALUES (?, ?, 0, 0, 0, 0, NULL, "
            "NULL, ?)",
            {organizationId, deviceId, now});
    return changeFeedCursorRow(db, organizationId, deviceId);
}

// Cursors up to the delivered one are replays and must match what is staged; cursors above it are
// new and are inserted. With delivered 10 and a page of 9, 10, 11, 12 ending at cursor 12, the
// first two are compared by digest, the last two are inserted, and delivered becomes 12. Any throw
// leaves the rows inserted so far to the rollback of the caller's transaction.
ChangeCursorState stageChangePageTransaction(SqliteDatabase& db, const std::string& organizationId,
                                             const std::string& deviceId, std::int64_t serverHeadCursor,
                                             std::int64_t cursor, const std::vector<StagedChange>& changes,
                                             std::optional<std::int64_t> localLoginGeneration, const std::string& now) {
    requireDirectoryLoginGeneration(db, organizationId, deviceId, localLoginGeneration);
    std::vector<Json> rows;
    rows.reserve(changes.size());
    for (const StagedChange& change : changes) rows.push_back(stagedChangeToRow(change, deviceId, now));
    // A close's feed group without its definitive receipt stops the page here.
    verifyIncomingReturnFeedGroups(db, deviceId, organizationId, rows);

    // Created when missing, because the closing UPDATE would otherwise match no row and the
    // cursors would be lost.
    const ChangeCursorState state = loadChangeCursorState(db, organizationId, deviceId, true, now);
    if (serverHeadCursor < state.serverHeadCursor)
        raisePilotProblem("change_head_regression", "Server change head cannot move backwards.");
    // An equal cursor is allowed: it is a repeated pull, or a pull that found nothing new.
    if (cursor < state.deliveredCursor)
        raisePilotProblem("change_cursor_regression", "A stale pull cannot move behind the durable delivered cursor.");
    const std::int64_t delivered = state.deliveredCursor;
    // Highest new cursor seen so far. It starts at delivered and replayed rows do not move it, so
    // after the loop last == delivered means that the page held nothing new.
    std::int64_t last = delivered;
    for (const Json& row : rows) {
        const std::int64_t changeCursor = row.at("cursor").get<std::int64_t>();
        if (changeCursor > delivered) {
            // Equal counts as a step back too: after 11, a second 11 is refused. Gaps are accepted
            // here, so 11 followed by 14 passes.
            if (changeCursor <= last)
                raisePilotProblem("change_cursor_regression",
                                  "New tenant changes must extend the durable cursor monotonically.");
            last = changeCursor;
        }
        const std::optional<Json> staged = db.queryOne(
            "SELECT identity_sha256 FROM nurv_v3_change_staging WHERE organization_id = ? AND "
            "device_id = ? AND cursor = ?",
            {organizationId, deviceId, changeCursor});
        if (staged) {
            // The digest stands for the whole change, so a replay is compared without reading its
            // payload. A matching row is skipped and keeps its first staged_at.
            if (staged->at("identity_sha256") != row.at("identity_sha256"))
                raisePilotProblem("change_identity_mismatch",
                                  "A staged tenant cursor already belongs to another change.");
            continue;
        }
        // Everything up to delivered was staged when that cursor was stored, so a hole there means
        // lost local data. Inserting the row now would hide the loss, and it might lie below the
        // applied cursor, where the apply step no longer looks.
        if (changeCursor <= delivered)
            raisePilotProblem("change_replay_missing", "A replayed durable cursor is missing from local staging.");
        changeFeedInsertRow(db, row);
    }
    // The delivered cursor may only move to a change that is really stored. With delivered 10 and
    // cursor 12, a page ending at 11 is refused, and so is an empty page, because last is then
    // still 10.
    if (cursor > delivered && last != cursor)
        raisePilotProblem("change_response_cursor_mismatch",
                          "Pull response cursor is not backed by its final tenant change.");
    // The reverse case: the page claims cursor 10, equal to delivered, yet carried a new change 11
    // that the stored cursor would not cover.
    if (cursor == delivered && last != delivered)
        raisePilotProblem("change_response_cursor_mismatch",
                          "Pull response cursor does not cover its newly staged changes.");
    // Runs for an empty page as well. The last_pull_at it sets is what lets the next apply enrol
    // the device even if no change ever arrived.
    db.execute(
        "UPDATE nurv_v3_cursor_state SET server_head_cursor = ?, delivered_cursor = ?, last_pull_at = ?, "
        "updated_at = ? WHERE organization_id = ? AND device_id = ?",
        {serverHeadCursor, std::max(delivered, cursor), now, now, organizationId, deviceId});
    return changeFeedCursorRow(db, organizationId, deviceId);
}

// The cache rows, the overlay release and the applied cursor are written in one transaction, so a
// group is never marked applied without its data, or the other way round. The returned counts
// cover this call only; more complete groups may remain staged above the returned cursor.
StagedApplyResult applyStagedChangeGroupsTransaction(SqliteDatabase& db, const std::string& organizationId,
                                                     const std::string& deviceId,
                                                     std::optional<std::int64_t> localLoginGeneration, int maxGroups,
                                                     const std::string& now) {
    requireDirectoryLoginGeneration(db, organizationId, deviceId, localLoginGeneration);
    const ChangeCursorState state = loadChangeCursorState(db, organizationId, deviceId, true, now);
    // Enrolment happens once, at the first apply after a recorded pull. It does not wait for later
    // groups that maxGroups left behind.
    const bool enrols = !state.enrolledAt && state.lastPullAt;
    const std::vector<std::vector<Json>> groups =
        changeFeedCompleteGroups(db, organizationId, deviceId, state.appliedCursor, maxGroups);
    // A first pull without changes still has to enrol the device, so this path writes enrolled_at
    // before it reports the unchanged cursor and zero counts.
    if (groups.empty()) {
        if (enrols)
            db.execute(
                "UPDATE nurv_v3_cursor_state SET enrolled_at = ?, updated_at = ? WHERE organization_id = ? AND "
                "device_id = ?",
                {now, now, organizationId, deviceId});
        return {state.appliedCursor, 0, 0};
    }
    std::int64_t changesApplied = 0;
    for (const std::vector<Json>& group : groups) {
        // A revision below the cached one refuses the group and stops the
        // application here until the data is repaired.
        for (const Json& row : group) applyStagedChangeRow(db, row, now);
        changesApplied += std::int64_t(group.size());
    }
    // Rows and groups are in ascending cursor order, so the last row of the last group holds the
    // highest cursor applied.
    const std::int64_t applied = readRowInteger(groups.back().back(), "cursor");
    // Staged rows are selected by the applied cursor alone, so this is where rows beyond the
    // delivered cursor are caught. The cache has already been written at this point; the throw
    // must reach the caller's transaction to undo it.
    if (state.deliveredCursor < applied)
        raisePilotProblem("applied_cursor_not_delivered", "Local cache cannot advance beyond the persisted pull.");
    // Comes after the cache rows are written, so the local overlay goes away only together with
    // the arrival of the server's version.
    releaseVerifiedReturnOverlays(db, deviceId, groups, organizationId);
    // The flag is bound as 1 or 0; with 0 the CASE writes the old enrolled_at back, so an earlier
    // enrolment time survives.
    db.execute(
        "UPDATE nurv_v3_cursor_state SET applied_cursor = ?, enrolled_at = CASE WHEN ? THEN ? ELSE enrolled_at END, "
        "updated_at = ? WHERE organization_id = ? AND device_id = ?",
        {applied, enrols ? 1 : 0, now, now, organizationId, deviceId});
    return {applied, std::int64_t(groups.size()), changesApplied};
}

// Checks that the cursor is applied and ends a unit of work, then raises the stored value. A lower
// cursor still has to pass both checks: with 20 stored, a valid 15 writes nothing and the state
// returned still shows 20.
ChangeCursorState recordAcknowledgedCursor(SqliteDatabase& db, const std::string& organizationId,
                                           const std::string& deviceId, std::int64_t cursor,
                                           std::optional<std::int64_t> localLoginGeneration, const std::string& now) {
    requireDirectoryLoginGeneration(db, organizationId, deviceId, localLoginGeneration);
    const ChangeCursorState state = loadChangeCursorState(db, organizationId, deviceId, true, now);
    if (state.appliedCursor < cursor)
        raisePilotProblem("ack_cursor_not_applied", "ACK is forbidden before the matching local apply commit.");
    // Zero means that nothing is acknowledged yet, so there is no group or snapshot it could end.
    if (cursor > 0) {
        // Two kinds of cursor end a complete unit: the terminal row of a staged group, or the
        // snapshot cursor of a directory scope, which need not have a staged row. The second query
        // runs only if the first finds nothing.
        const bool boundary =
            db.queryOne(
                  "SELECT 1 FROM nurv_v3_change_staging WHERE organization_id = ? AND device_id = ? AND "
                  "cursor = ? AND group_terminal = 1",
                  {organizationId, deviceId, cursor})
                .has_value() ||
            db.queryOne(
                  "SELECT 1 FROM nurv_v3_directory_scopes WHERE organization_id = ? AND device_id = ? AND "
                  "snapshot_cursor = ?",
                  {organizationId, deviceId, cursor})
                .has_value();
        if (!boundary)
            raisePilotProblem("ack_cursor_not_group_boundary",
                              "ACK cursor must end a complete operation group or snapshot.");
    }
    if (state.ackCursor < cursor)
        db.execute(
            "UPDATE nurv_v3_cursor_state SET ack_cursor = ?, updated_at = ? WHERE organization_id = ? AND "
            "device_id = ?",
            {cursor, now, organizationId, deviceId});
    return changeFeedCursorRow(db, organizationId, deviceId);
}

// A plain read outside any write transaction and without a login generation check. `database` is a
// raw pointer used inside the coroutine, so it must outlive the task.
QCoro::Task<ChangeCursorState> loadChangeCursorState(ClientPilotDatabase* database, std::string organizationId,
                                                     std::string deviceId) {
    const std::string organization = changeFeedCanonicalId(organizationId, "organizationId");
    const std::string device = changeFeedCanonicalId(deviceId, "deviceId");
    std::shared_ptr<SqliteDatabase> connection = co_await database->openClientPilotDatabaseShared();
    co_return changeFeedCursorRow(*connection, organization, device);
}

QCoro::Task<ChangeCursorState> stageChangePage(ClientPilotDatabase* database, std::string organizationId,
                                               std::string deviceId, std::int64_t serverHeadCursor, std::int64_t cursor,
                                               std::vector<Json> changes,
                                               std::optional<std::int64_t> localLoginGeneration, int maxChangeCount) {
    const std::string organization = changeFeedCanonicalId(organizationId, "organizationId");
    const std::string device = changeFeedCanonicalId(deviceId, "deviceId");
    // Checked before the connection is opened, as are the group rules below, so a malformed page
    // never starts a write transaction.
    if (cursor < 0 || cursor > serverHeadCursor)
        raisePilotProblem("change_cursor_invalid", "Pull cursor must be between zero and the server head.");
    if (maxChangeCount != kStagedGroupLimitSchema1 && maxChangeCount != kStagedGroupLimitSchema2)
        throw ArgumentError("maxChangeCount must be 64 or 1024.");
    std::vector<StagedChange> staged;
    staged.reserve(changes.size());
    for (const Json& change : changes) staged.push_back(buildStagedChange(change, organization, maxChangeCount));
    checkStagedChangeGroups(staged, cursor);
    // Taken once, unlike in the apply and acknowledge steps: a retried attempt stages the same
    // page with the same timestamp.
    const std::string now = formatUtcIsoTimestamp(database->now());
    std::shared_ptr<SqliteDatabase> connection = co_await database->openClientPilotDatabaseShared();
    // The captures are references to locals and by-value parameters. They live in the coroutine
    // frame, which stays alive until the awaited retry has finished.
    auto stage = [&](SqliteDatabase& db) {
        return stageChangePageTransaction(db, organization, device, serverHeadCursor, cursor, staged,
                                          localLoginGeneration, now);
    };
    co_return co_await retrySqliteWriteOnBusy(connection, &database->clock(), stage);
}

// maxGroups is an upper bound, and the row limit can bite first: with groups of 8 rows, one call
// reaches at most 1024 / 8 = 128 groups even if 256 were asked for. Callers go on until a call
// reports zero groups.
QCoro::Task<StagedApplyResult> applyStagedChangeGroups(ClientPilotDatabase* database, std::string organizationId,
                                                       std::string deviceId,
                                                       std::optional<std::int64_t> localLoginGeneration,
                                                       int maxGroups) {
    const std::string organization = changeFeedCanonicalId(organizationId, "organizationId");
    const std::string device = changeFeedCanonicalId(deviceId, "deviceId");
    if (maxGroups < 1 || maxGroups > kStagedApplyGroupLimit)
        throw ArgumentError("maxGroups must be between 1 and 256.");
    std::shared_ptr<SqliteDatabase> connection = co_await database->openClientPilotDatabaseShared();
    auto apply = [&](SqliteDatabase& db) {
        // Each attempt takes its own now: a retried transaction starts over.
        return applyStagedChangeGroupsTransaction(db, organization, device, localLoginGeneration, maxGroups,
                                                  formatUtcIsoTimestamp(database->now()));
    };
    co_return co_await retrySqliteWriteOnBusy(connection, &database->clock(), apply);
}

// A negative cursor is a mistake of the caller and raises ArgumentError; a cursor that is merely
// too early or inside a group is a coded problem raised in the transaction, where the stored state
// is known.
QCoro::Task<ChangeCursorState> storeChangeAcknowledgement(ClientPilotDatabase* database, std::string organizationId,
                                                          std::string deviceId, std::int64_t cursor,
                                                          std::optional<std::int64_t> localLoginGeneration) {
    if (cursor < 0) throw ArgumentError("cursor must be at least 0.");
    const std::string organization = changeFeedCanonicalId(organizationId, "organizationId");
    const std::string device = changeFeedCanonicalId(deviceId, "deviceId");
    std::shared_ptr<SqliteDatabase> connection = co_await database->openClientPilotDatabaseShared();
    auto acknowledge = [&](SqliteDatabase& db) {
        return recordAcknowledgedCursor(db, organization, device, cursor, localLoginGeneration,
                                        formatUtcIsoTimestamp(database->now()));
    };
    co_return co_await retrySqliteWriteOnBusy(connection, &database->clock(), acknowledge);
}

}  // namespace nurv
