#pragma once
// The runtime binding of the command pipeline's offline intake: this
// installation bound to one organization, point, user and device, with the
// server's two bootstrap answers, the offline actor grant, the contract
// capabilities, the client's compatibility terms, the trusted-time marks and
// the optional profile-consent capability and cash payout checkpoint. Its
// one text form is the canonical runtime binding document. A binding carries
// no signature: its integrity rests on the protected store that keeps it and
// on the secure high-water record that names its digest.
//
// Every binding is validated when it is made (validateRuntimeBindingBody),
// so a ClientPilotRuntimeBinding that exists is valid. Refusals are
// NurvV3ClientPilotRuntimeBindingException with a "runtime_binding_" code,
// or the reader errors of the sub-documents.

#include "commands/binding/cash_payout_checkpoint_reader.h"
#include "commands/binding/client_pilot_bootstrap.h"
#include "commands/binding/contract_capabilities.h"
#include "commands/binding/offline_actor_grant.h"
#include "commands/binding/profile_consent_capability.h"
#include "commands/contracts/client_contracts.h"
#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kRuntimeBindingFormatV1 = "nurv.client_pilot_runtime_binding.v1";
inline constexpr const char* kRuntimeBindingFormatV2 = "nurv.client_pilot_runtime_binding.v2";
inline constexpr const char* kRuntimeBindingFormatV3 = "nurv.client_pilot_runtime_binding.v3";

struct ClientPilotRuntimeBindingFields {
    std::string sealState;  // active or invalidated
    std::optional<std::string> invalidationCode;
    ClientPilotBootstrap firstBootstrap;
    ClientPilotBootstrap finalBootstrap;
    std::string deviceOwnerUserId;
    bool deviceScopeAll = false;
    std::string installationId;
    std::string deviceKeySha256;
    std::string localPermissionSnapshotSha256;
    OfflineActorGrant grant;
    std::string grantMetadataSha256;
    ContractCapabilities capability;
    std::string capabilitySnapshotSha256;
    std::optional<ProfileConsentCapability> profileConsentCapability;
    std::string product;
    std::string clientVersion;
    std::int64_t commandSchemaVersion = 0;
    std::string consentSignatureAlgorithm;
    std::string consentDocumentId;
    std::string consentVersion;
    std::string consentTextSha256;
    std::map<std::string, std::string> consentKeyFingerprints;  // key id -> fingerprint
    Instant trustedServerTimeHighWater;
    Instant localWallTimeHighWater;
    std::int64_t monotonicUptimeHighWaterMs = 0;
    std::string bootSessionId;
    Instant offlineIntakeDeadline;
    std::int64_t deliveryReserveSeconds = 0;
    std::int64_t clockRollbackToleranceSeconds = 0;
    std::optional<CashPayoutCheckpoint> cashPayoutCheckpoint;

    bool operator==(const ClientPilotRuntimeBindingFields&) const = default;
};

class ClientPilotRuntimeBinding {
public:
    // Validates the fields (validateRuntimeBindingBody) and keeps them.
    static ClientPilotRuntimeBinding make(ClientPilotRuntimeBindingFields fields,
                                          const ClientContractSettings& settings = ClientContractSettings::current());

    const ClientPilotRuntimeBindingFields& fields() const { return fields_; }

    bool operator==(const ClientPilotRuntimeBinding&) const = default;

private:
    explicit ClientPilotRuntimeBinding(ClientPilotRuntimeBindingFields fields) : fields_(std::move(fields)) {}
    ClientPilotRuntimeBindingFields fields_;
};

// The body object; version 3 bodies carry the checkpoint, version 2 and 3
// bodies the profile-consent capability when the binding has one.
Json encodeRuntimeBindingBody(const ClientPilotRuntimeBinding& binding);

// The canonical text of {"format", "schema_version", "body", "body_sha256"}:
// version 3 with a checkpoint, else 2 with a profile-consent capability,
// else 1.
std::string encodeRuntimeBindingDocument(const ClientPilotRuntimeBinding& binding);

// The SHA-256 of the document text, which the secure high-water record
// keeps as "binding_sha256".
std::string runtimeBindingDigest(const ClientPilotRuntimeBinding& binding);

// The strict reader: canonical text only, exact key sets, every field by
// its rule, then the validation; last, the binding must write back to the
// very same text ("runtime_binding_not_canonical" otherwise: a time in
// another form, an unsorted list). Nothing is repaired.
ClientPilotRuntimeBinding parseRuntimeBindingDocument(
    const std::string& text, const ClientContractSettings& settings = ClientContractSettings::current());

}  // namespace nurv
