/*
 * Turns the text of a runtime binding document into a checked binding, or refuses it. Control runs
 * from the outside in: JSON syntax, canonical spelling, version, body digest, key sets, and then
 * the single fields, which are gathered in one struct and passed with the settings to the
 * binding's factory. The small helpers take the key name and build the refusal code from it, and
 * they expect the key to be present, so key sets are checked before values are read. At the end
 * the binding is encoded again and must equal the input text. Nested readers for the grant,
 * capabilities and consent documents apply their own rules along the way.
 */
#include "commands/binding/binding_field_rules.h"
#include "commands/binding/nurv_v3_client_pilot_runtime_binding.h"
#include "commands/binding/runtime_binding_validation.h"
#include "commands/fields/command_syntax.h"
#include "core/json/canonical_json.h"

#include <initializer_list>
#include <string_view>

namespace nurv {

namespace {

// Hands back the same reference it was given, so the result lives only as long as the parsed
// document.
const Json& bindingReaderObject(const Json& value, std::string_view name) {
    if (!value.is_object()) refuseRuntimeBinding(runtimeBindingInvalidCode(name));
    return value;
}

// Equal counts plus the presence of each listed key mean an exact match, provided the list names
// no key twice.
void bindingReaderKeys(const Json& object, std::initializer_list<std::string_view> keys) {
    bool matches = object.size() == keys.size();
    for (const std::string_view key : keys) matches = matches && object.contains(key);
    if (!matches) refuseRuntimeBinding("runtime_binding_keys_invalid");
}

// The parent's own keys must have been checked before, because at() throws the JSON library's
// exception, not a binding refusal, when the key is absent.
const Json& bindingReaderNested(const Json& parent, std::string_view key, std::string_view name,
                                std::initializer_list<std::string_view> keys) {
    const Json& object = bindingReaderObject(parent.at(std::string(key)), name);
    bindingReaderKeys(object, keys);
    return object;
}

std::string bindingReaderText(const Json& object, std::string_view key) {
    const Json& value = object.at(std::string(key));
    // An empty string is refused like a wrong type, so the text fields read through here are
    // non-empty. The type test comes first because get_ref throws on a non-string.
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
        refuseRuntimeBinding(runtimeBindingInvalidCode(key));
    }
    return value.get<std::string>();
}

std::string bindingReaderSha256(const Json& object, std::string_view key) {
    std::string text = bindingReaderText(object, key);
    if (!isLowerHexSha256Text(text)) refuseRuntimeBinding(runtimeBindingInvalidCode(key));
    return text;
}

std::int64_t bindingReaderInteger(const Json& object, std::string_view key) {
    const Json& value = object.at(std::string(key));
    // Values above INT64_MAX are held as unsigned and would turn negative in the conversion:
    // 9223372036854775808 is refused, 9223372036854775807 is accepted. A number written as 5.0 is
    // a float and is refused too. Negative integers pass this helper.
    if (!value.is_number_integer() ||
        (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))) {
        refuseRuntimeBinding(runtimeBindingInvalidCode(key));
    }
    return value.get<std::int64_t>();
}

Instant bindingReaderTime(const Json& object, std::string_view key) {
    const std::string text = bindingReaderText(object, key);
    const std::optional<Instant> instant = parseExactUtcIsoText(text);
    if (!instant) refuseRuntimeBinding(runtimeBindingInvalidCode(key));
    return *instant;
}

std::map<std::string, std::string> bindingReaderKeyring(const Json& object) {
    const Json& value = object.at("consent_key_fingerprints");
    if (!value.is_object()) refuseRuntimeBinding(runtimeBindingInvalidCode("consent_key_fingerprints"));
    std::map<std::string, std::string> keyring;
    for (const auto& [keyId, fingerprint] : value.items()) {
        // The code names "key_fingerprint" rather than the key id, so the refusal does not tell
        // which entry was wrong.
        if (!fingerprint.is_string() || fingerprint.get_ref<const std::string&>().empty()) {
            refuseRuntimeBinding(runtimeBindingInvalidCode("key_fingerprint"));
        }
        keyring[keyId] = fingerprint.get<std::string>();
    }
    // The loop settles just the types; the keyring as a whole, an empty one included, is judged by
    // this call, and its result is what the binding holds.
    return checkConsentKeyring(keyring);
}

}  // namespace

