/*
 * Writes a binding as its canonical JSON document and computes the digest of that text. The body
 * is built first from the binding's fields, the format and schema version follow from which
 * optional parts are held, and the body's own digest is stored beside it. The document reader
 * encodes its result through this code and compares the text with its input, so a change to a key,
 * a time format or the version choice here must be matched there.
 */
#include "commands/binding/nurv_v3_client_pilot_runtime_binding.h"

#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "core/json/contract_timestamps.h"

namespace nurv {

Json encodeRuntimeBindingBody(const ClientPilotRuntimeBinding& binding) {
    const ClientPilotRuntimeBindingFields& f = binding.fields();
    Json body = Json::object();
    body["seal_state"] = f.sealState;
    // Written as null rather than left out, because the reader counts this key among the eight
    // that are required.
    body["invalidation_code"] = f.invalidationCode ? Json(*f.invalidationCode) : Json(nullptr);
    body["bootstrap"] = {{"first", encodeClientPilotBootstrap(f.firstBootstrap)},
                         {"final", encodeClientPilotBootstrap(f.finalBootstrap)}};
    body["local_identity"] = {{"device_owner_user_id", f.deviceOwnerUserId},
                              {"device_scope_all", f.deviceScopeAll},
                              {"installation_id", f.installationId},
                              {"device_key_sha256", f.deviceKeySha256},
                              {"local_permission_snapshot_sha256", f.localPermissionSnapshotSha256}};
    body["grant"] = {{"metadata", encodeGrantMetadata(f.grant)}, {"metadata_sha256", f.grantMetadataSha256}};
    body["capability"] = {{"snapshot", encodeCapabilitySnapshot(f.capability)},
                          {"snapshot_sha256", f.capabilitySnapshotSha256}};
    // Starting from an explicit object makes an empty keyring come out as {}; a default Json value
    // would be null, which the reader refuses.
    Json fingerprints = Json::object();
    for (const auto& [keyId, fingerprint] : f.consentKeyFingerprints) fingerprints[keyId] = fingerprint;
    body["client_compatibility"] = {{"product", f.product},
                                    {"client_version", f.clientVersion},
                                    {"command_schema_version", f.commandSchemaVersion},
                                    {"consent_signature_algorithm", f.consentSignatureAlgorithm},
                                    {"consent_document_id", f.consentDocumentId},
                                    {"consent_version", f.consentVersion},
                                    {"consent_text_sha256", f.consentTextSha256},
                                    {"consent_key_fingerprints", std::move(fingerprints)}};
    body["trusted_time"] = {{"trusted_server_time_high_water", formatUtcIsoTimestamp(f.trustedServerTimeHighWater)},
                            {"local_wall_time_high_water", formatUtcIsoTimestamp(f.localWallTimeHighWater)},
                            {"monotonic_uptime_high_water_ms", f.monotonicUptimeHighWaterMs},
                            {"boot_session_id", f.bootSessionId},
                            {"offline_intake_deadline", formatUtcIsoTimestamp(f.offlineIntakeDeadline)},
                            {"delivery_reserve_seconds", f.deliveryReserveSeconds},
                            {"clock_rollback_tolerance_seconds", f.clockRollbackToleranceSeconds}};
    // Unlike the invalidation code, these two parts are left out entirely when unset. The reader
    // derives the expected number of body keys from the version and the profile's presence, so a
    // null placeholder would not pass.
    if (f.profileConsentCapability) {
        body["profile_consent_capability"] = encodeProfileConsentCapability(*f.profileConsentCapability);
    }
    if (f.cashPayoutCheckpoint) body["cash_payout_checkpoint"] = encodeCashPayoutCheckpoint(*f.cashPayoutCheckpoint);
    return body;
}

std::string encodeRuntimeBindingDocument(const ClientPilotRuntimeBinding& binding) {
    const ClientPilotRuntimeBindingFields& f = binding.fields();
    const char* format = kRuntimeBindingFormatV1;
    int schemaVersion = 1;
    // The checkpoint is tested first because V3 may hold a profile as well: both parts give V3,
    // the profile alone V2, neither V1. With the order reversed, a binding with both would be
    // labelled V2 and its body would have one key too many.
    if (f.cashPayoutCheckpoint) {
        format = kRuntimeBindingFormatV3;
        schemaVersion = 3;
    } else if (f.profileConsentCapability) {
        format = kRuntimeBindingFormatV2;
        schemaVersion = 2;
    }
    Json body = encodeRuntimeBindingBody(binding);
    Json document = Json::object();
    document["format"] = format;
    document["schema_version"] = schemaVersion;
    // Must come before the move on the next line, which leaves body without its content.
    document["body_sha256"] = canonicalJsonSha256(body);
    document["body"] = std::move(body);
    return encodeCanonicalJson(document);
}

// Covers the whole document with format and version, so it differs from the stored "body_sha256".
// For a binding that came from the reader it equals the SHA-256 of the text that was read, because
// the reader insists on identical text.
std::string runtimeBindingDigest(const ClientPilotRuntimeBinding& binding) {
    return sha256HexOfText(encodeRuntimeBindingDocument(binding));
}

}  // namespace nurv
