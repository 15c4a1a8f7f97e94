#pragma once
// The offline actor grant: the server's permission for one user on one
// device to record pipeline work offline, with its strict reader, its
// metadata encoding (the input of the grant digest) and the check of its
// section rights against the command kinds it allows. Reader refusals are
// ContractFormatError; the rights check raises
// NurvV3ClientPilotRuntimeBindingException.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

inline constexpr const char* kOfflineActorGrantFormat = "nurv.offline_actor_grant.v1";

struct OfflineActorGrant {
    std::string format;
    std::string grantId;
    std::string organizationId;
    std::string deviceId;
    std::string userId;
    std::optional<std::string> pointId;
    std::vector<std::string> pointIds;
    std::string role;
    Json permissions;  // section key -> {right -> bool}
    std::string permissionSnapshotSha256;
    std::string authorizationContextSha256;
    std::int64_t policyVersion = 0;
    std::int64_t deviceCredentialEpoch = 0;
    std::int64_t userAuthorizationEpoch = 0;
    std::vector<std::string> allowedCommandKinds;
    Instant issuedAt;
    Instant notBefore;
    Instant expiresAt;
    Instant acceptUntil;

    bool operator==(const OfflineActorGrant&) const = default;
};

OfflineActorGrant readOfflineActorGrant(const Json& value);

// The 19 keys; "point_ids" and "allowed_command_kinds" sorted ascending (a
// duplicate raises "runtime_binding_array_not_unique"), date-times as
// "YYYY-MM-DDTHH:MM:SS.mmmZ", "permissions" as held.
Json encodeGrantMetadata(const OfflineActorGrant& grant);

// A command kind: dotted lower-case words ending in a version, or one of the
// three rental close mode kinds.
bool isOfflineGrantCommandKind(std::string_view kind);

// Every section entry well formed ({"access", "create", "edit", "delete"},
// all bools) and every allowed kind granted; raises the runtime binding
// codes "runtime_binding_permissions_invalid", "runtime_binding_permission
// invalid", "runtime_binding_keys_invalid" and
// "runtime_binding_permissions_insufficient".
void checkGrantPermissions(const Json& permissions, const std::vector<std::string>& allowedCommandKinds);

// True when the section right that the kind needs is granted with access;
// a kind without a section right is never allowed.
bool grantAllowsCommand(std::string_view commandKind, const Json& permissions);

}  // namespace nurv
