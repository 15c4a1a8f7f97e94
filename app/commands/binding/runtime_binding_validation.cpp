#include "commands/binding/runtime_binding_validation.h"

#include "commands/binding/binding_field_rules.h"
#include "commands/fields/command_syntax.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace nurv {

namespace {

constexpr std::size_t kBindingKeyringMaxEntries = 8;
constexpr std::size_t kBindingProfileCapabilityMaxBytes = 1048576;
constexpr std::int64_t kBindingDeliveryReserveSeconds = 3600;
constexpr std::int64_t kBindingClockRollbackToleranceSeconds = 120;
constexpr std::int64_t kBindingMinOfflineGrantTtlMinutes = 1500;
constexpr std::size_t kBindingClientVersionMaxLength = 64;
constexpr std::array<std::string_view, 3> kBindingCloseModes = {"partial_preserve", "final_preserve_no_deposit",
                                                                "final_preserve_cash_deposit_return"};

// ^[a-z0-9][a-z0-9._-]{0,63}$
bool isBindingKeyId(std::string_view keyId) {
    if (keyId.empty() || keyId.size() > 64) return false;
    for (std::size_t i = 0; i < keyId.size(); ++i) {
        const char c = keyId[i];
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alnum && (i == 0 || (c != '.' && c != '_' && c != '-'))) return false;
    }
    return true;
}

