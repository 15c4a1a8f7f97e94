#pragma once
// The local state read: one LocalClientState per client that stored
// client-scoped commands concern, built from the commands with their latest
// receipts, the cached blacklist and club card projections and the local
// blacklist shadows of one organization and device. Every row is checked
// again; any inconsistency fails the whole read with a coded
// NurvV3ClientPilotMutationException, and nothing partial is returned.

#include "commands/envelope/command_envelope.h"
#include "commands/local/local_state_rows.h"
#include "commands/presentation/local_client_state.h"
#include "core/sqlite/sqlite_database.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// The contracts whose commands make up a client's state.
bool isClientScopedContract(std::string_view contract);

// The read's three statements: the device's commands (organization, device),
// the cached client projections and the blacklist shadows (organization).
struct LocalClientStateQueries {
    const char* commands;
    const char* cachedProjections;
    const char* blacklistShadows;
};
const LocalClientStateQueries& localClientStateQueries();

// The states ordered by client id. `organizationId` and `deviceId` are the
// read scope's; the caller owns the connection and checks the scope when
// the read ends.
std::vector<LocalClientState> readLocalClientStateRows(SqliteDatabase& db, const std::string& organizationId,
                                                       const std::string& deviceId);

// The client's blacklist from its authoritative projection and its local
// shadow with the shadow's source command and view; none without either.
std::optional<LocalBlacklistState> buildLocalBlacklistState(const std::optional<CachedProjection>& cached,
                                                            const std::string& clientId, const std::string& deviceId,
                                                            const std::string& organizationId,
                                                            const std::optional<LocalBlacklistShadow>& shadow,
                                                            const CommandEnvelope* sourceEnvelope,
                                                            const V3CommandDeliveryView* sourceView);

}  // namespace nurv
