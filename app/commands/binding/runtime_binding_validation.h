#pragma once
// The checks every runtime binding passes when it is made, the two
// transitions that make a new binding from an old one (invalidation and the
// advance of trusted time), and the comparison of the binding's consent
// keyring with the keys the client trusts.

#include "commands/binding/nurv_v3_client_pilot_runtime_binding.h"
#include "commands/contracts/client_contracts.h"
#include "core/base/instant.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace nurv {

// Seal state, identity, bootstrap continuity, grant identity and rights,
// digests, capability terms, profile context, server and grant times,
// trusted time and client compatibility, in that order; the first failure
// raises its code.
void validateRuntimeBindingBody(const ClientPilotRuntimeBindingFields& fields,
                                const ClientContractSettings& settings = ClientContractSettings::current());

// The keyring rules: 1 to 8 entries, key ids ^[a-z0-9][a-z0-9._-]{0,63}$,
// fingerprints of 64 lower-case hex digits; the result ordered by key id.
std::map<std::string, std::string> checkConsentKeyring(const std::map<std::string, std::string>& keyring);

// A copy with seal state "invalidated" and the code (^[a-z][a-z0-9_]{0,79}$),
// validated again. The current seal state is not examined.
ClientPilotRuntimeBinding invalidateRuntimeBinding(
    const ClientPilotRuntimeBinding& binding, const std::string& code,
    const ClientContractSettings& settings = ClientContractSettings::current());

struct AdvanceRuntimeBindingClockOptions {
    // Start a new boot session: no continuity checks, no elapsed time.
    bool rebaseBootSession = false;
    // A server time seen since; it raises the trusted high-water when later.
    std::optional<Instant> observedServerTime;
};

// A copy whose trusted-time marks move forward by the elapsed wall or
// monotonic time, whichever is larger, after the boot session, wall clock
// rollback and monotonic checks; validated again.
ClientPilotRuntimeBinding advanceRuntimeBindingClock(
    const ClientPilotRuntimeBinding& binding, const std::string& bootSessionId, std::int64_t monotonicUptimeMs,
    const Instant& now, const AdvanceRuntimeBindingClockOptions& options = {},
    const ClientContractSettings& settings = ClientContractSettings::current());

// The lower-case hex SHA-256 of every trusted consent key (key id -> raw
// public key bytes), by key id.
std::map<std::string, std::string> fingerprintConsentKeys(const std::map<std::string, std::string>& trustedKeys);

// True when every keyring entry has an equal fingerprint under the same key
// id in the map; extra key ids of the map are ignored.
bool keyringMatches(const ClientPilotRuntimeBinding& binding, const std::map<std::string, std::string>& fingerprints);

}  // namespace nurv
