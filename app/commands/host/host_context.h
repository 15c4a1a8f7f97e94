#pragma once
// The host context: the shell's assertion of who is signed in on which
// device and point, with what role and permissions, which the pilot host
// checks before it acts, and the comparison of a runtime binding with it.
// Every refusal is a ClientPilotHostContextError carrying one lowerCamelCase
// code.

#include "core/base/errors.h"
#include "core/base/instant.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

class ClientPilotHostContextError : public CodedProblem {
public:
    explicit ClientPilotHostContextError(const std::string& code)
        : CodedProblem(code, {}, "ClientPilotHostContextError(" + code + ")") {}
};

struct ClientPilotHostContext {
    std::int64_t contextGeneration = 0;  // not negative
    std::string userId;                  // lower-case UUID, versions 1..5, RFC variant
    std::string deviceId;
    std::string deviceKey;  // its SHA-256 is the binding's device key digest
    std::string deviceOwnerUserId;
    std::string installationId;
    std::string devicePointId;  // the point the device is registered to
    bool deviceScopeAll = false;
    std::optional<std::string> selectedPointId;
    std::string role;  // "super_admin", "admin", "manager" or "employee"
    std::string localPermissionSnapshotDigest;
    // When the shell made the assertion; informative, read by no check.
    std::optional<Instant> assertedAt;
    bool userActive = false;
};

// Raises the first failing check's code; returns when the context passes.
void checkHostContext(const ClientPilotHostContext& context);

// Every field but assertedAt equal.
bool sameHostContext(const ClientPilotHostContext& a, const ClientPilotHostContext& b);

// What a runtime binding says of the session it was sealed for: its final
// bootstrap's user, device, point and role and its local identity.
struct ClientPilotBindingContextMarks {
    std::string userId;
    std::string deviceId;
    std::string pointId;
    std::string role;
    std::string deviceOwnerUserId;
    bool deviceScopeAll = false;
    std::string installationId;
    std::string localPermissionSnapshotDigest;
    std::string deviceKeySha256;
};

// Raises "offlineBindingContextMismatch" unless the binding fits the context.
void checkBindingMatchesContext(const ClientPilotBindingContextMarks& binding, const ClientPilotHostContext& context);

}  // namespace nurv
