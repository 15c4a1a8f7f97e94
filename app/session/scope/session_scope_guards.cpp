#include "session/scope/session_scope_guards.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "session/records/session_texts.h"
#include "session/scope/client_directory_watch.h"
#include "session/scope/client_shadow_refresh.h"
#include "session/signin/device_registration.h"
#include "session/signin/session_calls.h"

namespace nurv {

namespace {

constexpr const char* kShadowReadNotCurrentText = "Shadow-read session is no longer current.";
constexpr const char* kShadowReadChangedText = "Shadow-read session changed during request.";

bool sameDeviceBinding(const DeviceSession& a, const DeviceSession& b) {
    return a.ownerUserId == b.ownerUserId && a.scopeAll == b.scopeAll && a.pointId == b.pointId;
}

// The login a shadow read was started for is still the shell's and the
// stored session's.
bool shadowReadCurrent(const SessionShellState* shell, std::int64_t generation, const std::string& userId,
                       const std::optional<AuthSession>& session) {
    return shell->loginGeneration == generation && shell->loginRecord.has_value() && session.has_value() &&
           trimText(session->user.id) == userId;
}

QCoro::Task<Json> shadowReadStep(SessionShellState* shell, AuthSessionStore* store, std::int64_t generation,
                                 std::string userId, std::function<QCoro::Task<Json>(std::string)> request,
                                 std::string token) {
    const std::optional<AuthSession> before = co_await store->loadAuthSession();
    if (!shadowReadCurrent(shell, generation, userId, before)) throw StateError(kShadowReadNotCurrentText);
    Json result = co_await request(token);
    const std::optional<AuthSession> after = co_await store->loadAuthSession();
    if (!shadowReadCurrent(shell, generation, userId, after)) throw StateError(kShadowReadChangedText);
    co_return result;
}

}  // namespace

std::string writePointScopeMarker(MainDatabase& database, const Clock& clock, const std::string& scope) {
    const std::string trimmed = trimText(scope);
    const std::string value =
        (trimmed.empty() ? std::string("?") : trimmed) + "|" + std::to_string(clock.now().toUtc().microsSinceEpoch());
    writeAppMetaValue(database, kPointScopeMarkerKey, value);
    return value;
}

QCoro::Task<DeviceSession> ensureSyncDeviceRegistration(SessionShellState* shell, SyncDeviceRegistrar* registrar,
                                                        SyncDeviceRegistrationOptions options) {
    const std::optional<std::int64_t> expected = options.expectedLoginGeneration;
    if (expected && *expected != shell->loginGeneration) throw StateError(kLoginChangedText);

    AuthSessionStore& store = registrar->store();
    const std::optional<DeviceSession> stored = store.loadDeviceSession();
    const std::optional<AuthSession> session = co_await store.loadAuthSession();
    if (!session) {
        if (options.acceptStoredWithoutLogin && stored) {
            rememberSyncDeviceState(*shell, *stored);
            co_return *stored;
        }
        throw StateError(kSignInToNextApiText);
    }

    const std::string point = options.requestedPointId ? normalizedKey(*options.requestedPointId) : std::string();
    if (!stored || !deviceSessionOwnedBy(*stored, session->user) ||
        (!point.empty() && point != normalizedKey(stored->pointId))) {
        detachClientDirectoryRuntime(*shell);
        stopClientShadowRefresh(*shell, true);
        forgetSyncDeviceState(*shell);
    }

    const std::string clientName = syncDeviceClientName();
    DeviceSession registered;
    if (options.budget) {
        const std::optional<std::string> requested = options.requestedPointId;
        const int attempts = options.budget->attempts;
        std::function<QCoro::Task<DeviceSession>(Duration)> operation = [registrar, clientName, requested,
                                                                         attempts](Duration timeout) {
            return registrar->requestDeviceRegistration(clientName, requested, attempts, timeout);
        };
        registered =
            co_await networkOperationWithDeadline<DeviceSession>(operation, *options.budget, &registrar->clock());
    } else {
        registered = co_await registrar->requestDeviceRegistration(clientName, options.requestedPointId);
    }

    const std::optional<AuthSession> now = co_await store.loadAuthSession();
    if ((expected && *expected != shell->loginGeneration) || !sessionUnchangedForDeviceWork(*session, now) ||
        !deviceSessionOwnedBy(registered, session->user)) {
        throw StateError(kRegistrationSessionChangedText);
    }

    rememberSyncDeviceState(*shell, registered);
    if (!stored || !sameDeviceBinding(*stored, registered)) {
        writePointScopeMarker(store.database(), registrar->clock(), registered.scopeAll ? "*" : registered.pointId);
    }
    startClientShadowRefresh(*shell, registrar->clock(), *now, registered, shell->loginGeneration);
    if (shell->awaitPilotReadinessAroundDrain) {
        shell->awaitPilotReadinessAroundDrain(*now, registered, shell->loginGeneration);
    }
    co_return registered;
}

QCoro::Task<std::optional<DeviceSession>> ensureBackgroundSupportDevice(SessionShellState* shell,
                                                                        SyncDeviceRegistrar* registrar) {
    AuthSessionStore& store = registrar->store();
    const std::optional<DeviceSession> stored = store.loadDeviceSession();
    if (stored && !isBlank(stored->deviceId) && !isBlank(stored->deviceKey)) co_return stored;
    const std::optional<AuthSession> session = co_await store.loadAuthSession();
    if (!session) co_return std::nullopt;
    std::string problem;
    try {
        co_return co_await ensureSyncDeviceRegistration(shell, registrar);
    } catch (const std::exception& error) {
        // what-for-log: only the debug log reads it
        problem = error.what();
    } catch (...) {
        problem = "unknown error";
    }
    if (shell->appendDebugLog) shell->appendDebugLog("background support device unavailable: " + problem);
    co_return std::nullopt;
}

QCoro::Task<Json> runShadowReadInSession(SessionShellState* shell, SyncDeviceRegistrar* registrar,
                                         std::int64_t capturedLoginGeneration, AuthSession capturedSession,
                                         std::function<QCoro::Task<Json>(std::string)> request) {
    if (shell->loginGeneration != capturedLoginGeneration || !shell->loginRecord) {
        throw StateError(kShadowReadNotCurrentText);
    }
    const std::string userId = trimText(capturedSession.user.id);
    AuthSessionStore* store = &registrar->store();
    std::function<QCoro::Task<Json>(std::string)> step = [shell, store, capturedLoginGeneration, userId,
                                                          request](std::string token) {
        return shadowReadStep(shell, store, capturedLoginGeneration, userId, request, std::move(token));
    };
    co_return co_await callWithSessionToken<Json>(registrar, step);
}

}  // namespace nurv
