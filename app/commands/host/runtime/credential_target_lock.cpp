#include "commands/host/runtime/credential_target_lock.h"

#include "commands/host/high_water_record.h"
#include "commands/host/runtime/client_pilot_runtime_host.h"

#include <cstdint>

namespace nurv {

KeyedSerializer& credentialTargetLockChain() {
    static KeyedSerializer chain;
    return chain;
}

std::string credentialTargetLockKey(const ClientPilotRuntimeHost& host) {
    if (host.anchorStore()) return kSecureHighWaterTarget;
    // A text no credential target can be: targets never hold a NUL.
    return std::string("host", 5) + std::to_string(reinterpret_cast<std::uintptr_t>(&host));
}

}  // namespace nurv
