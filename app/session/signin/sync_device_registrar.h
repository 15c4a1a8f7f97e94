#pragma once
// The session service of the next backend: server and offline login, the
// shared token refresh, and the device registrations with their in-flight
// slots and their operation chain. One instance per shell.

#include "core/async/async_completion.h"
#include "core/async/in_flight_join.h"
#include "core/async/keyed_serializer.h"
#include "core/base/clock.h"
#include "core/net/api_client.h"
#include "session/store/auth_session_store.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

// A signed-in or refreshed server session; online is false after an offline
// login.
struct ServerLoginResult {
    SessionUser user;
    AuthTokenSet tokens;
    bool online = true;
};

// One registration request of the sync engine: register anew, or, with the
// stored device's id and key, register that device again.
struct DeviceRegistrationRequest {
    std::string clientName;
    std::string installationId;
    std::string pointId;  // may be empty
    std::optional<std::string> deviceId;
    std::optional<std::string> deviceKey;
    int attempts = 3;
    Duration timeout = std::chrono::seconds(25);
};

class SyncDeviceRegistrar {
public:
    SyncDeviceRegistrar(ApiClient& api, AuthSessionStore& store, Clock& clock = Clock::system());

    SyncDeviceRegistrar(const SyncDeviceRegistrar&) = delete;
    SyncDeviceRegistrar& operator=(const SyncDeviceRegistrar&) = delete;

    ApiClient& api() { return *api_; }
    AuthSessionStore& store() { return *store_; }
    Clock& clock() { return *clock_; }

    // --- login ---

    // Awaited before a login's first write to the store, after its exchange
    // with the server: the start-up check of the database, whose index
    // repair needs the file to itself. Its failure ends the login as it is.
    using BeforeLoginWrites = std::function<QCoro::Task<void>()>;

    // Signs in against the server and stores the session; a server that
    // cannot be reached leads to the offline login.
    QCoro::Task<ServerLoginResult> loginWithServer(std::string login, std::string password,
                                                   BeforeLoginWrites beforeWrites = {});
    // Signs in against a session this computer opened online before.
    QCoro::Task<ServerLoginResult> loginOffline(std::string login, std::string password, std::string errorText,
                                                BeforeLoginWrites beforeWrites = {});

    // --- tokens ---

    // One refresh exchange; nothing when the stored identity changed meanwhile.
    QCoro::Task<std::optional<ServerLoginResult>> refreshServerSession();
    // The refresh in flight, or a new one that becomes it.
    QCoro::Task<std::optional<ServerLoginResult>> sharedSessionRefresh();
    bool refreshInFlight() const { return refresh_.inFlight(); }
    // Joins or starts a refresh; the stored token when the server cannot
    // refresh it, except after a refusal (401, 403), which ends the session.
    QCoro::Task<std::string> getValidAccessToken();

    // --- device registration ---

    // The single-flight entry of registrations for the signed-in session.
    QCoro::Task<DeviceSession> requestDeviceRegistration(std::string clientName,
                                                         std::optional<std::string> requestedPointId, int attempts = 3,
                                                         Duration timeout = std::chrono::seconds(25));
    // Registers the device anew for the point, never keeping the stored one.
    QCoro::Task<DeviceSession> joinOrStartDeviceRegistration(std::string clientName,
                                                             std::optional<std::string> requestedPointId);
    // Runs `registration` after the previous one ended, when the session
    // read now is still the one that existed when it was queued.
    QCoro::Task<DeviceSession> chainRegistrarOperation(std::function<QCoro::Task<DeviceSession>()> registration);
    // The sync engine's registration: sent with the session token, its answer
    // stored as the device session.
    QCoro::Task<DeviceSession> registerDeviceForSession(DeviceRegistrationRequest request);
    // The body of a requested registration: keeps, re-registers or replaces
    // the stored device session.
    QCoro::Task<DeviceSession> registerDeviceWithPreconditions(std::string clientName,
                                                               std::optional<std::string> requestedPointId,
                                                               int attempts, Duration timeout);

    bool registrationInFlight() const { return requested_->pending.has_value(); }
    bool forcedRegistrationInFlight() const { return forced_->pending.has_value(); }

private:
    struct RegistrationSlot {
        std::optional<Completion<DeviceSession>> pending;
        std::string pointKey;
    };

    // Joins the slot's registration when the key allows, else nothing.
    static std::optional<Completion<DeviceSession>> joinable(const RegistrationSlot& slot, const std::string& key);
    // Starts `registration` in the slot under `key`.
    Completion<DeviceSession> startInSlot(std::shared_ptr<RegistrationSlot> slot, std::string key,
                                          std::function<QCoro::Task<DeviceSession>()> registration);
    static QCoro::Task<void> driveSlot(QCoro::Task<DeviceSession> task, Completion<DeviceSession> completion,
                                       std::shared_ptr<RegistrationSlot> slot);
    QCoro::Task<DeviceSession> chainedStep(std::optional<AuthSession> queued,
                                           std::function<QCoro::Task<DeviceSession>()> registration);
    QCoro::Task<DeviceSession> forcedRegistration(std::string clientName, std::string pointId);

    ApiClient* api_;
    AuthSessionStore* store_;
    Clock* clock_;
    InFlightJoin<std::optional<ServerLoginResult>> refresh_;
    std::shared_ptr<RegistrationSlot> forced_ = std::make_shared<RegistrationSlot>();
    std::shared_ptr<RegistrationSlot> requested_ = std::make_shared<RegistrationSlot>();
    KeyedSerializer chain_;
};

// How long a refresh waits for the server's answer, and how long a caller of
// getValidAccessToken waits for a refresh before it takes the stored token.
// The refresh is sent once, never again: the server spends the refresh
// token on the first request it reads, so a resent or abandoned one would
// leave a spent token after a server freeze.
inline constexpr Duration kRefreshAnswerWait = std::chrono::minutes(10);
inline constexpr Duration kRefreshCallerWait = std::chrono::seconds(25);

// The two requests of the session exchange.
QCoro::Task<AuthTokenSet> requestLoginTokens(ApiClient* api, std::string login, std::string password);
QCoro::Task<SessionUser> fetchCurrentUser(ApiClient* api, std::string accessToken);
QCoro::Task<AuthTokenSet> refreshAccessTokens(ApiClient* api, std::string refreshToken);

// The user text of a 429 answer to a login.
std::string loginLockoutMessage(const std::string& body);

}  // namespace nurv
