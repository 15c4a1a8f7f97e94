#pragma once
// The sync device session of this installation and the installation id
// check, with the stored JSON form of the session.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "session/records/auth_session.h"

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

struct DeviceSession {
    std::string deviceId;
    std::string deviceKey;  // the device's credential
    std::string pointId;
    bool scopeAll = false;  // the device works for all points (scope "*")
    Instant savedAt;
    std::string ownerUserId;
    std::string installationId;  // may be empty
};

// What a device registration answers.
struct DeviceRegistration {
    std::string deviceId;
    std::string deviceKey;
    std::string pointId;
    bool scopeAll = false;
};

// Device id, device key and point id all non-empty after trimming.
bool isUsableDeviceSession(const DeviceSession& session);

// The owner user id, trimmed, is non-empty and equals the user's id, trimmed.
bool deviceSessionOwnedBy(const DeviceSession& session, const SessionUser& user);

// Stored form; "installation_id" only when it is non-empty after trimming.
Json deviceSessionToJson(const DeviceSession& session);
// Lenient reading of the stored form (texts empty when missing, "scope_all"
// true only for the boolean true, bad or missing "saved_at" the epoch).
DeviceSession readDeviceSession(const Json& value);

// JSON text of [device id, device key, owner user id, installation id,
// point id, scope all].
std::string deviceSessionFingerprint(const DeviceSession& session);

// The id trimmed and lower-cased when it is a version-4 UUID other than the
// nil UUID; nothing otherwise.
std::optional<std::string> normalizeInstallationId(std::string_view text);

}  // namespace nurv
