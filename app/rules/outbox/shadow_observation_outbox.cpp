/*
 * Queues shadow observations in a SQLite table and uploads them in batches. An observation is
 * stored redacted and under a new UUID; a flush loads the oldest rows, posts them, checks the
 * acknowledgement against the ids sent and deletes the rows it covers. Rows left after a failed
 * upload are marked and stay queued for a later flush. The sink puts the write off to a later turn
 * of the loop and does not pass its failures back to whoever reported the observation.
 */
#include "rules/outbox/shadow_observation_outbox.h"

#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/database/main_schema_definition.h"
#include "rules/shadow/shadow_comparison.h"

#include <deque>
#include <memory>
#include <stdexcept>
#include <utility>

namespace nurv {

namespace {

// The insert binds its values by position, so the key list in enqueueShadowObservation must name
// the same ten columns in this order.
const char* const kShadowOutboxColumns =
    "contract_version, platform, action, classification, legacy_outcome, legacy_only_reason, candidate_status, "
    "candidate_outcome, candidate_ruleset_revision, candidate_content_sha256";
const char* const kShadowAckInvalid = "Invalid NURV shadow acknowledgement.";

// Upper-case digits fail, so ids are put through normalizedKey before they are checked.
bool shadowOutboxHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

std::string shadowOutboxKey(const Json& value) {
    return value.is_string() ? normalizedKey(value.get<std::string>()) : std::string();
}

std::string shadowOutboxInClause(std::size_t count) {
    // A count of 3 gives "(?, ?, ?)". A count of 0 would give "()", but the callers return early
    // on an empty set.
    std::string clause = "(";
    for (std::size_t i = 0; i < count; ++i) clause += i == 0 ? "?" : ", ?";
    return clause + ")";
}

SqlParams shadowOutboxParams(const std::set<std::string>& ids) {
    SqlParams params;
    for (const std::string& id : ids) params.push_back(id);
    return params;
}

// A stored row as a record; FormatError when it no longer passes the checks.
ShadowObservationRecord shadowRecordOfRow(const Json& row) {
    Json contract = Json::object();
    // Copies the ten contract fields alone, so the row's id, times and attempt count stay out of
    // the redaction. A missing column reads as null.
    for (const char* key :
         {"contract_version", "platform", "action", "classification", "legacy_outcome", "legacy_only_reason",
          "candidate_status", "candidate_outcome", "candidate_ruleset_revision", "candidate_content_sha256"}) {
        contract[key] = row.contains(key) ? row.at(key) : Json(nullptr);
    }
    ShadowObservationRecord record;
    record.operation_id = shadowOutboxKey(row.value("operation_id", Json()));
    record.observation = redactShadowObservation(contract);
    const std::optional<Instant> observed = row.value("observed_at", Json()).is_string()
                                                ? Instant::parseIso8601(row.at("observed_at").get<std::string>())
                                                : std::nullopt;
    if (!isShadowOperationId(record.operation_id) || !observed) {
        throw FormatError("Invalid local NURV shadow observation.");
    }
    record.observed_at = observed->toUtc();
    return record;
}

void ensureShadowTable(SqliteDatabase& db) {
    db.execute(createTableSql(kNurvShadowObservationOutboxTable));
    // The index follows the order in which rows are evicted and loaded: created_at, then
    // operation_id.
    db.execute(
        "CREATE INDEX IF NOT EXISTS idx_nurv_shadow_observation_outbox_created ON nurv_shadow_observation_outbox "
        "(created_at, operation_id)");
}

// Shortens the connection's busy wait for one write and gives the old one
// back, whatever way the write ends.
class ShadowBusyWait {
public:
    // The old wait is read in the initialiser list, before the body overwrites it.
    ShadowBusyWait(SqliteDatabase& db, std::chrono::milliseconds wait)
        : db_(db), previous_(db.queryValue("PRAGMA busy_timeout").get<std::int64_t>()) {
        db_.executeScript("PRAGMA busy_timeout = " + std::to_string(wait.count()));
    }
    ~ShadowBusyWait() {
        // Destructors are noexcept by default, so an exception leaving this one would end the
        // program.
        try {
            db_.executeScript("PRAGMA busy_timeout = " + std::to_string(previous_));
        } catch (const std::exception&) {
            // A closed connection keeps no wait to give back.
        }
    }
    ShadowBusyWait(const ShadowBusyWait&) = delete;
    ShadowBusyWait& operator=(const ShadowBusyWait&) = delete;

private:
    SqliteDatabase& db_;
    std::int64_t previous_;
};

// The sink's queue: observations waiting for their turn of the loop.
struct DeferredShadowSink {
    // The outbox and the clock are borrowed, so both must outlive the sink.
    ShadowObservationOutbox* outbox = nullptr;
    std::function<void(const std::string&)> debugLog;
    Clock* clock = nullptr;
    std::deque<Json> waiting;
    ScheduledCall turn;

