#include "support/remote_signaling_client.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "support/remote_support_audit.h"

#include <chrono>

namespace nurv {

namespace {

constexpr auto kSignalingTimeout = std::chrono::seconds(10);
constexpr std::int64_t kAuditUploadThreshold = 25;
constexpr auto kAuditFlushDelay = std::chrono::milliseconds(750);

QCoro::Task<void> flushIgnoringFailure(std::weak_ptr<RemoteSignalingClient> weak) {
    std::shared_ptr<RemoteSignalingClient> client = weak.lock();
    if (!client) co_return;
    try {
        co_await client->flushAudit();
    } catch (...) {
        // A timed flush is best effort: the next flush tries again.
    }
}

QCoro::Task<void> idleChainStep() { co_return; }

}  // namespace

RemoteSignalingClient::RemoteSignalingClient(ApiClient& api, Clock& clock, std::string sessionId,
                                             RemoteSignalingRole role)
    : api_(&api), clock_(&clock), sessionId_(std::move(sessionId)), role_(role) {
    requireRemoteSessionId(sessionId_);
}

std::shared_ptr<RemoteSignalingClient> RemoteSignalingClient::forDevice(ApiClient& api, Clock& clock,
                                                                        std::string sessionId,
                                                                        DeviceCredentials credentials) {
    std::shared_ptr<RemoteSignalingClient> client(
        new RemoteSignalingClient(api, clock, std::move(sessionId), RemoteSignalingRole::device));
    client->device_ = std::move(credentials);
    return client;
}

std::shared_ptr<RemoteSignalingClient> RemoteSignalingClient::forController(ApiClient& api, Clock& clock,
                                                                            std::string sessionId,
                                                                            ControllerCredentials credentials) {
    std::shared_ptr<RemoteSignalingClient> client(
        new RemoteSignalingClient(api, clock, std::move(sessionId), RemoteSignalingRole::controller));
    client->controller_ = std::move(credentials);
    return client;
}

void RemoteSignalingClient::renewDeviceKey(const std::string& deviceId, const std::string& deviceKey) {
    if (role_ != RemoteSignalingRole::device || deviceId != device_.deviceId || isBlank(deviceKey)) return;
    device_.deviceKey = deviceKey;
}

void RemoteSignalingClient::requireOpen() const {
    if (closed_) throw StateError("Remote support API bridge is closed");
}

std::string RemoteSignalingClient::sessionPath(const std::string& tail) const {
    const std::string base =
        role_ == RemoteSignalingRole::device ? "/api/sync/remote-support/sessions/" : "/api/support/remote-sessions/";
    return base + remoteSupportPathSegment(sessionId_) + tail;
}

void RemoteSignalingClient::rememberIceSecrets(const Json& answer) {
    const Json* servers = findMember(answer, "ice_servers");
    if (servers == nullptr || !servers->is_array()) return;
    for (const Json& server : *servers) {
        for (const char* key : {"username", "credential"}) {
            const std::optional<std::string> value = memberString(server, key);
            if (value && !value->empty()) iceSecrets_.push_back(*value);
        }
    }
}

QCoro::Task<Json> RemoteSignalingClient::request(std::string method, std::string path, ApiRequestOptions options) {
    options.attempts = 1;
    options.knownSecrets = iceSecrets_;
    options.timeout = kSignalingTimeout;
    if (role_ == RemoteSignalingRole::device) {
        if (isBlank(device_.deviceId)) throw StateError("Remote support device id is missing");
        if (isBlank(device_.deviceKey)) throw StateError("Remote support device key is missing");
        options.deviceId = device_.deviceId;
        options.deviceKey = device_.deviceKey;
        co_return co_await api_->requestApiJson(std::move(method), std::move(path), std::move(options));
    }
    co_return co_await withControllerTokenRetry(std::move(method), std::move(path), std::move(options));
}

QCoro::Task<Json> RemoteSignalingClient::withControllerTokenRetry(std::string method, std::string path,
                                                                  ApiRequestOptions options) {
    if (isBlank(controller_.accessToken)) throw StateError("Remote support auth is missing");
    std::shared_ptr<RemoteSignalingClient> self = shared_from_this();
    options.accessToken = controller_.accessToken;
    std::exception_ptr unauthorized;
    try {
        co_return co_await api_->requestApiJson(method, path, options);
    } catch (const ApiHttpError& error) {
        if (error.status() != 401 || !controller_.refresher) throw;
        unauthorized = std::current_exception();
    }
    std::string renewed = trimText(co_await controller_.refresher());
    if (renewed.empty()) std::rethrow_exception(unauthorized);
    controller_.accessToken = renewed;
    options.accessToken = renewed;
    co_return co_await api_->requestApiJson(std::move(method), std::move(path), std::move(options));
}

QCoro::Task<void> RemoteSignalingClient::sendSignal(RemoteSignal signal) {
    requireOpen();
    if (signal.sessionId != sessionId_) throw StateError("Remote support signaling session mismatch");
    std::shared_ptr<RemoteSignalingClient> self = shared_from_this();
    if (signal.kind == RemoteSignalKind::hangup) co_await flushAudit();
    ApiRequestOptions options;
    options.body = signalToJson(signal);
    co_await request("POST", sessionPath("/signals"), std::move(options));
}

QCoro::Task<Json> RemoteSignalingClient::getSessionResource(std::string tail) {
    requireOpen();
    std::shared_ptr<RemoteSignalingClient> self = shared_from_this();
    // Named locals: GCC 12 loses temporaries of an awaited call's arguments.
    const std::string path = sessionPath(tail);
    ApiRequestOptions options;
    Json answer = co_await request("GET", path, std::move(options));
    // The TURN username and credential of the session's ICE servers stay
    // out of the texts of its later failures.
    if (tail == "/ice-config") rememberIceSecrets(answer);
    co_return answer;
}

QCoro::Task<SignalPollResult> RemoteSignalingClient::pollSignals(std::string sessionId, std::int64_t afterSequence) {
    requireOpen();
    if (sessionId != sessionId_) throw StateError("Remote support polling session mismatch");
    std::shared_ptr<RemoteSignalingClient> self = shared_from_this();
    ApiRequestOptions options;
    options.query = QueryParameters{{"after_sequence", std::to_string(afterSequence)}, {"limit", "100"}};
    const Json answer = co_await request("GET", sessionPath("/signals"), std::move(options));
    co_return signalPollResultOf(parseSignalPollPage(answer));
}

QCoro::Task<void> RemoteSignalingClient::endSession(std::string sessionId, std::string reasonWord,
                                                    std::string requestId) {
    if (sessionId != sessionId_) throw StateError("Remote support end session mismatch");
    std::shared_ptr<RemoteSignalingClient> self = shared_from_this();
    co_await flushAudit();
    parseEndReason(reasonWord);
    ApiRequestOptions options;
    options.body = Json{{"request_id", requestId}, {"reason", reasonWord}};
    co_await request("POST", sessionPath("/end"), std::move(options));
}

QCoro::Task<void> RemoteSignalingClient::recordAction(RemoteActionRecord record) {
    requireOpen();
    if (role_ != RemoteSignalingRole::device) throw StateError("Remote support action audit is device-owned");
    if (record.sessionId != sessionId_) throw StateError("Remote support audit session mismatch");
    std::shared_ptr<RemoteSignalingClient> self = shared_from_this();
    const std::string actionType = remoteActionTypeName(record.actionType);
    const std::string requestId = record.requestId;
    auto count = [self, requestId, actionType] { return self->recordSerialized(requestId, actionType); };
    co_await runSerialized(std::move(count));
}

QCoro::Task<void> RemoteSignalingClient::recordSerialized(std::string requestId, std::string actionType) {
    if (isBlank(device_.deviceId)) throw StateError("Remote support device id is missing");
    if (device_.auditStore == nullptr) throw StateError("Remote support audit outbox is missing");
    // The same action again after its upload failed: it is counted already.
    const bool counted = !requestId.empty() && requestId == countedUnflushedAction_;
    countedUnflushedAction_.clear();
    const std::int64_t total =
        counted ? kAuditUploadThreshold
                : recordRemoteInputAudit(*device_.auditStore, sessionId_, device_.deviceId, actionType);
    if (total >= kAuditUploadThreshold) {
        // Queued behind this count: uploads what was counted before the
        // caller may apply the input; a failed upload fails the action.
        std::exception_ptr failure;
        try {
            co_await flushSerialized();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            countedUnflushedAction_ = requestId;
            std::rethrow_exception(failure);
        }
        co_return;
    }
    armFlushTimer();
}

void RemoteSignalingClient::armFlushTimer() {
    if (flushTimer_.active()) return;
    std::weak_ptr<RemoteSignalingClient> weak = weak_from_this();
    flushTimer_.startOneShot(*clock_, kAuditFlushDelay, [weak] { flushIgnoringFailure(weak); });
}

QCoro::Task<void> RemoteSignalingClient::flushSerialized() {
    flushTimer_.cancel();
    co_await flushRemoteSupportAudit(api_, device_.deviceId, device_.deviceKey, device_.auditStore, sessionId_,
                                     iceSecrets_);
}

QCoro::Task<void> RemoteSignalingClient::flushAudit() {
    flushTimer_.cancel();
    std::shared_ptr<RemoteSignalingClient> self = shared_from_this();
    if (role_ == RemoteSignalingRole::controller) {
        co_await runSerialized(idleChainStep);
        co_return;
    }
    if (isBlank(device_.deviceId)) throw StateError("Remote support device id is missing");
    if (device_.auditStore == nullptr) throw StateError("Remote support audit outbox is missing");
    auto flush = [self] { return self->flushSerialized(); };
    co_await runSerialized(std::move(flush));
}

QCoro::Task<void> RemoteSignalingClient::closeSignalingClient() {
    if (closing_ || closed_) co_return;
    std::shared_ptr<RemoteSignalingClient> self = shared_from_this();
    closing_ = true;
    std::exception_ptr failure;
    try {
        co_await flushAudit();
    } catch (...) {
        failure = std::current_exception();
    }
    closed_ = true;
    closing_ = false;
    flushTimer_.cancel();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace nurv
