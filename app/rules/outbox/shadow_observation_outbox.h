#pragma once
// The bounded durable queue of shadow observations in the main database
// (at most 512 rows, the oldest evicted first) and its upload in
// acknowledged batches of up to 64 to the organization's server. Telemetry:
// no failure here reaches the user.

#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "core/net/api_client.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

inline constexpr std::size_t kShadowOutboxCapacity = 512;
inline constexpr std::size_t kShadowOutboxBatchSize = 64;
inline constexpr const char* kShadowObservationsPath = "/api/nurv-rules/shadow-observations";
inline constexpr const char* kShadowAckIncomplete = "NURV shadow acknowledgement is incomplete.";

struct ShadowObservationRecord {
    std::string operation_id;
    Instant observed_at;
    Json observation;  // the ten redacted contract values, in contract order
};

// The JSON form of a record in a batch.
Json shadowObservationRecordJson(const ShadowObservationRecord& record);

// An acknowledgement that names only some of the ids sent: still a failure,
// but the rows it named may go.
class ShadowAcknowledgementIncomplete : public FormatError {
public:
    explicit ShadowAcknowledgementIncomplete(std::set<std::string> named)
        : FormatError(kShadowAckIncomplete), named_(std::move(named)) {}
    const std::set<std::string>& named() const { return named_; }

private:
    std::set<std::string> named_;
};

// The acknowledged set of an answer to the batch of `sent` ids; FormatError
// "Invalid NURV shadow acknowledgement." for a malformed answer,
// ShadowAcknowledgementIncomplete when it names another set.
std::set<std::string> readShadowAcknowledgement(const Json& answer, const std::vector<std::string>& sent);

// POSTs the batch with the device headers (12 s, one attempt) and reads the
// acknowledgement.
QCoro::Task<std::set<std::string>> uploadShadowObservations(ApiClient* api, std::string deviceId, std::string deviceKey,
                                                            std::vector<ShadowObservationRecord> records);

class ShadowObservationOutbox {
public:
    using IdSource = std::function<std::string()>;
    ShadowObservationOutbox(MainDatabase& database, const Clock& clock, IdSource newId = {});

    // Redacts, then in one transaction evicts the oldest rows down to 511
    // and inserts the observation. Gives its operation id. With `busyWait`,
    // SQLite waits at most that long for another connection's lock (the
    // connection's own wait comes back afterwards).
    std::string enqueueShadowObservation(const Json& observation,
                                         std::optional<std::chrono::milliseconds> busyWait = std::nullopt);
    // Up to 64 rows, oldest first. A row that no longer passes the checks is
    // deleted here, so that it cannot stop every later flush.
    std::vector<ShadowObservationRecord> loadPendingShadowObservations();
    void acknowledgeShadowObservations(const std::set<std::string>& ids);
    void markShadowObservationsFailed(const std::vector<ShadowObservationRecord>& records);
    // One load, upload and acknowledgement pass; a failure marks the batch
    // failed (rows an incomplete acknowledgement named are deleted first)
    // and reaches the caller.
    QCoro::Task<void> flushShadowObservations(ApiClient* api, std::string deviceId, std::string deviceKey);

private:
    std::shared_ptr<SqliteDatabase> openTable();

    MainDatabase& database_;
    const Clock& clock_;
    IdSource newId_;
};

// SQLite's wait for the main database's lock when the sink enqueues.
inline constexpr std::chrono::milliseconds kShadowSinkBusyWait{50};

// The guard's observation sink: it returns at once and enqueues the
// observation on a later turn of the event loop (after the click that made
// it has been drawn), waiting at most kShadowSinkBusyWait for the main
// database's lock; observations handed over meanwhile follow in order. A
// refusal or a database failure leaves only the debug-log line "NURV shadow
// telemetry enqueue skipped: " + the error text. Nothing is enqueued once
// the sink is gone.
std::function<void(const Json&)> shadowObservationSink(ShadowObservationOutbox& outbox,
                                                       std::function<void(const std::string&)> debugLog, Clock& clock);

// True for a lower-case UUID of version 4.
bool isShadowOperationId(const std::string& text);

}  // namespace nurv
