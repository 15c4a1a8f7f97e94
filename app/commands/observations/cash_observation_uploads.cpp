/*
 * Uploads queued observations one after another and writes each outcome to its row before the next
 * is sent. A call first looks for a running flight in the shared state and joins it, waits for it
 * or records a flight of its own; the flight's run then reads the candidates, submits them and
 * counts what is still open. Generation and epoch are taken once at the start of a call and passed
 * down to each step, so work begun under one session is not continued under another. Database work
 * goes through the cash observation authority, and the network request is made between those
 * steps.
 */
#include "commands/observations/cash_observation_uploads.h"

#include "commands/database/pilot_write_retry.h"
#include "commands/host/runtime/cash_observation_authority.h"
#include "commands/observations/cash_observation_outcome.h"
#include "commands/observations/cash_observation_state.h"
#include "commands/observations/cash_observation_submit.h"
#include "core/async/in_flight_join.h"
#include "core/errors/errors_pilot.h"

#include <utility>
#include <vector>

namespace nurv {

namespace {

// One upload as the host recorded it: started under generation and epoch
// with its two arguments.
struct UploadFlight {
    // Generation and epoch are part of the flight's identity: a call made after either has changed
    // does not join it, even with equal arguments.
    std::int64_t generation = 0;
    std::int64_t epoch = 0;
    std::optional<std::string> filter;
    bool force = false;
    InFlightJoin<CashObservationUploadResult> join;
};

// The rows without receipt and the device credentials of the context they
// were read under.
struct UploadCandidates {
    std::vector<CashObservationOutboxRow> rows;
    std::string deviceId;
    std::string deviceKey;
};

// Compares for equality, not order: a run started under epoch 7 is stale as soon as the host
// reports 8, and so is one whose host was disposed.
bool uploadScopeCurrent(const ClientPilotRuntimeHost& host, std::int64_t generation, std::int64_t epoch) {
    return !host.disposed() && host.lifecycleGeneration() == generation && host.sessionEpoch() == epoch;
}

// Throws the one exception type that uploadRun passes on without recording, which keeps a change
// of authority from being stored as an upload failure.
void uploadRequireCurrent(const ClientPilotRuntimeHost& host, std::int64_t generation, std::int64_t epoch) {
    if (!uploadScopeCurrent(host, generation, epoch)) {
        throw NurvV3CashObservationAccessException("cash_observation_authority_changed");
    }
}

}  // namespace

// Held through a shared_ptr that each coroutine copies, so a run keeps its host, session and
// flight record alive even if the CashObservationUploads object is destroyed first. The ApiClient
// inside `wire` is a plain pointer that this state does not own.
struct CashObservationUploads::State {
    std::shared_ptr<ClientPilotRuntimeHost> host;
    CashObservationWire wire;
    std::shared_ptr<UploadFlight> current;
};

namespace {

using UploadState = CashObservationUploads::State;

// Takes the credentials from the same context as the rows, so a row is not sent with the device
// key of another context.
QCoro::Task<UploadCandidates> uploadReadCandidates(ClientContractSettings settings, ClientPilotDatabase* database,
                                                   ClientPilotRuntimeBinding binding, ClientPilotHostContext context) {
    UploadCandidates candidates;
    candidates.rows = co_await listCashObservationOutbox(database, std::move(binding), true, std::move(settings));
    candidates.deviceId = context.deviceId;
    candidates.deviceKey = context.deviceKey;
    co_return candidates;
}

// Counts after the run and without the filter or the batch limit: with 25 open rows of which 20
// received receipts, the result is 5.
QCoro::Task<std::int64_t> uploadCountOpen(ClientContractSettings settings, ClientPilotDatabase* database,
                                          ClientPilotRuntimeBinding binding, ClientPilotHostContext) {
    const std::vector<CashObservationOutboxRow> rows =
        co_await listCashObservationOutbox(database, std::move(binding), true, std::move(settings));
    co_return static_cast<std::int64_t>(rows.size());
}

QCoro::Task<void> uploadRecord(ClientContractSettings settings, CashObservationOutboxRow row,
                               CashObservationOutcome outcome, ClientPilotDatabase* database,
                               ClientPilotRuntimeBinding binding, ClientPilotHostContext) {
    std::shared_ptr<SqliteDatabase> connection = co_await database->openClientPilotDatabaseShared();
    const ClientPilotDatabase& holder = *database;
    // Captures by reference, which holds because the retry is awaited right here and this
    // coroutine's frame outlives it. The write may run more than once when SQLite reports busy, so
    // the lambda must not move from or change what it captures.
    auto record = [&](SqliteDatabase& db) {
        recordCashObservationOutcome(db, holder, binding, row.observationSha256, row.observationJson, outcome,
                                     settings);
    };
    co_await retrySqliteWriteOnBusy(connection, &database->clock(), record);
}

QCoro::Task<CashObservationReceipt> uploadSubmit(std::shared_ptr<UploadState> state, CashObservationOutboxRow row,
                                                 std::string deviceId, std::string deviceKey, std::int64_t generation,
                                                 std::int64_t epoch, std::string token) {
    std::shared_ptr<ClientPilotRuntimeHost> host = state->host;
    // Runs just before the request goes out. Obtaining the access token may have taken a while,
    // and the session can have changed since the check in uploadRun.
    std::function<void()> check = [host, generation, epoch] { uploadRequireCurrent(*host, generation, epoch); };
    co_return co_await submitCashObservation(state->wire.api, std::move(token), std::move(check), std::move(deviceId),
                                             std::move(deviceKey), row.observationJson, row.observationSha256,
                                             row.ownershipId);
}

// Reads candidates, sends the chosen ones in order and stops at the first failure. Rows behind the
// failed one are left untouched for a later run, though they still count in `withoutReceipt`.
QCoro::Task<CashObservationUploadResult> uploadRun(std::shared_ptr<UploadState> state,
                                                   std::optional<std::string> filter, bool force,
                                                   std::int64_t generation, std::int64_t epoch) {
    std::shared_ptr<ClientPilotRuntimeHost> host = state->host;
    const ClientContractSettings settings = host->inputs().settings;
    std::function<QCoro::Task<UploadCandidates>(ClientPilotDatabase*, ClientPilotRuntimeBinding,
                                                ClientPilotHostContext)>
        read = [settings](ClientPilotDatabase* database, ClientPilotRuntimeBinding binding,
                          ClientPilotHostContext context) {
            return uploadReadCandidates(settings, database, std::move(binding), std::move(context));
        };
    const UploadCandidates candidates =
        co_await runWithCashObservationAuthority<UploadCandidates>(host, std::move(read), generation, epoch);

    std::vector<CashObservationOutboxRow> chosen;
    for (const CashObservationOutboxRow& row : candidates.rows) {
        if (filter && row.observationSha256 != *filter) continue;
        // Skipped rows are dropped before the batch is counted and take no place in it: of 25 rows
        // with 3 terminal failures, 22 qualify without `force` and 20 are chosen.
        if (!force && isTerminalCashObservationFailure(row.failureCode)) continue;
        if (chosen.size() == kCashObservationUploadBatch) break;
        chosen.push_back(row);
    }

    CashObservationUploadResult result;
    for (const CashObservationOutboxRow& row : chosen) {
        // Checked again for each row, because recording the previous one suspended this coroutine
        // and the session may have changed meanwhile.
        uploadRequireCurrent(*host, generation, epoch);
        std::function<QCoro::Task<CashObservationReceipt>(std::string)> submit =
            [state, row, deviceId = candidates.deviceId, deviceKey = candidates.deviceKey, generation,
             epoch](std::string token) {
                return uploadSubmit(state, row, deviceId, deviceKey, generation, epoch, std::move(token));
            };
        CashObservationOutcome outcome;
        try {
            outcome.receipt = co_await withSessionAccessToken<CashObservationReceipt>(state->wire.session, submit);
        } catch (const NurvV3CashObservationAccessException&) {
            throw;
        } catch (...) {
            outcome.failureCode = cashObservationFailureCodeOf(std::current_exception());
        }
        // Recording happens after the try block for success and failure alike, since co_await is
        // not allowed inside a catch handler. The outcome holds either a receipt or a failure
        // code.
        CashObservationAction record = [settings, row, outcome](ClientPilotDatabase* database,
                                                                ClientPilotRuntimeBinding binding,
                                                                ClientPilotHostContext context) {
            return uploadRecord(settings, row, outcome, database, std::move(binding), std::move(context));
        };
        // Goes through the authority again with the original generation and epoch. An exception
        // here ends the run, so no further row is sent while this outcome is unrecorded.
        co_await runWithCashObservationAuthorityCore(host, std::move(record), generation, epoch, std::nullopt);
        if (outcome.failureCode) {
            result.lastFailureCode = outcome.failureCode;
            break;
        }
    }

    std::function<QCoro::Task<std::int64_t>(ClientPilotDatabase*, ClientPilotRuntimeBinding, ClientPilotHostContext)>
        count = [settings](ClientPilotDatabase* database, ClientPilotRuntimeBinding binding,
                           ClientPilotHostContext context) {
            return uploadCountOpen(settings, database, std::move(binding), std::move(context));
        };
    result.withoutReceipt =
        co_await runWithCashObservationAuthority<std::int64_t>(host, std::move(count), generation, epoch);
    co_return result;
}

// Joins the flight, starting its run when it is not running; the record is
// cleared once it ended and is still the recorded one.
QCoro::Task<CashObservationUploadResult> uploadJoin(std::shared_ptr<UploadState> state,
                                                    std::shared_ptr<UploadFlight> flight) {
    auto start = [state, flight] {
        return uploadRun(state, flight->filter, flight->force, flight->generation, flight->epoch);
    };
    QCoro::Task<CashObservationUploadResult> joined = flight->join.run(start);
    // The failure is kept and rethrown later so that the flight record is cleared on both paths.
    std::exception_ptr failure;
    std::optional<CashObservationUploadResult> result;
    try {
        result = co_await std::move(joined);
    } catch (...) {
        failure = std::current_exception();
    }
    // Another flight may have taken the place while this one was awaited. If A ran under epoch 4
    // and B was recorded under epoch 5, A finds `current` pointing to B and leaves it, so that
    // later calls can still join B.
    if (state->current == flight && !flight->join.inFlight()) state->current.reset();
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*result);
}

// Decides between joining, waiting and starting. There is no suspension between reading `current`
// and recording a new flight, so two calls on the same thread cannot both find the place free.
QCoro::Task<CashObservationUploadResult> uploadMerged(std::shared_ptr<UploadState> state,
                                                      std::optional<std::string> filter, bool force) {
    const ClientPilotRuntimeHost& host = *state->host;
    const std::int64_t generation = host.lifecycleGeneration();
    const std::int64_t epoch = host.sessionEpoch();
    const std::shared_ptr<UploadFlight> running = state->current;
    if (running && running->join.inFlight() && running->generation == generation && running->epoch == epoch) {
        if (running->filter == filter && running->force == force) co_return co_await uploadJoin(state, running);
        // Another filter or force waits for the running upload, then runs.
        co_await uploadJoin(state, running);
        uploadRequireCurrent(*state->host, generation, epoch);
        // Starts the decision over instead of running directly, because another waiter may have
        // been first. If B and C both wait for A with the same arguments, B starts a flight and C,
        // looking again, joins it.
        co_return co_await uploadMerged(state, std::move(filter), force);
    }
    auto flight = std::make_shared<UploadFlight>();
    flight->generation = generation;
    flight->epoch = epoch;
    flight->filter = std::move(filter);
    flight->force = force;
    // Recorded before the run starts, so a call that arrives during the run's first suspension
    // already finds it.
    state->current = flight;
    co_return co_await uploadJoin(state, flight);
}

}  // namespace

CashObservationUploads::CashObservationUploads(std::shared_ptr<ClientPilotRuntimeHost> host, CashObservationWire wire)
    : state_(std::make_shared<State>()) {
    state_->host = std::move(host);
    state_->wire = std::move(wire);
}

QCoro::Task<CashObservationUploadResult> CashObservationUploads::uploadCashObservations(
    std::optional<std::string> observationSha256, bool force) {
    return uploadMerged(state_, std::move(observationSha256), force);
}

// The pointer is empty before the first upload and after cleanup, and a recorded flight may have
// ended without being cleared yet, so both are tested.
bool CashObservationUploads::uploadRunning() const { return state_->current && state_->current->join.inFlight(); }

}  // namespace nurv
