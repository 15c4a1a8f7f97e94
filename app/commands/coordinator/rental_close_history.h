#pragma once
// The protected rental close history as the shell's coordinator reads it:
// under a guarded pilot operation, through the host's protected local read.
// The local read model is not available in this client, so a read that
// passes its ticket and authority checks ends in "runtime_read_unavailable".

#include "commands/coordinator/app_shell_coordinator.h"
#include "commands/scopes/runtime_read_scope.h"
#include "commands/workspace/rental_close_history_entry.h"
#include "core/enums/enums_rentals.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace nurv {

// What a protected local read captures of the host: disposed, lifecycle
// generation, session epoch (its context epoch) and status.
RuntimeReadHostState runtimeReadHostStateOf(const ClientPilotRuntimeHost& host);

// `beforeSequence`, when given, pages backwards and must be at least 1
// (ArgumentError). The read runs under a fresh ticket: without an attached
// session it fails with "host_session_detached" before anything is read.
QCoro::Task<std::vector<RentalCloseHistoryEntry>> loadRentalCloseHistory(
    std::shared_ptr<AppShellCoordinator> coordinator, std::optional<std::int64_t> beforeSequence = std::nullopt);

}  // namespace nurv