    void drain() {
        while (!waiting.empty()) {
            const Json observation = std::move(waiting.front());
            // Taken off the queue before the write, so an observation that fails is dropped, not
            // retried, and the loop moves on to the next.
            waiting.pop_front();
            try {
                outbox->enqueueShadowObservation(observation, kShadowSinkBusyWait);
            } catch (const std::exception& failure) {
                if (debugLog) debugLog(std::string("NURV shadow telemetry enqueue skipped: ") + failure.what());
            }
        }
    }
};

}  // namespace

bool isShadowOperationId(const std::string& text) {
    // The length test comes first so that the fixed positions exist. Position 14 holds the version
    // digit and 19 the variant: xxxxxxxx-xxxx-4xxx-[89ab]xxx-xxxxxxxxxxxx in lower-case hex.
    if (text.size() != 36 || text[14] != '4') return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !shadowOutboxHex(text[i])) return false;
    }
    return text[19] == '8' || text[19] == '9' || text[19] == 'a' || text[19] == 'b';
}

Json shadowObservationRecordJson(const ShadowObservationRecord& record) {
    Json json = Json::object();
    json["operation_id"] = record.operation_id;
    json["observed_at"] = record.observed_at.toUtc().toIso8601();
    for (const char* key :
         {"contract_version", "platform", "action", "classification", "legacy_outcome", "legacy_only_reason",
          "candidate_status", "candidate_outcome", "candidate_ruleset_revision", "candidate_content_sha256"}) {
        // at() throws on a missing key, so the observation must hold all ten fields, null ones
        // included.
        json[key] = record.observation.at(key);
    }
    return json;
}

// Separates two failures. A malformed answer throws FormatError and acknowledges nothing; a
// well-formed one whose ids or counts do not fit the batch throws ShadowAcknowledgementIncomplete
// with the sent ids it did name, so the caller can still delete those rows.
std::set<std::string> readShadowAcknowledgement(const Json& answer, const std::vector<std::string>& sent) {
    const auto refuse = [] { throw FormatError(kShadowAckInvalid); };
    bool exact = answer.is_object() && answer.size() == 5;
    for (const char* key : {"format", "acknowledged_operation_ids", "accepted_count", "duplicate_count", "server_time"})
        exact = exact && answer.contains(key);
    if (!exact || answer.at("format") != "nurv.shadow_observation_ack.v1" ||
        !answer.at("acknowledged_operation_ids").is_array()) {
        refuse();
    }
    const Json& accepted = answer.at("accepted_count");
    const Json& duplicates = answer.at("duplicate_count");
    if (!accepted.is_number_integer() || accepted.get<std::int64_t>() < 0 || !duplicates.is_number_integer() ||
        duplicates.get<std::int64_t>() < 0) {
        refuse();
    }
    const Json& serverTime = answer.at("server_time");
    const std::string timeText = serverTime.is_string() ? serverTime.get<std::string>() : std::string();
    const std::optional<Instant> parsed = Instant::parseIso8601(timeText);
    if (!parsed || !parsed->isUtc()) refuse();
    std::set<std::string> sentSet;
    for (const std::string& id : sent) sentSet.insert(normalizedKey(id));
    if (sentSet.empty() || sentSet.size() > kShadowOutboxBatchSize) refuse();
    for (const std::string& id : sentSet) {
        if (!isShadowOperationId(id)) refuse();
    }
    std::set<std::string> acknowledged;
    bool complete = true;
    for (const Json& id : answer.at("acknowledged_operation_ids")) {
        // A non-text or repeated id spoils the answer, but the loop goes on so that the remaining
        // ids are still collected.
        if (!id.is_string() || !acknowledged.insert(normalizedKey(id.get<std::string>())).second) complete = false;
    }
    // For three ids sent and listed, accepted 2 and duplicates 1 add up to 3 and the answer is
    // complete; 2 and 0 do not, and it is incomplete despite the matching ids.
    complete =
        complete && acknowledged == sentSet &&
        accepted.get<std::int64_t>() + duplicates.get<std::int64_t>() == static_cast<std::int64_t>(acknowledged.size());
    if (!complete) {
        std::set<std::string> named;
        for (const std::string& id : acknowledged) {
            // Ids that were not sent are left out, so the answer cannot cause rows outside the
            // batch to be deleted.
            if (sentSet.count(id) > 0) named.insert(id);
        }
        throw ShadowAcknowledgementIncomplete(std::move(named));
    }
    return acknowledged;
}