bool bindingContains(const std::vector<std::string>& values, std::string_view value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

void bindingRequire(bool condition, const char* code) {
    if (!condition) refuseRuntimeBinding(code);
}

void validateBindingSealAndIdentity(const ClientPilotRuntimeBindingFields& f) {
    bindingRequire(f.sealState == "active" || f.sealState == "invalidated", "runtime_binding_seal_state_invalid");
    if (f.sealState == "active") {
        bindingRequire(!f.invalidationCode, "runtime_binding_invalidation_invalid");
    } else {
        bindingRequire(f.invalidationCode && isSealReasonCode(*f.invalidationCode),
                       "runtime_binding_invalidation_invalid");
    }
    if (!isCanonicalUuidText(f.deviceOwnerUserId))
        refuseRuntimeBinding(runtimeBindingInvalidCode("device_owner_user_id"));
    bindingRequire(isUuidV4Text(f.installationId), "runtime_binding_installation_invalid");
    if (!isLowerHexSha256Text(f.deviceKeySha256)) refuseRuntimeBinding(runtimeBindingInvalidCode("device_key_sha256"));
    if (!isLowerHexSha256Text(f.localPermissionSnapshotSha256)) {
        refuseRuntimeBinding(runtimeBindingInvalidCode("local_permission_snapshot_sha256"));
    }
}

void validateBindingParties(const ClientPilotRuntimeBindingFields& f) {
    const ClientPilotBootstrap& first = f.firstBootstrap;
    const ClientPilotBootstrap& last = f.finalBootstrap;
    bindingRequire(first.organizationId == last.organizationId && first.pointId == last.pointId &&
                       first.userId == last.userId && first.deviceId == last.deviceId &&
                       first.actorEmployeeId == last.actorEmployeeId && first.role == last.role &&
                       first.userAuthorizationEpoch == last.userAuthorizationEpoch &&
                       !(last.serverTime < first.serverTime),
                   "runtime_binding_bootstrap_discontinuity");

    const OfflineActorGrant& grant = f.grant;
    bindingRequire(f.deviceOwnerUserId == last.userId && grant.organizationId == last.organizationId &&
                       grant.deviceId == last.deviceId && grant.userId == last.userId &&
                       grant.pointId == std::optional<std::string>(last.pointId) && grant.role == last.role &&
                       bindingContains(grant.pointIds, last.pointId) &&
                       grant.userAuthorizationEpoch == last.userAuthorizationEpoch,
                   "runtime_binding_grant_identity_mismatch");

    bindingRequire(f.localPermissionSnapshotSha256 == grant.permissionSnapshotSha256 &&
                       canonicalJsonSha256(grant.permissions) == grant.permissionSnapshotSha256,
                   "runtime_binding_permission_mismatch");
    checkGrantPermissions(grant.permissions, grant.allowedCommandKinds);
    bindingRequire(canonicalJsonSha256(encodeGrantMetadata(grant)) == f.grantMetadataSha256,
                   "runtime_binding_grant_hash_mismatch");
    bindingRequire(canonicalJsonSha256(encodeCapabilitySnapshot(f.capability)) == f.capabilitySnapshotSha256,
                   "runtime_binding_capability_hash_mismatch");
}

void validateBindingCapabilityTerms(const ClientPilotRuntimeBindingFields& f) {
    const ContractCapabilities& capability = f.capability;
    const std::vector<std::string>& kinds = f.grant.allowedCommandKinds;
    const std::vector<std::string>& accepted = capability.acceptedContracts;
    const std::optional<std::string> closeMode = capabilityCloseMode(capability);
    constexpr const char* incompatible = "runtime_binding_capability_incompatible";

    bindingRequire(bindingContains(accepted, "rental.close.v3") == closeMode.has_value(), incompatible);
    bool anyModeKind = false;
    for (const std::string_view mode : kBindingCloseModes) {
        const std::string kind = "rental.close.v3:" + std::string(mode);
        if (!bindingContains(kinds, kind)) continue;
        anyModeKind = true;
        bindingRequire(closeMode == mode, incompatible);
    }
    bindingRequire(bindingContains(kinds, "rental.close.v3") == anyModeKind, incompatible);

    AllowedKindFlags flags;
    flags.cashPayoutAdjudicateAccepted = bindingContains(accepted, "rental.cash_payout_adjudicate.v3");
    flags.cashShiftOpenAccepted = bindingContains(accepted, "cash_shift.open.v3");
    flags.profileConsentCapability = f.profileConsentCapability.has_value();
    flags.closeModePartialPreserve = closeMode == "partial_preserve";
    flags.closeModeFinalPreserveCashDepositReturn = closeMode == "final_preserve_cash_deposit_return";
    flags.closeModeFinalPreserveNoDeposit = closeMode == "final_preserve_no_deposit";
    flags.rentalCreateAccepted = bindingContains(accepted, "rental.create.v3");
    bindingRequire(capability.enabled && capability.selectionMode == "canary" &&
                       capability.preferredTransport == "nurv_v3_commands" && !capability.sharedReceiptNamespace &&
                       !capability.blacklistExpirySupported &&
                       capability.offlineGrantTtlMinutes >= kBindingMinOfflineGrantTtlMinutes &&
                       acceptedContractsSupported(accepted) && allowedKindsCompatible(kinds, flags),
                   incompatible);

    if (f.profileConsentCapability) {
        bindingRequire(f.profileConsentCapability->organizationId == f.finalBootstrap.organizationId &&
                           bindingContains(kinds, "consent.record.v3"),
                       "runtime_binding_profile_context_mismatch");
        const std::string text = encodeCanonicalJson(encodeProfileConsentCapability(*f.profileConsentCapability));
        bindingRequire(text.size() <= kBindingProfileCapabilityMaxBytes,
                       "runtime_binding_profile_capability_too_large");
        static_cast<void>(readProfileConsentCapability(Json::parse(text), f.finalBootstrap.organizationId));
    }
}

void validateBindingTimes(const ClientPilotRuntimeBindingFields& f) {
    const Instant& firstTime = f.firstBootstrap.serverTime;
    const Instant& finalTime = f.finalBootstrap.serverTime;
    const OfflineActorGrant& grant = f.grant;
    bindingRequire(!(f.capability.serverTime < firstTime) && !(f.capability.serverTime > finalTime),
                   "runtime_binding_server_time_discontinuity");
    bindingRequire(!(grant.expiresAt < finalTime + std::chrono::hours(25)), "runtime_binding_grant_lifetime_short");
    bindingRequire(!(grant.issuedAt > grant.notBefore) && !(grant.notBefore > finalTime),
                   "runtime_binding_grant_time_discontinuity");

    constexpr const char* trustedTimeInvalid = "runtime_binding_trusted_time_invalid";
    const Instant deadline =
        std::min(finalTime + std::chrono::hours(24), grant.expiresAt - std::chrono::seconds(f.deliveryReserveSeconds));
    bindingRequire(f.offlineIntakeDeadline == deadline, trustedTimeInvalid);
    bindingRequire(f.deliveryReserveSeconds == kBindingDeliveryReserveSeconds &&
                       f.clockRollbackToleranceSeconds == kBindingClockRollbackToleranceSeconds,
                   trustedTimeInvalid);
    const Instant latest = std::max({firstTime, f.capability.serverTime, grant.issuedAt, grant.notBefore, finalTime});
    bindingRequire(!(f.trustedServerTimeHighWater < latest), trustedTimeInvalid);
    bindingRequire(f.monotonicUptimeHighWaterMs >= 0, trustedTimeInvalid);
    bindingRequire(isBootSessionIdText(f.bootSessionId), trustedTimeInvalid);
    bindingRequire(
        f.trustedServerTimeHighWater.isUtc() && f.localWallTimeHighWater.isUtc() && f.offlineIntakeDeadline.isUtc(),
        trustedTimeInvalid);
}

void validateBindingClient(const ClientPilotRuntimeBindingFields& f, const ClientContractSettings& settings) {
    constexpr const char* incompatible = "runtime_binding_client_incompatible";
    bindingRequire(f.product == "nurv_stable_windows", incompatible);
    bindingRequire(!f.clientVersion.empty() && trimmedView(f.clientVersion).size() == f.clientVersion.size() &&
                       utf16Length(f.clientVersion) <= kBindingClientVersionMaxLength,
                   incompatible);
    bindingRequire(f.commandSchemaVersion == 1 && f.consentSignatureAlgorithm == "ed25519" &&
                       f.consentDocumentId == "karisto.personal_data.club_card" && f.consentVersion == "2026-07-18",
                   incompatible);
    bindingRequire(
        !settings.clubCardConsentTextSha256.empty() && f.consentTextSha256 == settings.clubCardConsentTextSha256,
        incompatible);
    bindingRequire(!f.consentKeyFingerprints.empty() && f.consentKeyFingerprints.size() <= kBindingKeyringMaxEntries,
                   incompatible);
    static_cast<void>(checkConsentKeyring(f.consentKeyFingerprints));
}

}  // namespace

