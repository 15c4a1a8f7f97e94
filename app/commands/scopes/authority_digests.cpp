/*
 * Builds two JSON records from a runtime binding and hashes the canonical text of each. Both start
 * from the same local identity and then add their own choice of grant and device facts. Every key,
 * the format name and the version are part of the hashed text, so adding, renaming or dropping one
 * changes the digest even for an unchanged binding.
 */
#include "commands/scopes/authority_digests.h"

#include "core/crypto/digests.h"
#include "core/errors/errors_pilot.h"
#include "core/json/canonical_json.h"

#include <algorithm>
#include <vector>

namespace nurv {
namespace {

// The first nine keys both records share: format, version and the local
// identity of the final bootstrap answer.
Json authorityScopeIdentity(const ClientPilotRuntimeBinding& binding, const char* format) {
    // The identity comes from the final bootstrap answer, while the callers add the grant's facts
    // from the grant itself.
    const ClientPilotBootstrap& identity = binding.fields().finalBootstrap;
    Json record = Json::object();
    record["format"] = format;
    record["schema_version"] = 1;
    record["organization_id"] = identity.organizationId;
    record["device_id"] = identity.deviceId;
    record["user_id"] = identity.userId;
    // A missing employee is written as null, so the key is present in every record. Both branches
    // are wrapped in Json to give the conditional one type.
    record["actor_employee_id"] = identity.actorEmployeeId ? Json(*identity.actorEmployeeId) : Json(nullptr);
    record["point_id"] = identity.pointId;
    record["role"] = identity.role;
    record["user_authorization_epoch"] = identity.userAuthorizationEpoch;
    return record;
}

}  // namespace

// Includes the grant's id and metadata digest, which the navigation scope leaves out. A new grant
// that differs only in those two therefore changes this digest and not the other.
Json clientDirectoryAuthorityRecord(const ClientPilotRuntimeBinding& binding) {
    const ClientPilotRuntimeBindingFields& fields = binding.fields();
    Json record = authorityScopeIdentity(binding, kClientDirectoryAuthorityFormat);
    record["device_credential_epoch"] = fields.grant.deviceCredentialEpoch;
    record["authorization_context_sha256"] = fields.grant.authorizationContextSha256;
    record["permission_snapshot_sha256"] = fields.grant.permissionSnapshotSha256;
    record["grant_id"] = fields.grant.grantId;
    record["grant_metadata_sha256"] = fields.grantMetadataSha256;
    record["device_owner_user_id"] = fields.deviceOwnerUserId;
    record["device_scope_all"] = fields.deviceScopeAll;
    record["installation_id"] = fields.installationId;
    record["device_key_sha256"] = fields.deviceKeySha256;
    return record;
}

Json rentalHistoryNavigationScopeRecord(const ClientPilotRuntimeBinding& binding) {
    const ClientPilotRuntimeBindingFields& fields = binding.fields();
    // Works on a copy, so the binding keeps its own order. Sorting makes the digest independent of
    // that order: p2, p1 and p1, p2 give the same record.
    std::vector<std::string> pointIds = fields.grant.pointIds;
    std::sort(pointIds.begin(), pointIds.end());
    // Only neighbours are compared, which finds every duplicate because the list is sorted: p2,
    // p1, p2 becomes p1, p2, p2. An empty list passes.
    if (std::adjacent_find(pointIds.begin(), pointIds.end()) != pointIds.end()) {
        throw NurvV3ClientPilotRuntimeBindingException("runtime_binding_array_not_unique");
    }
    Json record = authorityScopeIdentity(binding, kRentalHistoryNavigationScopeFormat);
    record["device_credential_epoch"] = fields.grant.deviceCredentialEpoch;
    record["point_ids"] = pointIds;
    record["policy_version"] = fields.grant.policyVersion;
    record["permission_snapshot_sha256"] = fields.grant.permissionSnapshotSha256;
    record["device_owner_user_id"] = fields.deviceOwnerUserId;
    record["device_scope_all"] = fields.deviceScopeAll;
    record["installation_id"] = fields.installationId;
    record["device_key_sha256"] = fields.deviceKeySha256;
    record["local_permission_snapshot_sha256"] = fields.localPermissionSnapshotSha256;
    return record;
}

std::string clientDirectoryAuthorityDigest(const ClientPilotRuntimeBinding& binding) {
    return sha256HexOfText(encodeCanonicalJson(clientDirectoryAuthorityRecord(binding)));
}

std::string rentalHistoryNavigationScopeDigest(const ClientPilotRuntimeBinding& binding) {
    return sha256HexOfText(encodeCanonicalJson(rentalHistoryNavigationScopeRecord(binding)));
}

}  // namespace nurv
