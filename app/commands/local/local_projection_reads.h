#pragma once
// The shell's two reads of the pilot's local projection: the local client
// entries (clients known only from local projection shadows of stored
// commands) and the local client states. Each read takes its scope from the
// host context provider, holds a connection of its own, checks when it ends
// that the scope still holds, closes the connection on every path and maps
// any failure to one NurvV3ClientPilotMutationException.
//
// The provider of this client has no source of host context: it fails with
// "runtime_read_unavailable", so every read ends at its first step.

#include "commands/coordinator/app_shell_coordinator.h"
#include "commands/host/host_context.h"
#include "commands/host/runtime/client_pilot_runtime_host.h"
#include "commands/presentation/local_client_state.h"
#include "core/sqlite/sqlite_database.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// What the host context provider yields for one read: the host's counters,
// the organization and device the read is bound to, and the host context
// the scope was taken from.
struct LocalRuntimeReadScope {
    std::int64_t sessionEpoch = 0;
    std::int64_t runtimeGeneration = 0;
    std::string organizationId;
    std::string deviceId;
    ClientPilotHostContext hostContext;
};

struct LocalClientEntry {
    std::string clientId;
    std::string name;

    bool operator==(const LocalClientEntry&) const = default;
};

using LocalRuntimeReadScopeProvider = std::function<LocalRuntimeReadScope()>;
// The state read's body over the read's connection, organization and device.
using LocalClientStateRowsReader =
    std::function<std::vector<LocalClientState>(SqliteDatabase&, const std::string&, const std::string&)>;

struct LocalProjectionReadInputs {
    std::shared_ptr<ClientPilotRuntimeHost> host;
    // Empty: currentRuntimeReadScope.
    LocalRuntimeReadScopeProvider scopeProvider;
    // Empty: the host's database factory.
    ClientPilotDatabaseHolderFactory holderFactory;
    // Empty: the state read is unavailable ("runtime_read_unavailable").
    LocalClientStateRowsReader stateRows;
};

// The host context provider of this client: always raises
// "runtime_read_unavailable", "NURV v3 local projection is unavailable.".
LocalRuntimeReadScope currentRuntimeReadScope();

// Raises "runtime_read_scope_changed" unless the host still confirms the
// scope's context and generation, is not disposed, has the scope's epoch and
// generation and its status names the scope's organization and device. The
// host's own context errors pass through.
QCoro::Task<void> ensureRuntimeReadScopeUnchanged(std::shared_ptr<ClientPilotRuntimeHost> host,
                                                  LocalRuntimeReadScope scope);

// The per-client read: "runtime_read_client_id_invalid" for an id that is
// not a canonical UUID, else "runtime_read_unavailable"; never returns an
// entry in this client.
std::optional<LocalClientEntry> readLocalClientEntry(const std::string& clientId);

// The client ids of the organization's "client" shadows whose source command
// is of the organization and device, by the command's local sequence and
// then the id; each must be a canonical UUID.
std::vector<std::string> readLocalClientEntryIds(SqliteDatabase& db, const std::string& organizationId,
                                                 const std::string& deviceId);

// Both reads run under a guarded coordinator operation; their failures are
// the mapped NurvV3ClientPilotMutationException.
QCoro::Task<std::vector<LocalClientEntry>> listLocalClientEntries(std::shared_ptr<AppShellCoordinator> coordinator,
                                                                  LocalProjectionReadInputs inputs);
QCoro::Task<std::vector<LocalClientState>> readLocalClientStates(std::shared_ptr<AppShellCoordinator> coordinator,
                                                                 LocalProjectionReadInputs inputs);

}  // namespace nurv
