#pragma once
// The client that carries one remote support session's requests to the
// server, for either role: the point computer (device id and key, the audit
// outbox) or the super-administrator's computer (bearer token renewed once
// on a 401 answer). Audit work runs one operation at a time on its chain.

#include "core/async/async_time.h"
#include "core/async/keyed_serializer.h"
#include "core/async/serial_chain.h"
#include "core/async/timer_slot.h"
#include "core/base/clock.h"
#include "core/base/json.h"
#include "core/net/api_client.h"
#include "support/remote_control_messages.h"
#include "support/remote_signals.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

class RemoteSupportAuditStore;

// What a session gets from its client.
class RemoteSessionOperations {
public:
    virtual ~RemoteSessionOperations() = default;
    virtual QCoro::Task<void> sendSignal(RemoteSignal signal) = 0;
    virtual QCoro::Task<SignalPollResult> pollSignals(std::string sessionId, std::int64_t afterSequence) = 0;
    virtual QCoro::Task<void> endSession(std::string sessionId, std::string reasonWord, std::string requestId) = 0;
    virtual QCoro::Task<void> recordAction(RemoteActionRecord record) = 0;
};

// What a session asks for its ICE servers: the list of server maps (`urls`,
// optional `username` and `credential`).
using RemoteIceServerProvider = std::function<QCoro::Task<Json>()>;

using AccessTokenRefresher = std::function<QCoro::Task<std::string>()>;

class RemoteSignalingClient final : public RemoteSessionOperations,
                                    public std::enable_shared_from_this<RemoteSignalingClient> {
public:
    struct DeviceCredentials {
        std::string deviceId;
        std::string deviceKey;
        RemoteSupportAuditStore* auditStore = nullptr;
    };
    struct ControllerCredentials {
        std::string accessToken;
        AccessTokenRefresher refresher;
    };

    static std::shared_ptr<RemoteSignalingClient> forDevice(ApiClient& api, Clock& clock, std::string sessionId,
                                                            DeviceCredentials credentials);
    static std::shared_ptr<RemoteSignalingClient> forController(ApiClient& api, Clock& clock, std::string sessionId,
                                                                ControllerCredentials credentials);

    RemoteSignalingRole role() const { return role_; }
    const std::string& sessionId() const { return sessionId_; }
    bool isClosed() const { return closed_; }
    bool flushTimerArmed() const { return flushTimer_.active(); }
    const std::string& accessToken() const { return controller_.accessToken; }

    // The device role's key after this computer registered again (the
    // server turns the old one away); another device's key is ignored.
    void renewDeviceKey(const std::string& deviceId, const std::string& deviceKey);

    QCoro::Task<void> sendSignal(RemoteSignal signal) override;
    QCoro::Task<SignalPollResult> pollSignals(std::string sessionId, std::int64_t afterSequence) override;
    QCoro::Task<void> endSession(std::string sessionId, std::string reasonWord, std::string requestId) override;
    // The controller role's end call.
    QCoro::Task<void> postControllerSessionEnd(std::string sessionId, std::string reasonWord, std::string requestId) {
        return endSession(std::move(sessionId), std::move(reasonWord), std::move(requestId));
    }
    QCoro::Task<void> recordAction(RemoteActionRecord record) override;
    // GET on this session's path followed by `tail`, with the role's
    // credentials: one attempt, 10 s.
    QCoro::Task<Json> getSessionResource(std::string tail);
    QCoro::Task<void> flushAudit();
    QCoro::Task<void> closeSignalingClient();

    // Runs a controller request with the current token; a 401 answer asks
    // the refresher once for a new token and repeats the request once.
    QCoro::Task<Json> withControllerTokenRetry(std::string method, std::string path, ApiRequestOptions options);

private:
    RemoteSignalingClient(ApiClient& api, Clock& clock, std::string sessionId, RemoteSignalingRole role);

    QCoro::Task<Json> request(std::string method, std::string path, ApiRequestOptions options);
    std::string sessionPath(const std::string& tail) const;
    // The TURN usernames and credentials of the session's "/ice-config"
    // answer: kept, and cleared from the error texts of later requests.
    void rememberIceSecrets(const Json& answer);
    void requireOpen() const;
    // Runs `op` after every audit operation queued before it.
    template <typename OpFn>
    QCoro::Task<void> runSerialized(OpFn op) {
        return runSeriallyOnChain<void>(chain_, std::move(op));
    }
    QCoro::Task<void> recordSerialized(std::string requestId, std::string actionType);
    QCoro::Task<void> flushSerialized();
    void armFlushTimer();

    ApiClient* api_;
    Clock* clock_;
    std::string sessionId_;
    RemoteSignalingRole role_;
    DeviceCredentials device_;
    ControllerCredentials controller_;
    KeyedSerializer chain_;
    TimerSlot flushTimer_;
    std::vector<std::string> iceSecrets_;
    // The action whose count is stored and whose threshold upload failed:
    // a retry of the same action uploads again without counting it twice.
    std::string countedUnflushedAction_;
    bool closing_ = false;
    bool closed_ = false;
};

// Runs `operation`; after a failure waits 200 ms and runs it once more, whose
// outcome is the result. `operation` must be a callable returning
// QCoro::Task<void>.
template <typename Op>
QCoro::Task<void> retryOnce(Clock* clock, Op operation) {
    bool failed = false;
    try {
        co_await operation();
    } catch (...) {
        failed = true;
    }
    if (!failed) co_return;
    co_await sleepFor(clock, std::chrono::milliseconds(200));
    co_await operation();
}

}  // namespace nurv
