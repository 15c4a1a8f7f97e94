#include "commands/host/runtime/cash_observation_authority.h"

#include "commands/database/pilot_schema_checks.h"
#include "commands/database/pilot_write_retry.h"
#include "commands/host/binding_marks.h"
#include "commands/host/high_water_anchor.h"
#include "commands/host/runtime/credential_target_lock.h"
#include "commands/host/runtime/payout_history_checkpoint.h"
#include "commands/host/runtime/runtime_binding_access.h"
#include "commands/host/runtime/runtime_binding_loader.h"
#include "commands/scopes/runtime_read_scope.h"
#include "commands/storage/runtime_binding_storage.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"

#include <utility>

namespace nurv {
namespace {

[[noreturn]] void observationRefuse(const char* code) { throw NurvV3CashObservationAccessException(code); }

bool observationScopeCurrent(const ClientPilotRuntimeHost& host, std::int64_t generation, std::int64_t epoch) {
    return !host.disposed() && host.sessionEpoch() == epoch && host.lifecycleGeneration() == generation;
}

void observationRequireCurrent(const ClientPilotRuntimeHost& host, std::int64_t generation, std::int64_t epoch) {
    if (!observationScopeCurrent(host, generation, epoch)) observationRefuse("cash_observation_authority_changed");
}

RuntimeBindingStorageOptions observationStorageOptions(const ClientPilotRuntimeHost& host) {
    RuntimeBindingStorageOptions options;
    options.settings = host.inputs().settings;
    options.payoutHistory = cashPayoutHistoryCheck();
    return options;
}

QCoro::Task<void> observationKeepRead(std::shared_ptr<SecureHighWaterReadResult> into, SecureHighWaterReadResult read) {
    *into = std::move(read);
    co_return;
}

QCoro::Task<void> observationCloseQuietly(std::shared_ptr<ClientPilotDatabase> database) {
    try {
        co_await closePilotDatabase(database.get());
    } catch (...) {
        // The action's outcome decides; a failed close loses nothing.
    }
}

// Steps under the host lock: the anchor, the context, a database of its
// own, the stored binding, the action and the checks after it.
QCoro::Task<void> observationLocked(std::shared_ptr<ClientPilotRuntimeHost> host, CashObservationAction action,
                                    ClientPilotRuntimeBinding binding, std::int64_t generation, std::int64_t epoch,
                                    std::optional<ClientPilotHostContext> expected) {
    observationRequireCurrent(*host, generation, epoch);
    auto read = std::make_shared<SecureHighWaterReadResult>();
    auto keep = [read](SecureHighWaterReadResult result) { return observationKeepRead(read, std::move(result)); };
    co_await readAnchorUnderLock(host->anchorStore().get(), keep);
    observationRequireCurrent(*host, generation, epoch);
    if (!secureHighWaterAnchorMatches(*read, binding)) observationRefuse("cash_observation_authority_changed");

    std::optional<ClientPilotHostContext> context;
    if (host->inputs().contextProvider) context = co_await host->inputs().contextProvider();
    observationRequireCurrent(*host, generation, epoch);
    if (!context || (expected && !sameHostContext(*expected, *context))) {
        observationRefuse("cash_observation_authority_changed");
    }
    checkBindingMatchesContext(contextMarksOf(binding), *context);

    std::shared_ptr<ClientPilotDatabase> database = host->inputs().databaseFactory();
    std::exception_ptr failure;
    bool held = false;
    try {
        const std::optional<std::string> stored =
            co_await readStoredRuntimeBinding(database.get(), observationStorageOptions(*host));
        if (!stored || *stored != encodeRuntimeBindingDocument(binding) ||
            !observationScopeCurrent(*host, generation, epoch)) {
            observationRefuse("cash_observation_authority_changed");
        }
        co_await action(database.get(), binding, *context);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) held = co_await recheckHostContextOrFalse(host, *context, generation);
    co_await observationCloseQuietly(database);
    const bool still = co_await recheckHostContextOrFalse(host, *context, generation);
    if (failure) {
        if (!still || !observationScopeCurrent(*host, generation, epoch)) {
            observationRefuse("cash_observation_authority_changed");
        }
        std::rethrow_exception(failure);
    }
    if (!held || !still || !observationScopeCurrent(*host, generation, epoch)) {
        observationRefuse("cash_observation_authority_changed");
    }
}

bool observationBindingAuthorises(const ClientPilotRuntimeBinding& binding) {
    const ClientPilotRuntimeBindingFields& fields = binding.fields();
    if (fields.sealState != "active") return false;
    const OfflineGrantIntakeState intake = runtimeBindingIntakeState(binding);
    if (intake != OfflineGrantIntakeState::valid && intake != OfflineGrantIntakeState::drainOnly) return false;
    return grantAllowsProtectedRentalRead(fields.grant);
}

QCoro::Task<void> observationRunRead(std::shared_ptr<ClientPilotRuntimeHost> host,
                                     std::function<QCoro::Task<void>(ClientPilotRuntimeBinding)> read,
                                     ClientPilotRuntimeBinding binding, std::int64_t generation, std::int64_t epoch) {
    observationRequireCurrent(*host, generation, epoch);
    co_await read(std::move(binding));
    observationRequireCurrent(*host, generation, epoch);
}

QCoro::Task<void> observationQueueRead(std::shared_ptr<ClientPilotRuntimeHost> host,
                                       std::shared_ptr<std::vector<CashObservationOutboxRow>> rows,
                                       ClientPilotRuntimeBinding binding) {
    const std::shared_ptr<ClientPilotAttachedRuntime>& runtime = host->attachedRuntime();
    const bool own = !(runtime && runtime->database);
    std::shared_ptr<ClientPilotDatabase> database = own ? host->inputs().databaseFactory() : runtime->database;
    std::exception_ptr failure;
    try {
        *rows = co_await listCashObservationOutbox(database.get(), std::move(binding), false, host->inputs().settings);
    } catch (...) {
        failure = std::current_exception();
    }
    if (own) co_await observationCloseQuietly(database);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

QCoro::Task<void> runWithCashObservationAuthorityCore(std::shared_ptr<ClientPilotRuntimeHost> host,
                                                      CashObservationAction action, std::int64_t generation,
                                                      std::int64_t sessionEpoch,
                                                      std::optional<ClientPilotHostContext> expectedContext) {
    observationRequireCurrent(*host, generation, sessionEpoch);
    RuntimeBindingLoadOptions options;
    options.rentalCloseRecovery = true;
    const std::optional<ClientPilotRuntimeBinding> binding = co_await host->loadRuntimeBindingWithOptions(options);
    observationRequireCurrent(*host, generation, sessionEpoch);
    if (!binding || !host->anchorStore()) observationRefuse("cash_observation_authority_unavailable");

    auto locked = [host, action = std::move(action), bound = *binding, generation, sessionEpoch,
                   expectedContext = std::move(expectedContext)] {
        return observationLocked(host, action, bound, generation, sessionEpoch, expectedContext);
    };
    QCoro::Task<void> run = withCredentialTargetLock<void>(*host, locked);
    co_await std::move(run);
}

void checkCashObservationAuthority(const ClientPilotDatabase& holder, SqliteDatabase& db,
                                   const ClientPilotRuntimeBinding& binding, const ClientContractSettings& settings) {
    RuntimeBindingStorageOptions options;
    options.settings = settings;
    options.payoutHistory = cashPayoutHistoryCheck();
    bool authorised = observationBindingAuthorises(binding);
    if (authorised) {
        try {
            authorised = requireRuntimeBindingForMutation(holder, db, options) == encodeRuntimeBindingDocument(binding);
        } catch (const SqliteError&) {
            throw;  // busy and locked reach the retry
        } catch (const std::exception&) {
            authorised = false;
        }
    }
    if (!authorised) throw FormatError("cash_observation_binding_changed");
}

QCoro::Task<std::vector<CashObservationOutboxRow>> listCashObservationOutbox(ClientPilotDatabase* database,
                                                                             ClientPilotRuntimeBinding binding,
                                                                             bool onlyWithoutReceipt,
                                                                             ClientContractSettings settings) {
    std::shared_ptr<SqliteDatabase> connection = co_await database->openClientPilotDatabaseShared();
    const ClientPilotDatabase& holder = *database;
    auto list = [&holder, &binding, &settings, onlyWithoutReceipt](SqliteDatabase& db) {
        checkCashObservationAuthority(holder, db, binding, settings);
        verifyCashObservationOutboxSchema(db);
        std::string sql =
            "SELECT * FROM nurv_v3_cash_observation_outbox "
            "WHERE organization_id=? AND point_id=? AND device_id=? AND user_id=?";
        if (onlyWithoutReceipt) sql += " AND receipt_json IS NULL";
        sql += " ORDER BY queued_at, observation_sha256";
        const ClientPilotBootstrap& final = binding.fields().finalBootstrap;
        std::vector<CashObservationOutboxRow> rows;
        for (const Json& row : db.query(sql, {final.organizationId, final.pointId, final.deviceId, final.userId})) {
            rows.push_back(readCashObservationOutboxRow(row));
        }
        return rows;
    };
    co_return co_await retrySqliteWriteOnBusy(connection, &database->clock(), list);
}

QCoro::Task<void> runStaleCheckedPilotRead(std::shared_ptr<ClientPilotRuntimeHost> host,
                                           std::function<QCoro::Task<void>(ClientPilotRuntimeBinding)> read,
                                           std::int64_t sessionEpoch, std::int64_t generation) {
    observationRequireCurrent(*host, generation, sessionEpoch);
    const std::optional<ClientPilotRuntimeBinding> binding = co_await host->loadRuntimeBindingForUse();
    observationRequireCurrent(*host, generation, sessionEpoch);
    if (!binding || !host->anchorStore()) observationRefuse("cash_observation_authority_unavailable");
    auto locked = [host, read = std::move(read), bound = *binding, generation, sessionEpoch] {
        return observationRunRead(host, read, bound, generation, sessionEpoch);
    };
    QCoro::Task<void> run = withCredentialTargetLock<void>(*host, locked);
    co_await std::move(run);
    observationRequireCurrent(*host, generation, sessionEpoch);
}

QCoro::Task<std::vector<CashObservationOutboxRow>> readCashObservationRows(
    std::shared_ptr<ClientPilotRuntimeHost> host) {
    auto rows = std::make_shared<std::vector<CashObservationOutboxRow>>();
    auto read = [host, rows](ClientPilotRuntimeBinding binding) {
        return observationQueueRead(host, rows, std::move(binding));
    };
    QCoro::Task<void> checked = runStaleCheckedPilotRead(host, read, host->sessionEpoch(), host->lifecycleGeneration());
    co_await std::move(checked);
    co_return std::move(*rows);
}

std::vector<CashObservationSummary> cashObservationSummariesOf(const std::vector<CashObservationOutboxRow>& rows) {
    std::vector<CashObservationSummary> summaries;
    summaries.reserve(rows.size());
    for (const CashObservationOutboxRow& row : rows) {
        summaries.push_back({row.operationId, row.observationSha256, row.receipt.has_value(), row.failureCode});
    }
    return summaries;
}

}  // namespace nurv
