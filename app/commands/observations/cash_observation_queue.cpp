/*
 * Turns a stored cash payout intent into an observation and places it in the outbox under its
 * digest. The asynchronous entry point obtains the authority from the host, opens the database and
 * runs the queueing step as a retried write. That step checks authority, ownership and times
 * before building the observation, then inserts it or finds it already present. Queueing the same
 * observation twice therefore gives the same digest and a single row.
 */
#include "commands/observations/cash_observation_queue.h"

#include "commands/database/pilot_schema_checks.h"
#include "commands/database/pilot_write_retry.h"
#include "commands/host/runtime/cash_observation_authority.h"
#include "commands/host/runtime/payout_history_checkpoint.h"
#include "commands/proofs/cash_payout_intent_checks.h"
#include "commands/proofs/cash_payout_observation.h"
#include "core/json/contract_timestamps.h"

#include <utility>

namespace nurv {

namespace {

[[noreturn]] void queueRefuse(const char* code) { throw FormatError(code); }

// An absent time never counts as being in the future.
bool queueTimeAfter(const std::optional<Instant>& time, const Instant& now) { return time && *time > now; }

// Host, operation id and binding are taken by value so that they live in the coroutine frame
// across suspensions. The database is a plain pointer and must outlive the task.
QCoro::Task<std::string> queueUnderAuthority(std::shared_ptr<ClientPilotRuntimeHost> host, std::string operationId,
                                             ClientPilotDatabase* database, ClientPilotRuntimeBinding binding) {
    std::shared_ptr<SqliteDatabase> connection = co_await database->openClientPilotDatabaseShared();
    const ClientPilotDatabase& holder = *database;
    const ClientContractSettings settings = host->inputs().settings;
    Clock* clock = host->inputs().clock;
    // Captures by reference, which holds because the locals stay in this coroutine's frame until
    // the awaited write ends. The clock is read inside the lambda, so each attempt uses its own
    // current time.
    auto queue = [&](SqliteDatabase& db) {
        return queueCashObservationInTransaction(db, holder, binding, operationId, clock->now(), settings);
    };
    co_return co_await retrySqliteWriteOnBusy(connection, &database->clock(), queue);
}

}  // namespace

std::optional<CashPayoutIntentRecord> findCashPayoutIntent(SqliteDatabase& db, const std::string& operationId,
                                                           const std::string& organizationId) {
    // Both ids are checked before any query, so a malformed id is refused and not reported as a
    // missing intent.
    requireCashPayoutUuid(operationId);
    requireCashPayoutUuid(organizationId);
    checkCashPayoutIntentSchema(db);
    const std::optional<Json> row =
        db.queryOne("SELECT * FROM nurv_v3_cash_payout_intents WHERE operation_id=? AND organization_id=?",
                    {operationId, organizationId});
    if (!row) return std::nullopt;
    return readCashPayoutIntentRow(*row);
}

// Must run inside a transaction, since the lookup by digest and the insert after it belong
// together.
std::string queueCashObservationInTransaction(SqliteDatabase& db, const ClientPilotDatabase& holder,
                                              const ClientPilotRuntimeBinding& binding, const std::string& operationId,
                                              const Instant& now, const ClientContractSettings& settings) {
    checkCashObservationAuthority(holder, db, binding, settings);
    const ClientPilotBootstrap& authority = binding.fields().finalBootstrap;
    const std::optional<CashPayoutIntentRecord> intent =
        findCashPayoutIntent(db, operationId, authority.organizationId);
    if (!intent) queueRefuse("cash_observation_source_unavailable");
    const Json permit = intent->permit.payload();
    // The intent was found by operation and organization only; the permit must also name the
    // authority's point, device and user. A missing member reads as empty text through the
    // default. The refusal is the same as for an absent intent.
    if (permit.value("point_id", "") != authority.pointId || permit.value("device_id", "") != authority.deviceId ||
        permit.value("actor_user_id", "") != authority.userId) {
        queueRefuse("cash_observation_source_unavailable");
    }
    const std::optional<CashPayoutCheckpoint> checkpoint = computePayoutHistoryCheckpoint(db);
    if (!checkpoint) queueRefuse("cash_observation_source_unavailable");

    verifyCashObservationOutboxSchema(db);
    // Intent times may equal the queue time but not lie after it: an intent confirmed at 10:00:05
    // is refused at 10:00:04 and accepted at 10:00:05.
    if (!now.isUtc() || intent->reservedAt > now || queueTimeAfter(intent->confirmedAt, now) ||
        queueTimeAfter(intent->attentionAt, now)) {
        queueRefuse("cash_observation_queue_time_invalid");
    }
    const CashPayoutObservation observation = buildCashPayoutObservation(*checkpoint, *intent);

    const std::optional<Json> stored =
        db.queryOne("SELECT observation_json FROM nurv_v3_cash_observation_outbox WHERE observation_sha256=?",
                    {observation.observationSha256});
    // An existing row is left untouched, including its queue time and any receipt or failure code.
    // Its text is still compared, because the digest alone was used to find it.
    if (stored) {
        if (stored->at("observation_json") != observation.observationJson) {
            queueRefuse("cash_observation_queue_identity_mismatch");
        }
        return observation.observationSha256;
    }
    // The scope columns written here are the ones recordCashObservationOutcome later matches
    // against its authority. Receipt and failure code start as null, meaning no outcome yet.
    db.execute(
        "INSERT INTO nurv_v3_cash_observation_outbox (observation_sha256, observation_json, operation_id, "
        "ownership_id, organization_id, point_id, device_id, user_id, queued_at, receipt_json, failure_code) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, NULL)",
        {observation.observationSha256, observation.observationJson, intent->operationId, permit.at("permit_id"),
         permit.at("organization_id"), permit.at("point_id"), permit.at("device_id"), permit.at("actor_user_id"),
         formatUtcIsoTimestamp(now)});
    return observation.observationSha256;
}

QCoro::Task<std::string> queueCashObservation(std::shared_ptr<ClientPilotRuntimeHost> host, std::string operationId) {
    // The lambda is no coroutine itself: it passes copies into queueUnderAuthority, so the running
    // task does not depend on the lambda's captures staying alive.
    std::function<QCoro::Task<std::string>(ClientPilotDatabase*, ClientPilotRuntimeBinding, ClientPilotHostContext)>
        action = [host, operationId](ClientPilotDatabase* database, ClientPilotRuntimeBinding binding,
                                     ClientPilotHostContext) {
            return queueUnderAuthority(host, operationId, database, std::move(binding));
        };
    // The generation and epoch are read from the host at this call, tying the request to the
    // host's state at that moment.
    co_return co_await runWithCashObservationAuthority<std::string>(host, std::move(action),
                                                                    host->lifecycleGeneration(), host->sessionEpoch());
}

}  // namespace nurv
