#include "support/remote_support_audit.h"

#include "core/async/async_time.h"
#include "core/base/errors.h"
#include "core/base/exception_text.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/database/main_schema_definition.h"
#include "core/json/lenient_values.h"
#include "core/net/api_client.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/redaction.h"

#include <chrono>

namespace nurv {

namespace {

std::string auditNow(RemoteSupportAuditStore& store) { return store.clock().now().toUtc().toIso8601(); }

bool isAuditRefusal(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiHttpError& http) {
        const int status = http.status();
        return status == 400 || status == 404 || status == 410 || status == 422;
    } catch (...) {
        return false;
    }
}

}  // namespace

RemoteSupportAuditStore::RemoteSupportAuditStore(MainDatabase& database, Clock& clock)
    : database_(&database), clock_(&clock) {}

SqliteDatabase& RemoteSupportAuditStore::ensureAuditSchema() {
    std::shared_ptr<SqliteDatabase> db = database_->open();
    if (ready_ != db) {
        for (const MainSchemaTable* table : {&kRemoteSupportAuditSequenceTable, &kRemoteSupportAuditOutboxTable,
                                             &kRemoteSupportAuditDeadLetterTable}) {
            createTable(*db, *table);
            createIndexes(*db, *table);
        }
        ready_ = db;
    }
    return *ready_;
}

std::string remoteActionRequestId(const std::string& sessionId, std::int64_t batchSequence) {
    std::string kept;
    for (char c : sessionId) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) kept.push_back(c);
    }
    if (kept.size() > 64) kept.resize(64);
    if (kept.empty()) throw ArgumentError("sessionId: Invalid session id");
    return "remote-action-" + kept + "-" + std::to_string(batchSequence);
}

RemoteSupportAuditBatch parseAuditOutboxRow(const Json& row) {
    RemoteSupportAuditBatch batch;
    batch.sessionId = remoteRecordText(row, "session_id");
    batch.deviceId = remoteRecordText(row, "device_id");
    batch.requestId = remoteRecordText(row, "request_id");
    batch.batchSequence = remoteRecordInteger(row, "batch_sequence");
    batch.actionType = remoteRecordText(row, "action_type");
    batch.actionCount = remoteRecordInteger(row, "action_count");
    const std::optional<Instant> created = Instant::parseIso8601(remoteRecordText(row, "created_at"));
    if (!created) throw FormatError("Remote support audit outbox has an invalid created_at value");
    batch.createdAt = created->toUtc();
    return batch;
}

std::int64_t recordRemoteInputAudit(RemoteSupportAuditStore& store, const std::string& sessionId,
                                    const std::string& deviceId, const std::string& actionType) {
    if (isBlank(sessionId) || isBlank(deviceId) || isBlank(actionType)) {
        throw ArgumentError("Remote support audit identity is incomplete");
    }
    SqliteDatabase& db = store.ensureAuditSchema();
    return db.transaction([&]() -> std::int64_t {
        const std::string now = auditNow(store);
        const std::optional<Json> collecting = db.queryOne(
            "SELECT request_id, action_count FROM remote_support_audit_outbox WHERE session_id = ? AND device_id = ? "
            "AND action_type = ? AND state = 'collecting' LIMIT 1",
            {sessionId, deviceId, actionType});
        if (collecting) {
            db.execute(
                "UPDATE remote_support_audit_outbox SET action_count = ?, updated_at = ? WHERE request_id = ?",
                {toIntLenient(collecting->at("action_count")) + 1, now, jsonTextForm(collecting->at("request_id"))});
        } else {
            std::int64_t last = 0;
            const std::optional<Json> sequence = db.queryOne(
                "SELECT device_id, last_batch_sequence FROM remote_support_audit_sequence WHERE session_id = ? LIMIT 1",
                {sessionId});
            if (sequence) {
                const std::string owner = remoteRecordText(*sequence, "device_id");
                if (!owner.empty() && owner != deviceId) {
                    throw StateError("Remote support audit session belongs to another device");
                }
                last = remoteRecordInteger(*sequence, "last_batch_sequence");
            } else {
                const Json max = db.queryValue(
                    "SELECT MAX(batch_sequence) AS max_sequence FROM remote_support_audit_outbox WHERE session_id = ?",
                    {sessionId});
                last = max.is_null() ? 0 : toIntLenient(max);
            }
            const std::int64_t next = last + 1;
            db.execute(
                "INSERT OR REPLACE INTO remote_support_audit_sequence (session_id, device_id, last_batch_sequence, "
                "updated_at) VALUES (?, ?, ?, ?)",
                {sessionId, deviceId, next, now});
            db.execute(
                "INSERT INTO remote_support_audit_outbox (session_id, device_id, request_id, batch_sequence, "
                "action_type, action_count, state, created_at, updated_at, attempt_count) "
                "VALUES (?, ?, ?, ?, ?, 1, 'collecting', ?, ?, 0)",
                {sessionId, deviceId, remoteActionRequestId(sessionId, next), next, actionType, now, now});
        }
        return toIntLenient(db.queryValue(
            "SELECT COALESCE(SUM(action_count), 0) AS total_count FROM remote_support_audit_outbox WHERE session_id = "
            "? AND state = 'collecting'",
            {sessionId}));
    });
}

