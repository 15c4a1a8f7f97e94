/*
 * Checks a host context on its own, against another context, and against the marks of a runtime
 * binding. checkHostContext tests form and inner agreement, and the two comparisons do not run it,
 * so a caller that needs a valid context must call it as well. Nothing is stored between calls.
 */
#include "commands/host/host_context.h"

#include "commands/fields/command_syntax.h"
#include "commands/fields/contract_field_rules.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"

#include <array>
#include <string_view>

namespace nurv {

namespace {

constexpr std::array<std::string_view, 4> kHostContextRoles = {"super_admin", "admin", "manager", "employee"};

[[noreturn]] void hostContextRefuse(const char* code) { throw ClientPilotHostContextError(code); }

bool hostContextIsRole(std::string_view role) {
    for (std::string_view known : kHostContextRoles) {
        if (role == known) return true;
    }
    return false;
}

}  // namespace

// The order of the checks fixes the code that is raised: an inactive user is reported before a
// malformed id. Later checks build on earlier ones, as the owner comparison works on ids whose
// form has passed.
void checkHostContext(const ClientPilotHostContext& context) {
    if (!context.userActive) hostContextRefuse("userInactive");
    if (context.contextGeneration < 0) hostContextRefuse("contextGenerationInvalid");
    for (const std::string* id : {&context.userId, &context.deviceId, &context.deviceOwnerUserId,
                                  &context.installationId, &context.devicePointId}) {
        if (!isCanonicalUuidText(*id)) hostContextRefuse("contextIdentityInvalid");
    }
    if (context.deviceOwnerUserId != context.userId) hostContextRefuse("deviceOwnerMismatch");
    if (!hostContextIsRole(context.role)) hostContextRefuse("canonicalRoleRequired");
    // A key with surrounding whitespace is refused and not trimmed, because the binding comparison
    // hashes its exact text.
    if (context.deviceKey.empty() || trimmedView(context.deviceKey) != context.deviceKey ||
        !isLowerHexText(context.localPermissionSnapshotDigest, 64)) {
        hostContextRefuse("contextAssertionMissing");
    }
    // With scope over all points a concrete selection is required, and it must equal the device's
    // own point. Without that scope the selection may be absent, but one that is present must
    // still match.
    if (context.deviceScopeAll) {
        if (!context.selectedPointId || !isCanonicalUuidText(*context.selectedPointId)) {
            hostContextRefuse("scopeAllConcretePointRequired");
        }
        if (*context.selectedPointId != context.devicePointId) hostContextRefuse("scopeAllDeviceRebindRequired");
    } else if (context.selectedPointId && *context.selectedPointId != context.devicePointId) {
        hostContextRefuse("devicePointMismatch");
    }
}

bool sameHostContext(const ClientPilotHostContext& a, const ClientPilotHostContext& b) {
    return a.contextGeneration == b.contextGeneration && a.userId == b.userId && a.deviceId == b.deviceId &&
           a.deviceKey == b.deviceKey && a.deviceOwnerUserId == b.deviceOwnerUserId &&
           a.installationId == b.installationId && a.devicePointId == b.devicePointId &&
           a.deviceScopeAll == b.deviceScopeAll && a.selectedPointId == b.selectedPointId && a.role == b.role &&
           a.localPermissionSnapshotDigest == b.localPermissionSnapshotDigest && a.userActive == b.userActive;
}

void checkBindingMatchesContext(const ClientPilotBindingContextMarks& binding, const ClientPilotHostContext& context) {
    // For a context that passed checkHostContext both branches give the device's own point, since
    // a selected point has to equal it.
    const std::string expectedPoint =
        context.deviceScopeAll ? context.selectedPointId.value_or(std::string()) : context.devicePointId;
    // The binding carries only a digest of the device key, so the context's key is hashed for the
    // comparison. One code covers a mismatch in any of these fields.
    const bool fits =
        binding.userId == context.userId && binding.deviceId == context.deviceId && binding.pointId == expectedPoint &&
        binding.role == context.role && binding.deviceOwnerUserId == context.deviceOwnerUserId &&
        binding.deviceScopeAll == context.deviceScopeAll && binding.installationId == context.installationId &&
        binding.localPermissionSnapshotDigest == context.localPermissionSnapshotDigest &&
        sha256HexOfText(context.deviceKey) == binding.deviceKeySha256;
    if (!fits) hostContextRefuse("offlineBindingContextMismatch");
}

}  // namespace nurv
