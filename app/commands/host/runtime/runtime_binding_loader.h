#pragma once
// The host's binding loader: the phased protected read of the runtime
// binding (host context, secure anchor, stored binding, validation, trusted
// clock, seal, permission) and the invalidation that blocks the anchor and
// stores an invalidated copy when the clock or the context fails. A read
// never raises: a failed phase is a denial with its reason, given to the
// host's denial sink.

#include "commands/binding/nurv_v3_client_pilot_runtime_binding.h"
#include "commands/host/high_water_record.h"
#include "commands/host/host_context.h"
#include "commands/host/runtime/client_pilot_runtime_host.h"

#include <QCoroTask>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

// The phases of a read, algorithm in the .cpp. `sessionEpoch` is the epoch
// the caller captured; the lifecycle generation is captured after the
// phase gate.
QCoro::Task<std::optional<ClientPilotRuntimeBinding>> readRuntimeBindingInPhases(
    std::shared_ptr<ClientPilotRuntimeHost> host, bool cashAdjudicationReview, std::int64_t sessionEpoch,
    bool rentalCloseRecovery);

// The loader as the host runs it under its lock: the phased read with the
// load's options.
QCoro::Task<std::optional<ClientPilotRuntimeBinding>> runRuntimeBindingLoader(
    std::shared_ptr<ClientPilotRuntimeHost> host, std::int64_t sessionEpoch, RuntimeBindingLoadOptions options);

// Gives the denial text (the reason, then " cause=" and the cause's class)
// to the host's sink; the sink's failures are ignored.
void denyProtectedRead(const ClientPilotRuntimeHost& host, const std::string& reason,
                       std::exception_ptr cause = nullptr);

// The host's context re-check with every error counted as a change.
QCoro::Task<bool> recheckHostContextOrFalse(std::shared_ptr<ClientPilotRuntimeHost> host,
                                            ClientPilotHostContext context, std::int64_t generation);

// What an invalidation of a read needs.
struct RuntimeBindingInvalidation {
    std::string code;  // ^[a-z][a-z0-9_]{0,79}$
    std::string bootSessionId;
    ClientPilotHostContext context;
    std::shared_ptr<ClientPilotDatabase> database;
    std::optional<ClientPilotRuntimeBinding> binding;
    std::int64_t uptimeMs = 0;
    // The anchor as the read saw it; without one nothing happens.
    std::optional<SecureHighWaterReadResult> expected;
};

// The invalidated copy of the binding, the blocked anchor written while the
// anchor still reads as expected, then the copy stored in place of the
// binding (its store's failure is swallowed). A failed anchor write still
// stores the copy and is then raised.
QCoro::Task<void> invalidateRuntimeBindingStep(std::shared_ptr<ClientPilotRuntimeHost> host,
                                               RuntimeBindingInvalidation invalidation);

// The step in the host's invalidation chain, one at a time in call order.
QCoro::Task<void> blockRuntimeBinding(std::shared_ptr<ClientPilotRuntimeHost> host,
                                      RuntimeBindingInvalidation invalidation);

}  // namespace nurv
