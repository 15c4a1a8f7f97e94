#pragma once
// The consent prefetch: fetch the consent documents the server offers this
// organization, then for each a batch of signed consent challenges bound to
// this device and offline actor grant; verify every challenge offline and
// store the document with its challenges. Both requests go through the v3
// exchange step (401 unchanged, other HTTP failures coded, unreadable or
// mismatching answers the protocol-contract error).

#include "commands/binding/offline_actor_grant.h"
#include "commands/binding/profile_consent_capability.h"
#include "commands/consent/consent_verification.h"
#include "commands/transport/v3_command_transport.h"
#include "commands/transport/v3_request_runner.h"
#include "core/net/api_client.h"

#include <QCoroTask>

#include <string>

namespace nurv {

inline constexpr const char* kProfileConsentCapabilitiesPath = "/api/v3/profile-consent/capabilities";
inline constexpr const char* kConsentChallengePrefetchPath = "/api/v3/profile-consent/challenges/prefetch";

struct ProfileConsentDeviceCredentials {
    std::string deviceId;
    std::string deviceKey;
    std::string organizationId;
};

// What the prefetch runs with: the server, the pilot database, the pinned
// verifier, the session's access tokens and the device's clock.
struct ProfileConsentPrefetchContext {
    ApiClient* api = nullptr;
    ClientPilotDatabase* database = nullptr;
    ConsentSignatureVerifier verifier;
    PilotSessionSource session;
    Clock* clock = nullptr;
    bool rentalCreate = false;
};

// The send steps of the two requests; the arguments are checked here,
// before anything is sent (ArgumentError "<name> must not be empty",
// "deviceId must be a lowercase UUID", "count must be in 1..100").
V3SendOperation requestProfileConsentCapabilities(ApiClient& api, std::string accessToken, std::string deviceId,
                                                  std::string deviceKey, bool rentalCreate);
V3SendOperation requestConsentChallengePrefetch(ApiClient& api, std::string accessToken, int count,
                                                std::string deviceId, std::string deviceKey, std::string documentId,
                                                std::string version, std::string textSha256, bool rentalCreate);

// Fetches, verifies and stores `count` challenges for every offered
// document, one document after another; returns the capabilities. A
// challenge is confirmed at the later of the device's UTC time and the
// answer's server time, so that a device clock slightly behind the server
// does not refuse challenges issued just now. A challenge that does not
// verify ends the prefetch with "profile_prefetch_invalid" and stores
// nothing of its document; documents stored before stay stored.
QCoro::Task<ProfileConsentCapability> prefetchProfileConsent(ProfileConsentPrefetchContext context,
                                                             ProfileConsentDeviceCredentials credentials,
                                                             OfflineActorGrant grant, int count);

}  // namespace nurv
