#pragma once
// What the shell's pilot coordinator hands out and publishes: the ticket an
// operation takes when it starts, and the snapshot of generation, attached
// host session and pilot status that the shell listens to.

#include "commands/host/pilot_status.h"
#include "session/scope/coordinator_host_session.h"

#include <cstdint>
#include <optional>

namespace nurv {

// The coordinator generation and the attached session at the time the
// operation started.
struct CoordinatorOperationTicket {
    std::int64_t generation = 0;
    CoordinatorHostSession session;

    bool operator==(const CoordinatorOperationTicket&) const = default;
};

struct CoordinatorSnapshot {
    std::int64_t generation = 0;
    std::optional<CoordinatorHostSession> session;
    ClientPilotStatus status;

    bool operator==(const CoordinatorSnapshot&) const = default;
};

}  // namespace nurv