std::map<std::string, std::string> checkConsentKeyring(const std::map<std::string, std::string>& keyring) {
    if (keyring.empty() || keyring.size() > kBindingKeyringMaxEntries)
        refuseRuntimeBinding("runtime_binding_keyring_invalid");
    for (const auto& [keyId, fingerprint] : keyring) {
        if (!isBindingKeyId(keyId)) refuseRuntimeBinding("runtime_binding_keyring_invalid");
        if (!isLowerHexSha256Text(fingerprint)) refuseRuntimeBinding(runtimeBindingInvalidCode("key_fingerprint"));
    }
    return keyring;
}

void validateRuntimeBindingBody(const ClientPilotRuntimeBindingFields& fields, const ClientContractSettings& settings) {
    validateBindingSealAndIdentity(fields);
    validateBindingParties(fields);
    validateBindingCapabilityTerms(fields);
    validateBindingTimes(fields);
    validateBindingClient(fields, settings);
}

ClientPilotRuntimeBinding ClientPilotRuntimeBinding::make(ClientPilotRuntimeBindingFields fields,
                                                          const ClientContractSettings& settings) {
    validateRuntimeBindingBody(fields, settings);
    return ClientPilotRuntimeBinding(std::move(fields));
}

std::map<std::string, std::string> fingerprintConsentKeys(const std::map<std::string, std::string>& trustedKeys) {
    std::map<std::string, std::string> fingerprints;
    for (const auto& [keyId, keyBytes] : trustedKeys) fingerprints[keyId] = sha256HexOfText(keyBytes);
    return fingerprints;
}

bool keyringMatches(const ClientPilotRuntimeBinding& binding, const std::map<std::string, std::string>& fingerprints) {
    for (const auto& [keyId, fingerprint] : binding.fields().consentKeyFingerprints) {
        const auto found = fingerprints.find(keyId);
        if (found == fingerprints.end() || found->second != fingerprint) return false;
    }
    return true;
}

}  // namespace nurv