// The arguments are taken by value so that the coroutine frame owns them across the await.
QCoro::Task<std::set<std::string>> uploadShadowObservations(ApiClient* api, std::string deviceId, std::string deviceKey,
                                                            std::vector<ShadowObservationRecord> records) {
    if (records.empty() || records.size() > kShadowOutboxBatchSize) {
        throw std::invalid_argument("observations must hold 1..64 records, not " + std::to_string(records.size()) +
                                    ".");
    }
    std::vector<std::string> sent;
    std::set<std::string> distinct;
    Json observations = Json::array();
    for (const ShadowObservationRecord& record : records) {
        sent.push_back(record.operation_id);
        distinct.insert(record.operation_id);
        observations.push_back(shadowObservationRecordJson(record));
    }
    if (distinct.size() != sent.size()) throw FormatError("NURV shadow observation operation ids must be unique.");
    ApiRequestOptions options;
    options.body = Json{{"format", "nurv.shadow_observation_batch.v1"}, {"observations", std::move(observations)}};
    options.deviceId = std::move(deviceId);
    options.deviceKey = std::move(deviceKey);
    // The rows are still in the table at this point, so trying again is left to a later flush.
    options.attempts = 1;
    options.timeout = std::chrono::seconds(12);
    const Json answer = co_await api->requestApiJson("POST", kShadowObservationsPath, std::move(options));
    co_return readShadowAcknowledgement(answer, sent);
}

ShadowObservationOutbox::ShadowObservationOutbox(MainDatabase& database, const Clock& clock, IdSource newId)
    : database_(database),
      clock_(clock),
      newId_(newId ? std::move(newId) : IdSource([] { return generateUuidV4(); })) {}

std::shared_ptr<SqliteDatabase> ShadowObservationOutbox::openTable() {
    std::shared_ptr<SqliteDatabase> db = database_.open();
    ensureShadowTable(*db);
    return db;
}

std::string ShadowObservationOutbox::enqueueShadowObservation(const Json& observation,
                                                              std::optional<std::chrono::milliseconds> busyWait) {
    const Json redacted = redactShadowObservation(observation);
    // Redaction and the id check come before the database is opened, so a bad observation or id
    // source leaves the table untouched.
    const std::string id = normalizedKey(newId_());
    if (!isShadowOperationId(id)) throw std::invalid_argument("operationId: Expected UUID v4");
    const std::string observedAt = clock_.now().toUtc().toIso8601();
    const std::shared_ptr<SqliteDatabase> db = database_.open();
    // Declared after db and so destroyed before it: the connection still exists when the old wait
    // is restored. Set before ensureShadowTable so that the table's creation also runs under the
    // short wait.
    std::optional<ShadowBusyWait> shortWait;
    if (busyWait) shortWait.emplace(*db, *busyWait);
    ensureShadowTable(*db);
    db->transaction([&] {
        const std::int64_t count =
            db->queryValue("SELECT count(*) FROM nurv_shadow_observation_outbox").get<std::int64_t>();
        if (count >= static_cast<std::int64_t>(kShadowOutboxCapacity)) {
            // Leaves room for the new row: at capacity the excess is 1, at five rows over it is 6,
            // and the insert then brings the table back to capacity.
            const std::int64_t excess = count - static_cast<std::int64_t>(kShadowOutboxCapacity) + 1;
            for (const Json& row : db->query("SELECT operation_id FROM nurv_shadow_observation_outbox ORDER BY "
                                             "created_at ASC, operation_id ASC LIMIT ?",
                                             {excess})) {
                const std::string old = row.value("operation_id", std::string());
                if (!old.empty())
                    db->execute("DELETE FROM nurv_shadow_observation_outbox WHERE operation_id = ?", {old});
            }
        }
        // Read again inside the transaction, so created_at can be later than observed_at. It is
        // created_at that decides the order of eviction and upload.
        const std::string now = clock_.now().toUtc().toIso8601();
        SqlParams params{id, observedAt};
        for (const char* key :
             {"contract_version", "platform", "action", "classification", "legacy_outcome", "legacy_only_reason",
              "candidate_status", "candidate_outcome", "candidate_ruleset_revision", "candidate_content_sha256"}) {
            params.push_back(redacted.at(key));
        }
        params.push_back(now);
        params.push_back(now);
        db->execute(std::string("INSERT INTO nurv_shadow_observation_outbox (operation_id, observed_at, ") +
                        kShadowOutboxColumns +
                        ", attempt_count, last_error_code, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                        "?, ?, ?, 0, NULL, ?, ?)",
                    params);
    });
    return id;
}

