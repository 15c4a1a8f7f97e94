// What a requested registration does with the stored device session: keep
// it, register its device again, or register a new device.

#include "core/base/errors.h"
#include "core/base/text.h"
#include "session/records/session_texts.h"
#include "session/signin/device_registration.h"
#include "session/signin/sync_device_registrar.h"

namespace nurv {

namespace {

constexpr const char* kInstallationIdRequiredText = "Installation id is required for device registration";

// The stored session may stay: this installation's device of the user, with
// the scope the user's role calls for, saved after the login, and serving
// the requested point.
bool storedDeviceStillFits(const DeviceSession& device, const AuthSession& session, const std::string& requested) {
    if (!deviceSessionOwnedBy(device, session.user)) return false;
    if (device.scopeAll != sessionUserIsAdministrator(session.user)) return false;
    if (session.savedAt > device.savedAt) return false;
    if (!requested.empty() && !device.scopeAll && trimText(device.pointId) != requested) return false;
    return true;
}

}  // namespace

QCoro::Task<DeviceSession> SyncDeviceRegistrar::registerDeviceWithPreconditions(
    std::string clientName, std::optional<std::string> requestedPointId, int attempts, Duration timeout) {
    const std::string installationId = trimText(co_await store_->installationIdFuture());
    if (installationId.empty()) throw StateError(kInstallationIdRequiredText);
    const std::optional<AuthSession> session = co_await store_->loadAuthSession();
    if (!session || isBlank(session->tokens.accessToken)) throw StateError(kSignInToNextApiText);

    const std::optional<DeviceSession> stored = store_->loadDeviceSession();
    const std::string requested = requestedPointId ? trimText(*requestedPointId) : std::string();

    DeviceRegistrationRequest request;
    request.clientName = std::move(clientName);
    request.installationId = installationId;
    request.attempts = attempts;
    request.timeout = timeout;
    request.pointId = requested;
    if (stored) {
        const std::string storedInstallation = trimText(stored->installationId);
        const bool legacyForm = storedInstallation.empty() || matchesSyncDeviceIdPattern(storedInstallation);
        const bool thisInstallation = !legacyForm && storedInstallation == installationId;
        if (thisInstallation && storedDeviceStillFits(*stored, *session, requested)) co_return *stored;
        if (legacyForm || thisInstallation) {
            request.deviceId = stored->deviceId;
            request.deviceKey = stored->deviceKey;
            if (requested.empty()) request.pointId = stored->pointId;
        }
    }
    co_return co_await registerDeviceForSession(std::move(request));
}

}  // namespace nurv