void quarantineAuditBatch(RemoteSupportAuditStore& store, const std::string& error, const std::string& requestId,
                          const std::string& sessionId) {
    SqliteDatabase& db = store.ensureAuditSchema();
    db.transaction([&] {
        const int copied = db.execute(
            "INSERT OR REPLACE INTO remote_support_audit_dead_letter (request_id, session_id, device_id, "
            "batch_sequence, action_type, action_count, created_at, original_attempt_count, original_last_error, "
            "quarantine_error, quarantined_at) SELECT request_id, session_id, device_id, batch_sequence, action_type, "
            "action_count, created_at, attempt_count, last_error, ?, ? FROM remote_support_audit_outbox "
            "WHERE session_id = ? AND request_id = ?",
            {redactSecretText(error), auditNow(store), sessionId, requestId});
        if (copied == 0) throw StateError("Remote support audit batch was not found");
        db.execute("DELETE FROM remote_support_audit_outbox WHERE session_id = ? AND request_id = ?",
                   {sessionId, requestId});
    });
}

void recordAuditUploadFailure(RemoteSupportAuditStore& store, const std::string& sessionId,
                              const std::string& requestId, const std::string& error) {
    SqliteDatabase& db = store.ensureAuditSchema();
    db.execute(
        "UPDATE remote_support_audit_outbox SET attempt_count = attempt_count + 1, last_error = ?, updated_at = ? "
        "WHERE session_id = ? AND request_id = ?",
        {redactSecretText(error), auditNow(store), sessionId, requestId});
}

std::int64_t countAuditDeadLetters(RemoteSupportAuditStore& store, const std::string& deviceId) {
    SqliteDatabase& db = store.ensureAuditSchema();
    return toIntLenient(
        db.queryValue("SELECT COUNT(*) FROM remote_support_audit_dead_letter WHERE device_id = ?", {deviceId}));
}

QCoro::Task<RemoteSupportAuditEvent> postRemoteSupportAuditBatch(ApiClient* api, std::string deviceId,
                                                                 std::string deviceKey, std::string sessionId,
                                                                 RemoteSupportAuditBatch batch,
                                                                 std::vector<std::string> knownSecrets) {
    ApiRequestOptions options;
    options.body = Json{{"request_id", batch.requestId},
                        {"action_type", batch.actionType},
                        {"count", batch.actionCount},
                        {"duration_ms", 0},
                        {"batch_sequence", batch.batchSequence},
                        {"occurred_at", batch.createdAt.toUtc().toIso8601()}};
    options.deviceId = std::move(deviceId);
    options.deviceKey = std::move(deviceKey);
    options.knownSecrets = std::move(knownSecrets);
    options.attempts = 1;
    options.timeout = std::chrono::seconds(3);
    const std::string path = "/api/sync/remote-support/sessions/" + remoteSupportPathSegment(sessionId) + "/actions";
    const Json answer = co_await api->requestApiJson("POST", path, std::move(options));
    co_return parseRemoteSupportAuditEvent(answer);
}

QCoro::Task<void> flushRemoteSupportAudit(ApiClient* api, std::string deviceId, std::string deviceKey,
                                          RemoteSupportAuditStore* store, std::string sessionId,
                                          std::vector<std::string> knownSecrets) {
    std::vector<std::string> secrets = knownSecrets;
    secrets.push_back(trimText(deviceKey));
    {
        SqliteDatabase& db = store->ensureAuditSchema();
        db.execute(
            "UPDATE remote_support_audit_outbox SET state = 'ready', updated_at = ? WHERE session_id = ? AND state = "
            "'collecting'",
            {auditNow(*store), sessionId});
    }
    std::optional<std::string> firstRefusal;
    while (true) {
        const std::vector<Json> rows = store->ensureAuditSchema().query(
            "SELECT * FROM remote_support_audit_outbox WHERE session_id = ? AND state = 'ready' "
            "ORDER BY batch_sequence ASC LIMIT 50",
            {sessionId});
        if (rows.empty()) break;
        for (const Json& row : rows) {
            const RemoteSupportAuditBatch batch = parseAuditOutboxRow(row);
            if (batch.sessionId != sessionId || batch.deviceId != deviceId) {
                throw StateError("Remote support audit outbox identity does not match this device");
            }
            std::exception_ptr failure;
            bool refused = false;
            for (int attempt = 1; attempt <= 3; ++attempt) {
                failure = nullptr;
                try {
                    co_await postRemoteSupportAuditBatch(api, deviceId, deviceKey, sessionId, batch, knownSecrets);
                } catch (...) {
                    failure = std::current_exception();
                }
                if (!failure) break;
                if (isAuditRefusal(failure)) {
                    refused = true;
                    break;
                }
                if (attempt < 3) {
                    const std::chrono::milliseconds pause(attempt == 1 ? 100 : 300);
                    co_await sleepFor(&store->clock(), pause);
                }
            }
            if (!failure) {
                store->ensureAuditSchema().execute(
                    "DELETE FROM remote_support_audit_outbox WHERE session_id = ? AND request_id = ?",
                    {sessionId, batch.requestId});
                continue;
            }
            // what-for-code: the audit row's last error, redacted
            // A server may echo the credentials in its refusal.
            const std::string errorText = redactSecretValues(redactSecretText(exceptionText(failure)), secrets);
            if (refused) {
                quarantineAuditBatch(*store, errorText, batch.requestId, sessionId);
                if (!firstRefusal) firstRefusal = errorText;
                continue;
            }
            const std::string stored = "Remote support audit upload failed: " + errorText;
            recordAuditUploadFailure(*store, sessionId, batch.requestId, stored);
            throw StateError(stored);
        }
    }
    if (firstRefusal) throw StateError("Remote support audit was preserved in quarantine: " + *firstRefusal);
}

}  // namespace nurv
