#pragma once
// The server's client-pilot bootstrap answer: who works where (organization,
// point, user, device, acting employee), the user's canonical role and
// authorization epoch, and the server's time. Read strictly; refusals are
// ContractFormatError.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kClientPilotBootstrapFormat = "nurv.client_pilot_bootstrap.v2";

struct ClientPilotBootstrap {
    std::string organizationId;
    std::string pointId;
    std::string userId;
    std::string deviceId;
    std::optional<std::string> actorEmployeeId;
    std::string role;  // super_admin, admin, manager or employee
    std::int64_t userAuthorizationEpoch = 0;
    Instant serverTime;

    bool operator==(const ClientPilotBootstrap&) const = default;
};

ClientPilotBootstrap readClientPilotBootstrap(const Json& value);

// The nine keys; "actor_employee_id" null when absent, "server_time" as
// "YYYY-MM-DDTHH:MM:SS.mmmZ".
Json encodeClientPilotBootstrap(const ClientPilotBootstrap& bootstrap);

}  // namespace nurv
