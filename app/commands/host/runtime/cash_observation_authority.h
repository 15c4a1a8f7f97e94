#pragma once
// Cash observation work under the runtime binding: an action runs only
// while the signed-in scope, the binding and its anchor stay as they were
// when the action began, and its result is dropped once any of them moved.
// Authority refusals are NurvV3CashObservationAccessException
// "cash_observation_authority_unavailable" or
// "cash_observation_authority_changed".

#include "commands/binding/nurv_v3_client_pilot_runtime_binding.h"
#include "commands/contracts/client_contracts.h"
#include "commands/database/client_pilot_database.h"
#include "commands/host/host_context.h"
#include "commands/host/runtime/client_pilot_runtime_host.h"
#include "commands/proofs/cash_observation_row.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

using CashObservationAction =
    std::function<QCoro::Task<void>(ClientPilotDatabase*, ClientPilotRuntimeBinding, ClientPilotHostContext)>;

// The authority around an action that keeps its own result; `generation`
// and `sessionEpoch` are the host's as the caller captured them.
QCoro::Task<void> runWithCashObservationAuthorityCore(std::shared_ptr<ClientPilotRuntimeHost> host,
                                                      CashObservationAction action, std::int64_t generation,
                                                      std::int64_t sessionEpoch,
                                                      std::optional<ClientPilotHostContext> expectedContext);

template <typename T>
QCoro::Task<void> cashObservationRunInto(
    std::function<QCoro::Task<T>(ClientPilotDatabase*, ClientPilotRuntimeBinding, ClientPilotHostContext)> action,
    std::shared_ptr<std::optional<T>> result, ClientPilotDatabase* database, ClientPilotRuntimeBinding binding,
    ClientPilotHostContext context) {
    result->emplace(co_await action(database, std::move(binding), std::move(context)));
}

// Runs `action` with a pilot database of its own, the binding and the
// host context, and hands out its result only when everything still holds.
template <typename T>
QCoro::Task<T> runWithCashObservationAuthority(
    std::shared_ptr<ClientPilotRuntimeHost> host,
    std::function<QCoro::Task<T>(ClientPilotDatabase*, ClientPilotRuntimeBinding, ClientPilotHostContext)> action,
    std::int64_t generation, std::int64_t sessionEpoch,
    std::optional<ClientPilotHostContext> expectedContext = std::nullopt) {
    auto result = std::make_shared<std::optional<T>>();
    CashObservationAction keep = [action = std::move(action), result](ClientPilotDatabase* database,
                                                                      ClientPilotRuntimeBinding binding,
                                                                      ClientPilotHostContext context) {
        return cashObservationRunInto<T>(action, result, database, std::move(binding), std::move(context));
    };
    QCoro::Task<void> guarded = runWithCashObservationAuthorityCore(std::move(host), std::move(keep), generation,
                                                                    sessionEpoch, std::move(expectedContext));
    co_await std::move(guarded);
    co_return std::move(**result);
}

// Inside the caller's transaction: the binding's seal is active, its intake
// valid or drain-only, its grant allows rental reads, and it is the binding
// stored in the pilot file; else FormatError
// "cash_observation_binding_changed".
void checkCashObservationAuthority(const ClientPilotDatabase& holder, SqliteDatabase& db,
                                   const ClientPilotRuntimeBinding& binding, const ClientContractSettings& settings);

// The observation outbox rows of the binding's organization, point, device
// and user (optionally those without receipt), in queue order, inside one
// transaction that first checks the binding still authorises cash
// observations (else the FormatError "cash_observation_binding_changed").
QCoro::Task<std::vector<CashObservationOutboxRow>> listCashObservationOutbox(
    ClientPilotDatabase* database, ClientPilotRuntimeBinding binding, bool onlyWithoutReceipt = false,
    ClientContractSettings settings = ClientContractSettings::current());

// Runs `read` with the binding for use while the host stays open and its
// generation and epoch stay the captured ones, under the host lock.
QCoro::Task<void> runStaleCheckedPilotRead(std::shared_ptr<ClientPilotRuntimeHost> host,
                                           std::function<QCoro::Task<void>(ClientPilotRuntimeBinding)> read,
                                           std::int64_t sessionEpoch, std::int64_t generation);

// The observation queue of the current binding.
QCoro::Task<std::vector<CashObservationOutboxRow>> readCashObservationRows(
    std::shared_ptr<ClientPilotRuntimeHost> host);

// One queue row as the rental close workspace lists it.
struct CashObservationSummary {
    std::string operationId;
    std::string observationSha256;
    bool recorded = false;  // the row has a receipt
    std::optional<std::string> failureCode;

    bool operator==(const CashObservationSummary&) const = default;
};

std::vector<CashObservationSummary> cashObservationSummariesOf(const std::vector<CashObservationOutboxRow>& rows);

}  // namespace nurv
