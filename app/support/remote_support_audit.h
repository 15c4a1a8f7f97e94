#pragma once
// The audit outbox of remote input on the point computer: every input action
// is counted durably into a batch per session, device and action type
// before it may be applied; the batches are uploaded to the session's audit
// on the server, and batches the server refuses for good are kept in a
// dead-letter table.

#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "support/remote_support_records.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nurv {

class ApiClient;
class MainDatabase;
class SqliteDatabase;

class RemoteSupportAuditStore {
public:
    RemoteSupportAuditStore(MainDatabase& database, Clock& clock);

    // The database with the audit tables created (once; a failed creation
    // is tried again by the next use).
    SqliteDatabase& ensureAuditSchema();
    Clock& clock() { return *clock_; }

private:
    MainDatabase* database_;
    Clock* clock_;
    std::shared_ptr<SqliteDatabase> ready_;
};

struct RemoteSupportAuditBatch {
    std::string sessionId;
    std::string deviceId;
    std::string requestId;
    std::int64_t batchSequence = 0;
    std::string actionType;
    std::int64_t actionCount = 0;
    Instant createdAt;
};

// "remote-action-" + the session id's letters and digits (first 64) + "-" +
// the batch sequence; ArgumentError "sessionId: Invalid session id" when no
// letter or digit is left.
std::string remoteActionRequestId(const std::string& sessionId, std::int64_t batchSequence);

// FormatError "Remote support audit outbox has an invalid created_at value".
RemoteSupportAuditBatch parseAuditOutboxRow(const Json& row);

// Counts one action in one transaction; returns the session's collecting
// total over all action types.
std::int64_t recordRemoteInputAudit(RemoteSupportAuditStore& store, const std::string& sessionId,
                                    const std::string& deviceId, const std::string& actionType);

// Moves a refused batch to the dead letters in one transaction. The stored
// texts (here and in recordAuditUploadFailure) are cleared of keyed secrets.
void quarantineAuditBatch(RemoteSupportAuditStore& store, const std::string& error, const std::string& requestId,
                          const std::string& sessionId);
// attempt_count + 1 and last_error of a batch whose upload failed.
void recordAuditUploadFailure(RemoteSupportAuditStore& store, const std::string& sessionId,
                              const std::string& requestId, const std::string& error);
// The dead-letter rows of the device.
std::int64_t countAuditDeadLetters(RemoteSupportAuditStore& store, const std::string& deviceId);

// `knownSecrets`: values kept out of a refusal's text besides the device
// key (the session's ICE username and credential).
QCoro::Task<RemoteSupportAuditEvent> postRemoteSupportAuditBatch(ApiClient* api, std::string deviceId,
                                                                 std::string deviceKey, std::string sessionId,
                                                                 RemoteSupportAuditBatch batch,
                                                                 std::vector<std::string> knownSecrets = {});

// Seals the session's collecting batches and uploads every ready batch in
// batch order. A failure's text is stored and raised without the device key
// and `knownSecrets`.
QCoro::Task<void> flushRemoteSupportAudit(ApiClient* api, std::string deviceId, std::string deviceKey,
                                          RemoteSupportAuditStore* store, std::string sessionId,
                                          std::vector<std::string> knownSecrets = {});

}  // namespace nurv
