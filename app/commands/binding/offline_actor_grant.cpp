/*
 * Reads an offline actor grant strictly and writes its metadata in a stable form. Reading fills
 * the struct field by field, then runs the construction checks on the filled struct, so an error
 * in a single field's type surfaces before one about the format text, the role or the time window.
 * Writing sorts the two lists that act as sets, so their order in the server's answer does not
 * show in the metadata. Refusals differ by direction: the reader's own checks raise contract
 * format errors, while a repeat found on writing is a runtime binding refusal.
 */
#include "commands/binding/offline_actor_grant.h"

#include "commands/binding/binding_field_rules.h"
#include "commands/envelope/command_payload.h"
#include "commands/fields/command_syntax.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/contract_readers.h"
#include "core/json/contract_timestamps.h"

#include <algorithm>
#include <limits>
#include <set>

namespace nurv {

namespace {

// The largest 64-bit value serves as the upper end for the version and epoch fields, which in
// effect have only a lower limit.
constexpr std::int64_t kGrantIntegerMax = std::numeric_limits<std::int64_t>::max();

// "point_id" belongs to the set even when the grant names no single point; it is then present with
// a null value.
const std::vector<std::string_view> kGrantKeys = {"format",
                                                  "grant_id",
                                                  "organization_id",
                                                  "device_id",
                                                  "user_id",
                                                  "point_id",
                                                  "point_ids",
                                                  "role",
                                                  "permissions",
                                                  "permission_snapshot_sha256",
                                                  "authorization_context_sha256",
                                                  "policy_version",
                                                  "device_credential_epoch",
                                                  "user_authorization_epoch",
                                                  "allowed_command_kinds",
                                                  "issued_at",
                                                  "not_before",
                                                  "expires_at",
                                                  "accept_until"};

// Keeps order and repeats, and reports a bad element under the name of the whole list. Uniqueness
// is checked separately by grantRequireUnique.
std::vector<std::string> grantTextList(const Json& value, std::string_view field) {
    if (!value.is_array()) throwContractFormatError(std::string(field) + " must be an array");
    std::vector<std::string> texts;
    for (const Json& element : value) texts.push_back(readStringField(element, field));
    return texts;
}

// Judges only the form of the digest; nothing is hashed or compared here.
std::string grantSha256(const Json& value, std::string_view field) {
    std::string text = readStringField(value, field);
    if (!isLowerHexSha256Text(text))
        throwContractFormatError(std::string(field) + " must be a lowercase SHA-256 hex digest");
    return text;
}

// Compares the number of distinct values with the number given, so order does not matter and an
// empty list passes.
void grantRequireUnique(const std::vector<std::string>& values, std::string_view field) {
    const std::set<std::string> distinct(values.begin(), values.end());
    if (distinct.size() != values.size()) throwContractFormatError(std::string(field) + " must be unique");
}

void grantRequireUuid(const std::string& text, std::string_view field) {
    if (!isLowercaseUuidText(text)) throwContractFormatError(std::string(field) + " must be a lowercase UUID");
}

// Works on its own copy, so the grant keeps the order it was read in. After sorting, equal values
// are neighbours and one pass finds them.
std::vector<std::string> grantSortedUnique(std::vector<std::string> values) {
    std::sort(values.begin(), values.end());
    if (std::adjacent_find(values.begin(), values.end()) != values.end()) {
        refuseRuntimeBinding("runtime_binding_array_not_unique");
    }
    return values;
}

}  // namespace

// Turns the throwing syntax check into a yes or no answer. The three close kinds with a mode
// suffix are accepted by name before it runs. A true result speaks only for the form of the kind;
// whether the binding permits it is decided by allowedKindsCompatible.
bool isOfflineGrantCommandKind(std::string_view kind) {
    if (kind == "rental.close.v3:partial_preserve" || kind == "rental.close.v3:final_preserve_no_deposit" ||
        kind == "rental.close.v3:final_preserve_cash_deposit_return") {
        return true;
    }
    try {
        requireContractSyntax(kind, "kind");
        return true;
    } catch (const ContractFormatError&) {
        return false;
    }
}

OfflineActorGrant readOfflineActorGrant(const Json& value) {
    const Json object = readJsonObjectField(value, "offline grant");
    // The at() calls below depend on this check, since they throw the JSON library's own exception
    // for a missing key.
    requireExactObjectKeys(object, kGrantKeys);

    OfflineActorGrant grant;
    grant.format = readStringField(object.at("format"), "format");
    grant.grantId = readLowercaseUuidField(object.at("grant_id"), "grant_id");
    grant.organizationId = readLowercaseUuidField(object.at("organization_id"), "organization_id");
    grant.deviceId = readLowercaseUuidField(object.at("device_id"), "device_id");
    grant.userId = readLowercaseUuidField(object.at("user_id"), "user_id");
    // Null leaves pointId empty; any other value must be a lowercase UUID.
    if (!object.at("point_id").is_null()) grant.pointId = readLowercaseUuidField(object.at("point_id"), "point_id");
    grant.pointIds = grantTextList(object.at("point_ids"), "point_ids");
    for (const std::string& pointId : grant.pointIds) grantRequireUuid(pointId, "point_ids");
    grantRequireUnique(grant.pointIds, "point_ids");
    grant.role = readStringField(object.at("role"), "role");
    grant.permissions = readJsonObjectField(object.at("permissions"), "permissions");
    grant.permissionSnapshotSha256 = grantSha256(object.at("permission_snapshot_sha256"), "permission_snapshot_sha256");
    grant.authorizationContextSha256 =
        grantSha256(object.at("authorization_context_sha256"), "authorization_context_sha256");
    grant.policyVersion = readIntegerField(object.at("policy_version"), "policy_version");
    grant.deviceCredentialEpoch = readIntegerField(object.at("device_credential_epoch"), "device_credential_epoch");
    grant.userAuthorizationEpoch = readIntegerField(object.at("user_authorization_epoch"), "user_authorization_epoch");
    grant.allowedCommandKinds = grantTextList(object.at("allowed_command_kinds"), "allowed_command_kinds");
    grant.issuedAt = readUtcTimestampField(object.at("issued_at"), "issued_at");
    grant.notBefore = readUtcTimestampField(object.at("not_before"), "not_before");
    grant.expiresAt = readUtcTimestampField(object.at("expires_at"), "expires_at");
    grant.acceptUntil = readUtcTimestampField(object.at("accept_until"), "accept_until");

    // Construction checks.
    for (const std::string& pointId : grant.pointIds) grantRequireUuid(pointId, "point_ids");
    grantRequireUnique(grant.pointIds, "point_ids");
    // The normalized value replaces the one just read, so the checks below and encodeGrantMetadata
    // work on the same form.
    grant.permissions = normalizeCommandPayload(grant.permissions);
    // Permissions are exactly two levels deep, section and then right, with real booleans at the
    // end. {"cash": {"open": true}} passes these loops, while {"cash": true} and {"cash": {"open":
    // 1}} are refused. A section without rights also passes.
    for (const auto& [section, rights] : grant.permissions.items()) {
        if (!rights.is_object()) throwContractFormatError("permissions must be a map of bool maps");
        for (const auto& [right, granted] : rights.items()) {
            if (!granted.is_boolean()) throwContractFormatError("permissions must be a map of bool maps");
        }
    }
    // The syntax is tested before uniqueness, so a list with a malformed kind and a repeat reports
    // the malformed kind.
    for (const std::string& kind : grant.allowedCommandKinds) {
        if (!isOfflineGrantCommandKind(kind))
            throwContractFormatError("allowed_command_kinds has invalid contract syntax");
    }
    grantRequireUnique(grant.allowedCommandKinds, "allowed_command_kinds");
    // The format is compared this late, so a document of another format fails earlier if its keys
    // or field types differ.
    if (grant.format != kOfflineActorGrantFormat)
        throwContractFormatError("format must be nurv.offline_actor_grant.v1");
    grantRequireUuid(grant.grantId, "grant_id");
    grantRequireUuid(grant.organizationId, "organization_id");
    grantRequireUuid(grant.deviceId, "device_id");
    grantRequireUuid(grant.userId, "user_id");
    if (grant.pointId) grantRequireUuid(*grant.pointId, "point_id");
    // The length counts UTF-16 units, not bytes or characters. Eighty Latin or Cyrillic letters
    // fit, but 41 characters outside the basic plane count as 82 and are refused.
    const std::size_t roleLength = utf16Length(grant.role);
    if (roleLength < 1 || roleLength > 80) throwContractFormatError("role is invalid");
    requireIntegerInRange(grant.policyVersion, 0, kGrantIntegerMax, "policy_version");
    requireIntegerInRange(grant.deviceCredentialEpoch, 0, kGrantIntegerMax, "device_credential_epoch");
    requireIntegerInRange(grant.userAuthorizationEpoch, 0, kGrantIntegerMax, "user_authorization_epoch");
    requireUtcTimestamp(grant.issuedAt, "issued_at");
    requireUtcTimestamp(grant.notBefore, "not_before");
    requireUtcTimestamp(grant.expiresAt, "expires_at");
    requireUtcTimestamp(grant.acceptUntil, "accept_until");
    // The required order is not_before, expires_at, accept_until, and equal times are allowed. A
    // grant expiring at 20:00 may be accepted until 20:00 or later, but not until 19:59. The issue
    // time takes no part in this comparison.
    if (grant.notBefore > grant.expiresAt || grant.expiresAt > grant.acceptUntil) {
        throwContractFormatError("offline grant time window is invalid");
    }
    return grant;
}

// Writes the same key set that the reader demands. Any change to a key, a list order or a time
// form alters the resulting text, and so any digest computed from it.
Json encodeGrantMetadata(const OfflineActorGrant& grant) {
    Json object = Json::object();
    object["format"] = grant.format;
    object["grant_id"] = grant.grantId;
    object["organization_id"] = grant.organizationId;
    object["device_id"] = grant.deviceId;
    object["user_id"] = grant.userId;
    object["point_id"] = grant.pointId ? Json(*grant.pointId) : Json(nullptr);
    // Sorted here rather than on reading, so the points p2, p1 and p1, p2 give the same metadata.
    // The allowed command kinds below follow the same rule.
    object["point_ids"] = grantSortedUnique(grant.pointIds);
    object["role"] = grant.role;
    object["permissions"] = grant.permissions;
    object["permission_snapshot_sha256"] = grant.permissionSnapshotSha256;
    object["authorization_context_sha256"] = grant.authorizationContextSha256;
    object["policy_version"] = grant.policyVersion;
    object["device_credential_epoch"] = grant.deviceCredentialEpoch;
    object["user_authorization_epoch"] = grant.userAuthorizationEpoch;
    object["allowed_command_kinds"] = grantSortedUnique(grant.allowedCommandKinds);
    object["issued_at"] = formatUtcIsoTimestamp(grant.issuedAt);
    object["not_before"] = formatUtcIsoTimestamp(grant.notBefore);
    object["expires_at"] = formatUtcIsoTimestamp(grant.expiresAt);
    object["accept_until"] = formatUtcIsoTimestamp(grant.acceptUntil);
    return object;
}

}  // namespace nurv