ClientPilotRuntimeBinding parseRuntimeBindingDocument(const std::string& text, const ClientContractSettings& settings) {
    const std::optional<Json> decoded = tryParseJson(text);
    if (!decoded) refuseRuntimeBinding("runtime_binding_json_invalid");
    const Json& document = *decoded;
    // Added spaces or a different key order parse to the same value but fail here, so one document
    // has one accepted spelling. This also matters for the digest of the text, which would differ
    // between spellings.
    if (encodeCanonicalJson(document) != text) refuseRuntimeBinding("runtime_binding_not_canonical");
    bindingReaderObject(document, "binding");
    bindingReaderKeys(document, {"format", "schema_version", "body", "body_sha256"});

    const Json& format = document.at("format");
    const Json& schemaVersion = document.at("schema_version");
    // Format and number must agree: the V3 format with schema version 2 matches none of the three
    // cases and is refused as unsupported.
    const bool version3 = format == kRuntimeBindingFormatV3 && isJsonIntegerEqualTo(schemaVersion, 3);
    const Json& body = bindingReaderObject(document.at("body"), "body");
    // A V2 document has to carry the consent profile, while in V3 it is optional and its presence
    // in the body decides. V1 sets neither flag.
    const bool hasProfile = (format == kRuntimeBindingFormatV2 && isJsonIntegerEqualTo(schemaVersion, 2)) ||
                            (version3 && body.contains("profile_consent_capability"));
    if (!version3 && !hasProfile && !(format == kRuntimeBindingFormatV1 && isJsonIntegerEqualTo(schemaVersion, 1))) {
        refuseRuntimeBinding("runtime_binding_version_unsupported");
    }
    const Json& bodySha256 = document.at("body_sha256");
    if (!bodySha256.is_string() || !isLowerHexSha256Text(bodySha256.get_ref<const std::string&>())) {
        refuseRuntimeBinding(runtimeBindingInvalidCode("body_sha256"));
    }
    // Taken over the body alone, since the digest sits beside it in the document. It runs before
    // any body field is interpreted, so a damaged body is reported as a hash mismatch and not as
    // some field error.
    if (canonicalJsonSha256(body) != bodySha256.get<std::string>())
        refuseRuntimeBinding("runtime_binding_hash_mismatch");

    // Gives 8 keys for V1, 9 for V2, and 9 or 10 for V3 without or with the profile. An unexpected
    // key makes the count differ, so a V1 body with a "cash_payout_checkpoint" is refused.
    const std::size_t expectedBodyKeys = 8 + (hasProfile ? 1 : 0) + (version3 ? 1 : 0);
    bool bodyKeysMatch = body.size() == expectedBodyKeys;
    for (const std::string_view key : {"seal_state", "invalidation_code", "bootstrap", "local_identity", "grant",
                                       "capability", "client_compatibility", "trusted_time"}) {
        bodyKeysMatch = bodyKeysMatch && body.contains(key);
    }
    if (hasProfile) bodyKeysMatch = bodyKeysMatch && body.contains("profile_consent_capability");
    if (version3) bodyKeysMatch = bodyKeysMatch && body.contains("cash_payout_checkpoint");
    if (!bodyKeysMatch) refuseRuntimeBinding("runtime_binding_keys_invalid");

    // The sections are opened and their keys compared before the first field is read; the at()
    // calls further down depend on that.
    const Json& bootstrap = bindingReaderNested(body, "bootstrap", "bootstrap", {"first", "final"});
    const Json& localIdentity = bindingReaderNested(body, "local_identity", "local_identity",
                                                    {"device_owner_user_id", "device_scope_all", "installation_id",
                                                     "device_key_sha256", "local_permission_snapshot_sha256"});
    const Json& grant = bindingReaderNested(body, "grant", "grant", {"metadata", "metadata_sha256"});
    const Json& grantMetadata = bindingReaderObject(grant.at("metadata"), "grant.metadata");
    const Json& capability = bindingReaderNested(body, "capability", "capability", {"snapshot", "snapshot_sha256"});
    const Json& capabilitySnapshot = bindingReaderObject(capability.at("snapshot"), "capability.snapshot");
    const Json& compatibility = bindingReaderNested(
        body, "client_compatibility", "client_compatibility",
        {"product", "client_version", "command_schema_version", "consent_signature_algorithm", "consent_document_id",
         "consent_version", "consent_text_sha256", "consent_key_fingerprints"});
    const Json& trustedTime = bindingReaderNested(
        body, "trusted_time", "trusted_time",
        {"trusted_server_time_high_water", "local_wall_time_high_water", "monotonic_uptime_high_water_ms",
         "boot_session_id", "offline_intake_deadline", "delivery_reserve_seconds", "clock_rollback_tolerance_seconds"});

    ClientPilotRuntimeBindingFields f;
    f.sealState = bindingReaderText(body, "seal_state");
    if (version3) f.cashPayoutCheckpoint = readCashPayoutCheckpoint(body.at("cash_payout_checkpoint"));
    // The key must be there even when there is no code: null leaves the field unset, while an
    // empty string is refused.
    const Json& invalidationCode = body.at("invalidation_code");
    if (!invalidationCode.is_null()) f.invalidationCode = bindingReaderText(body, "invalidation_code");
    f.firstBootstrap = readClientPilotBootstrap(bootstrap.at("first"));
    f.finalBootstrap = readClientPilotBootstrap(bootstrap.at("final"));

    f.deviceOwnerUserId = bindingReaderText(localIdentity, "device_owner_user_id");
    if (!isCanonicalUuidText(f.deviceOwnerUserId))
        refuseRuntimeBinding(runtimeBindingInvalidCode("device_owner_user_id"));
    const Json& scopeAll = localIdentity.at("device_scope_all");
    if (!scopeAll.is_boolean()) refuseRuntimeBinding(runtimeBindingInvalidCode("device_scope_all"));
    f.deviceScopeAll = scopeAll.get<bool>();
    f.installationId = bindingReaderText(localIdentity, "installation_id");
    if (!isUuidV4Text(f.installationId)) refuseRuntimeBinding("runtime_binding_installation_invalid");
    f.deviceKeySha256 = bindingReaderSha256(localIdentity, "device_key_sha256");
    f.localPermissionSnapshotSha256 = bindingReaderSha256(localIdentity, "local_permission_snapshot_sha256");

    f.grant = readOfflineActorGrant(grantMetadata);
    f.grantMetadataSha256 = bindingReaderSha256(grant, "metadata_sha256");
    f.capability = readContractCapabilities(capabilitySnapshot);
    // Has to follow the final bootstrap, whose organization id is what the consent documents are
    // compared with. Moved above it, the id would still be empty and the profile would be refused.
    if (hasProfile) {
        f.profileConsentCapability =
            readProfileConsentCapability(body.at("profile_consent_capability"), f.finalBootstrap.organizationId);
    }
    f.capabilitySnapshotSha256 = bindingReaderSha256(capability, "snapshot_sha256");

    f.product = bindingReaderText(compatibility, "product");
    f.clientVersion = bindingReaderText(compatibility, "client_version");
    f.commandSchemaVersion = bindingReaderInteger(compatibility, "command_schema_version");
    f.consentSignatureAlgorithm = bindingReaderText(compatibility, "consent_signature_algorithm");
    f.consentDocumentId = bindingReaderText(compatibility, "consent_document_id");
    f.consentVersion = bindingReaderText(compatibility, "consent_version");
    f.consentTextSha256 = bindingReaderSha256(compatibility, "consent_text_sha256");
    f.consentKeyFingerprints = bindingReaderKeyring(compatibility);

    f.trustedServerTimeHighWater = bindingReaderTime(trustedTime, "trusted_server_time_high_water");
    f.localWallTimeHighWater = bindingReaderTime(trustedTime, "local_wall_time_high_water");
    f.monotonicUptimeHighWaterMs = bindingReaderInteger(trustedTime, "monotonic_uptime_high_water_ms");
    f.bootSessionId = bindingReaderText(trustedTime, "boot_session_id");
    // The general text reader has ruled out an empty value; this adds the id's own syntax and a
    // separate code.
    if (!isBootSessionIdText(f.bootSessionId)) refuseRuntimeBinding("runtime_binding_boot_session_invalid");
    f.offlineIntakeDeadline = bindingReaderTime(trustedTime, "offline_intake_deadline");
    f.deliveryReserveSeconds = bindingReaderInteger(trustedTime, "delivery_reserve_seconds");
    f.clockRollbackToleranceSeconds = bindingReaderInteger(trustedTime, "clock_rollback_tolerance_seconds");

    // The fields are moved out here, so f must not be read afterwards; the settings are used
    // nowhere else in this function.
    ClientPilotRuntimeBinding binding = ClientPilotRuntimeBinding::make(std::move(f), settings);
    // Every time and list must print back as read (".mmmZ" times, sorted
    // lists), so the document's digest is the digest of the binding itself.
    if (encodeRuntimeBindingDocument(binding) != text) refuseRuntimeBinding("runtime_binding_not_canonical");
    return binding;
}

}  // namespace nurv
