#pragma once
// The device registration request and the tests around it: whether a
// registration's result still belongs to the session that asked for it,
// the sync device id form, and the client name sent with a registration.

#include "core/net/api_client.h"
#include "session/records/auth_session.h"
#include "session/records/device_session.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

inline constexpr const char* kFallbackDeviceClientName = "karisto-vantle";

// One POST "/api/sync/register-device" with the bearer token; point id,
// device id, device key and installation id are sent only when non-empty
// after trimming. The answer's "device_id", "api_key", "point_id" and
// "scope_all" (true only for the JSON true).
struct SyncDeviceRegistrationCall {
    std::string accessToken;
    std::string deviceName;
    std::string deviceKey;
    std::string deviceId;
    std::string pointId;
    std::string installationId;
    Duration timeout = std::chrono::seconds(25);
    int attempts = 3;
};
QCoro::Task<DeviceRegistration> registerSyncDevice(ApiClient* api, SyncDeviceRegistrationCall call);
DeviceRegistration parseDeviceRegistrationResponse(const Json& answer);

// Same login session, and the user of `now` is active.
bool sessionUnchangedForDeviceWork(const AuthSession& atStart, const std::optional<AuthSession>& now);

// The user's role is an administrator role word; a stored device session is
// kept only when its all-points scope equals this.
bool sessionUserIsAdministrator(const SessionUser& user);

// "windows-", one letter or digit, then at most 79 letters, digits, ".", "_"
// or "-"; letters of any case.
bool matchesSyncDeviceIdPattern(std::string_view text);

// The local host name, trimmed; the fixed fallback when it is empty.
std::string syncDeviceClientName();

}  // namespace nurv
