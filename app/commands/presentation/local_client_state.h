#pragma once
// What the pilot's local read knows about one client: its stored commands
// as delivery views, in command order, and its blacklist as the
// authoritative projection and the local shadow of an unconfirmed command
// tell it.

#include "commands/presentation/command_delivery_view.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct LocalBlacklistState {
    std::string organizationId;
    std::string deviceId;
    std::string clientId;
    // The authoritative projection; revision 0 without one.
    std::optional<bool> authoritativeBlacklisted;
    std::optional<std::string> authoritativeReason;
    std::int64_t authoritativeRevision = 0;
    // The local shadow of the command not yet confirmed.
    std::optional<bool> localBlacklisted;
    std::optional<std::string> localReason;
    std::optional<std::int64_t> localRevision;
    std::optional<std::string> sourceOperationId;
    std::optional<std::string> sourceContract;
    std::optional<CommandSyncPresentation> sourcePresentation;
};

struct LocalClientState {
    std::string organizationId;
    std::string deviceId;
    std::string clientId;
    std::vector<V3CommandDeliveryView> views;  // never empty
    std::optional<LocalBlacklistState> blacklist;
};

}  // namespace nurv
