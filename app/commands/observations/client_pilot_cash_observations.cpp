/*
 * Bundles the observation operations of one runtime host behind a single object and builds the
 * report of one payout on top of them. Most methods forward to free functions or to the merged
 * uploader, adding only the host and the read runner they need. The report works through the
 * operations interface alone: it finds or queues the observation, uploads it, then reads the list
 * again, because the outcome is taken from the stored rows and not from the upload's return value.
 */
#include "commands/observations/client_pilot_cash_observations.h"

#include "commands/host/runtime/cash_observation_authority.h"
#include "commands/observations/cash_observation_queue.h"
#include "commands/scopes/staged_rental_close.h"
#include "core/errors/errors_pilot.h"

#include <algorithm>
#include <utility>

namespace nurv {

// Contains no co_await or co_return, so this is an ordinary function and its exception leaves at
// the call, not when a task is awaited.
QCoro::Task<SignedPayloadEnvelope> readCurrentPayoutPermit() {
    raisePayoutPermitUnavailable("cash_payout_prefetch_authority_changed");
}

ClientPilotCashObservations::ClientPilotCashObservations(std::shared_ptr<ClientPilotRuntimeHost> host,
                                                         CashObservationWire wire,
                                                         std::shared_ptr<LocalReadRunner> readRunner)
    : host_(host), uploads_(std::move(host), std::move(wire)), readRunner_(std::move(readRunner)) {}

QCoro::Task<std::string> ClientPilotCashObservations::queueCashObservation(std::string operationId) {
    // The `nurv::` qualifier is needed: inside the class the member of the same name hides the
    // free function.
    return nurv::queueCashObservation(host_, std::move(operationId));
}

QCoro::Task<CashObservationUploadResult> ClientPilotCashObservations::uploadCashObservations(
    std::optional<std::string> observationSha256, bool force) {
    return uploads_.uploadCashObservations(std::move(observationSha256), force);
}

QCoro::Task<std::vector<CashObservationEntry>> ClientPilotCashObservations::listCashObservationEntries() {
    const std::vector<CashObservationOutboxRow> rows = co_await readCashObservationRows(host_);
    co_return cashObservationSummariesOf(rows);
}

QCoro::Task<Instant> ClientPilotCashObservations::currentPayoutPrepareBefore() {
    const SignedPayloadEnvelope permit = co_await readCurrentPayoutPermit();
    co_return cashPayoutPermitPrepareBefore(permit);
}

QCoro::Task<std::vector<PayoutHistoryEntry>> ClientPilotCashObservations::readPayoutHistoryPage(
    std::optional<std::string> beforeOperationId) {
    return nurv::readPayoutHistoryPage(host_, readRunner_, std::move(beforeOperationId));
}

QCoro::Task<std::map<std::string, CashObservationState>> reportCashPayoutObservation(
    std::shared_ptr<CashObservationOperations> operations, std::string operationId) {
    std::optional<std::string> sha256;
    const std::vector<CashObservationEntry> before = co_await operations->listCashObservationEntries();
    for (const CashObservationEntry& entry : before) {
        // An entry still without receipt is reused, so reporting the same payout again after a
        // failed upload does not queue another observation.
        if (entry.operationId == operationId && !entry.recorded) {
            sha256 = entry.observationSha256;
            break;
        }
    }
    if (!sha256) sha256 = co_await operations->queueCashObservation(operationId);
    // The result is ignored on purpose of the flow: a recorded failure shows up in the entries
    // read next. Without `force`, an observation already marked with a terminal failure is not
    // sent again and its stored state is reported.
    co_await operations->uploadCashObservations(sha256, false);
    const std::vector<CashObservationEntry> after = co_await operations->listCashObservationEntries();
    const bool listed = std::any_of(after.begin(), after.end(),
                                    [&](const CashObservationEntry& e) { return e.observationSha256 == *sha256; });
    if (!listed) throw NurvV3RentalWorkspaceException("cash_observation_missing");
    std::map<std::string, CashObservationState> states;
    for (const CashObservationEntry& entry : after) {
        // The state is derived from the operation id and the full list, so an operation with
        // several entries yields the same value each time and `emplace` keeps the first.
        if (const std::optional<CashObservationState> state = cashObservationStateOf(entry.operationId, after)) {
            states.emplace(entry.operationId, *state);
        }
    }
    co_return states;
}

}  // namespace nurv
