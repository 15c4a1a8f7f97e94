#pragma once
// The client directory synchronisation of the attached pilot runtime: one in
// flight per runtime, every later request joins it. It blocks the directory
// while it runs, runs the runtime's bootstrap drain and turns a failure into
// the `drainOnly` status with its reason, unless the host moved on meanwhile
// or the failure is one the next synchronisation may clear.

#include "commands/host/runtime/client_pilot_runtime_host.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace nurv {

inline constexpr const char* kDirectorySynchronizationInProgressReason = "directorySynchronizationInProgress";
inline constexpr const char* kPilotClientNotAuthorizedText = "NURV v3 client pilot is not authorized.";

// The runtime's bootstrap drain with the runtime's directory login
// generation (none when it has none).
using DirectoryBootstrapDrain =
    std::function<QCoro::Task<void>(std::shared_ptr<ClientPilotAttachedRuntime>, std::optional<std::int64_t>)>;

// Nothing at once while the host is disposed, has no runtime or is not
// online-ready; the runtime's pending synchronisation when one runs;
// otherwise a new one. A runtime without a bootstrap result fails with the
// state error "NURV v3 client pilot is not authorized.".
QCoro::Task<void> synchronizeClientDirectoryOnce(std::shared_ptr<ClientPilotRuntimeHost> host,
                                                 DirectoryBootstrapDrain drain);

// Runs the runtime's pilot client call (its bootstrap drain with the
// runtime's directory login generation) on the client's serial chain.
// Without a bootstrap result, or without a drain, it raises the state error
// "NURV v3 client pilot is not authorized." before anything runs.
QCoro::Task<void> requireAuthorizedPilotClient(std::shared_ptr<ClientPilotAttachedRuntime> runtime,
                                               DirectoryBootstrapDrain drain);

// The status a failed synchronisation leaves: `drainOnly` with the reason,
// the other facts of `status` kept (buildPilotStatus).
ClientPilotStatus drainOnlyPilotStatus(ClientPilotStatus status, std::string reason);

}  // namespace nurv