std::vector<ShadowObservationRecord> ShadowObservationOutbox::loadPendingShadowObservations() {
    const std::shared_ptr<SqliteDatabase> db = openTable();
    std::vector<ShadowObservationRecord> records;
    // Rows that fail the checks are deleted after the loop; left in place, they would head every
    // later batch and take room from good ones. A batch of 64 rows with two bad ones returns 62,
    // and newer rows wait for the next call.
    std::vector<Json> bad;
    for (const Json& row :
         db->query("SELECT * FROM nurv_shadow_observation_outbox ORDER BY created_at ASC, operation_id ASC LIMIT ?",
                   {static_cast<std::int64_t>(kShadowOutboxBatchSize)})) {
        try {
            records.push_back(shadowRecordOfRow(row));
        } catch (const FormatError&) {
            bad.push_back(row.value("operation_id", Json()));
        }
    }
    for (const Json& id : bad) {
        // IS rather than =, because a null id equals nothing in SQL and its row would never be
        // deleted.
        db->execute("DELETE FROM nurv_shadow_observation_outbox WHERE operation_id IS ?", {id});
    }
    return records;
}

void ShadowObservationOutbox::acknowledgeShadowObservations(const std::set<std::string>& ids) {
    std::set<std::string> keys;
    for (const std::string& id : ids) keys.insert(normalizedKey(id));
    if (keys.empty()) return;
    // All ids are checked before the delete, so one malformed id throws and removes nothing. An id
    // no longer in the table just matches no row.
    for (const std::string& id : keys) {
        if (!isShadowOperationId(id)) throw std::invalid_argument(kShadowAckInvalid);
    }
    openTable()->execute(
        "DELETE FROM nurv_shadow_observation_outbox WHERE operation_id IN " + shadowOutboxInClause(keys.size()),
        shadowOutboxParams(keys));
}

void ShadowObservationOutbox::markShadowObservationsFailed(const std::vector<ShadowObservationRecord>& records) {
    std::set<std::string> keys;
    for (const ShadowObservationRecord& record : records) keys.insert(normalizedKey(record.operation_id));
    if (keys.empty()) return;
    for (const std::string& id : keys) {
        // Unlike the acknowledgement, a malformed id ends the call silently and marks nothing; the
        // flush calls this while it still has a failure to rethrow.
        if (!isShadowOperationId(id)) return;
    }
    // The time goes first because its placeholder stands before the id list.
    SqlParams params{clock_.now().toUtc().toIso8601()};
    for (const std::string& id : keys) params.push_back(id);
    openTable()->execute(
        "UPDATE nurv_shadow_observation_outbox SET attempt_count = attempt_count + 1, last_error_code = "
        "'transport_or_ack_failed', updated_at = ? WHERE operation_id IN " +
            shadowOutboxInClause(keys.size()),
        params);
}

// The outbox must outlive the task, since its members are used after the await. Loading runs
// outside the try, so its errors reach the caller without marking any row.
QCoro::Task<void> ShadowObservationOutbox::flushShadowObservations(ApiClient* api, std::string deviceId,
                                                                   std::string deviceKey) {
    const std::vector<ShadowObservationRecord> records = loadPendingShadowObservations();
    if (records.empty()) co_return;
    std::exception_ptr failure;
    try {
        const std::set<std::string> acknowledged =
            co_await uploadShadowObservations(api, std::move(deviceId), std::move(deviceKey), records);
        // If this delete throws, the batch counts as failed although the server answered, and the
        // rows left go out again under the same ids.
        acknowledgeShadowObservations(acknowledged);
    } catch (const ShadowAcknowledgementIncomplete& incomplete) {
        failure = std::current_exception();
        try {
            acknowledgeShadowObservations(incomplete.named());
        } catch (...) {
            // The batch is marked failed below either way.
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Rows deleted after a partial acknowledgement no longer match, so the attempt count rises
        // for the rest: of A, B and C with A and B named, C alone is marked.
        markShadowObservationsFailed(records);
        std::rethrow_exception(failure);
    }
}

std::function<void(const Json&)> shadowObservationSink(ShadowObservationOutbox& outbox,
                                                       std::function<void(const std::string&)> debugLog, Clock& clock) {
    auto sink = std::make_shared<DeferredShadowSink>();
    sink->outbox = &outbox;
    sink->debugLog = std::move(debugLog);
    sink->clock = &clock;
    return [sink](const Json& observation) {
        sink->waiting.push_back(observation);
        // One pending call serves the whole queue: three observations reported before it runs are
        // written by a single drain.
        if (sink->turn.active()) return;
        // The sink holds the call, so a strong capture could keep the sink alive through itself.
        // If the returned function and its copies are gone by then, the waiting observations are
        // dropped.
        std::weak_ptr<DeferredShadowSink> weak = sink;
        sink->turn = ScheduledCall(*sink->clock, Duration::zero(), [weak] {
            if (const std::shared_ptr<DeferredShadowSink> alive = weak.lock()) alive->drain();
        });
    };
}

}  // namespace nurv
