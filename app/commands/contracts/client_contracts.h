#pragma once
// The client family of the frozen payload contracts: clients, club cards,
// consents and the blacklist, and the server's profile consent evidence
// records. Refusals are ContractFormatError with English messages.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// Build settings of the client contracts.
struct ClientContractSettings {
    // The SHA-256 of the club card consent text of version "2026-07-18"
    // (NURV_CLUB_CARD_CONSENT_TEXT_SHA256); empty when the build fixes none,
    // and then every "consent.record.v2" fails as not the frozen value.
    std::string clubCardConsentTextSha256;

    static ClientContractSettings current();
};

void validateClientFamilyPayload(std::string_view contract, const Json& payload,
                                 const std::vector<std::string>& dependencies,
                                 const ClientContractSettings& settings = ClientContractSettings::current());

struct ProfileConsentEvidence {
    Json payload;
};

ProfileConsentEvidence readProfileConsentEvidence(const Json& payload, std::string_view entityId,
                                                  std::int64_t revision);

// "YYYY-MM-DDTHH:MM:SS[.f{1,6}]" with "Z" or "+00:00", naming a real time.
Instant readEvidenceUtcTimestamp(const Json& value);

}  // namespace nurv
