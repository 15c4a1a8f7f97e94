// The registrar's registrations: the single-flight slots, the operation
// chain, the registration request and the forced re-registration.

#include "session/signin/device_registration.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/net/app_build_identity.h"
#include "session/records/role_words.h"
#include "session/records/session_texts.h"
#include "session/signin/session_calls.h"
#include "session/signin/sync_device_registrar.h"

#include <QHostInfo>

namespace nurv {

namespace {

bool isLowerAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool sessionUserIsAdministrator(const SessionUser& user) { return isAdministratorRoleName(user.role); }

bool matchesSyncDeviceIdPattern(std::string_view text) {
    constexpr std::string_view kPrefix = "windows-";
    if (text.size() <= kPrefix.size() || text.size() > kPrefix.size() + 80) return false;
    for (std::size_t i = 0; i < kPrefix.size(); ++i) {
        if (asciiLower(text[i]) != kPrefix[i]) return false;
    }
    if (!isLowerAlnum(asciiLower(text[kPrefix.size()]))) return false;
    for (std::size_t i = kPrefix.size() + 1; i < text.size(); ++i) {
        const char c = asciiLower(text[i]);
        if (!isLowerAlnum(c) && c != '.' && c != '_' && c != '-') return false;
    }
    return true;
}

std::string syncDeviceClientName() {
    const std::string host = trimText(toStdString(QHostInfo::localHostName()));
    return host.empty() ? std::string(kFallbackDeviceClientName) : host;
}

bool sessionUnchangedForDeviceWork(const AuthSession& atStart, const std::optional<AuthSession>& now) {
    return isSameLoginSession(atStart, now) && now->user.active;
}

DeviceRegistration parseDeviceRegistrationResponse(const Json& answer) {
    DeviceRegistration read;
    read.deviceId = memberText(answer, "device_id").value_or("");
    read.deviceKey = memberText(answer, "api_key").value_or("");
    read.pointId = memberText(answer, "point_id").value_or("");
    const Json* scopeAll = findMember(answer, "scope_all");
    read.scopeAll = scopeAll != nullptr && scopeAll->is_boolean() && scopeAll->get<bool>();
    return read;
}

QCoro::Task<DeviceRegistration> registerSyncDevice(ApiClient* api, SyncDeviceRegistrationCall call) {
    Json body = Json::object();
    body["device_name"] = call.deviceName;
    body["app_name"] = "karisto_windows";
    body["app_version"] = AppBuildIdentity::current().appVersion;
    body["platform"] = "windows";
    const std::pair<const char*, std::string*> optional[] = {{"point_id", &call.pointId},
                                                             {"device_id", &call.deviceId},
                                                             {"api_key", &call.deviceKey},
                                                             {"installation_id", &call.installationId}};
    for (const auto& [key, value] : optional) {
        const std::string trimmed = trimText(*value);
        if (!trimmed.empty()) body[key] = trimmed;
    }
    ApiRequestOptions options;
    options.body = std::move(body);
    options.accessToken = call.accessToken;
    options.timeout = call.timeout;
    options.attempts = call.attempts;
    const Json answer = co_await api->requestApiJson("POST", "/api/sync/register-device", std::move(options));
    co_return parseDeviceRegistrationResponse(answer);
}

// --- the registrar's slots and chain ---

SyncDeviceRegistrar::SyncDeviceRegistrar(ApiClient& api, AuthSessionStore& store, Clock& clock)
    : api_(&api), store_(&store), clock_(&clock) {}

std::optional<Completion<DeviceSession>> SyncDeviceRegistrar::joinable(const RegistrationSlot& slot,
                                                                       const std::string& key) {
    if (slot.pending && (key.empty() || key == slot.pointKey)) return slot.pending;
    return std::nullopt;
}

Completion<DeviceSession> SyncDeviceRegistrar::startInSlot(std::shared_ptr<RegistrationSlot> slot, std::string key,
                                                           std::function<QCoro::Task<DeviceSession>()> registration) {
    Completion<DeviceSession> completion;
    slot->pending = completion;
    slot->pointKey = std::move(key);
    driveSlot(chainRegistrarOperation(std::move(registration)), completion, slot);
    return completion;
}

QCoro::Task<void> SyncDeviceRegistrar::driveSlot(QCoro::Task<DeviceSession> task, Completion<DeviceSession> completion,
                                                 std::shared_ptr<RegistrationSlot> slot) {
    std::optional<DeviceSession> result;
    std::exception_ptr failure;
    try {
        result = co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared before the waiters resume, so that a waiter asking again
    // starts a new registration.
    if (slot->pending && slot->pending->sameAs(completion)) {
        slot->pending.reset();
        slot->pointKey.clear();
    }
    if (failure) {
        completion.setError(failure);
    } else {
        completion.setValue(std::move(*result));
    }
}

QCoro::Task<DeviceSession> SyncDeviceRegistrar::chainRegistrarOperation(
    std::function<QCoro::Task<DeviceSession>()> registration) {
    const std::optional<AuthSession> queued = co_await store_->loadAuthSession();
    auto step = [this, queued, registration]() { return chainedStep(queued, registration); };
    co_return co_await chain_.run<DeviceSession>("registrations", step);
}

QCoro::Task<DeviceSession> SyncDeviceRegistrar::chainedStep(std::optional<AuthSession> queued,
                                                            std::function<QCoro::Task<DeviceSession>()> registration) {
    const std::optional<AuthSession> now = co_await store_->loadAuthSession();
    if (!queued || !sessionUnchangedForDeviceWork(*queued, now)) {
        throw StateError(kRegistrationSessionChangedRetryText);
    }
    co_return co_await registration();
}

QCoro::Task<DeviceSession> SyncDeviceRegistrar::requestDeviceRegistration(std::string clientName,
                                                                          std::optional<std::string> requestedPointId,
                                                                          int attempts, Duration timeout) {
    const std::string key = requestedPointId ? trimText(*requestedPointId) : std::string();
    std::optional<Completion<DeviceSession>> joined = joinable(*forced_, key);
    if (!joined) joined = joinable(*requested_, key);
    if (!joined) {
        auto registration = [this, clientName, requestedPointId, attempts, timeout]() {
            return registerDeviceWithPreconditions(clientName, requestedPointId, attempts, timeout);
        };
        joined = startInSlot(requested_, key, registration);
    }
    Completion<DeviceSession> awaited = *joined;
    co_return co_await awaited;
}

QCoro::Task<DeviceSession> SyncDeviceRegistrar::forcedRegistration(std::string clientName, std::string pointId) {
    DeviceRegistrationRequest request;
    request.clientName = std::move(clientName);
    request.installationId = co_await store_->installationIdFuture();
    request.pointId = std::move(pointId);
    co_return co_await registerDeviceForSession(std::move(request));
}

QCoro::Task<DeviceSession> SyncDeviceRegistrar::joinOrStartDeviceRegistration(
    std::string clientName, std::optional<std::string> requestedPointId) {
    const std::optional<AuthSession> atStart = co_await store_->loadAuthSession();
    if (!atStart || isBlank(atStart->tokens.accessToken)) throw StateError(kSignInToNextApiText);
    const std::string key = requestedPointId ? trimText(*requestedPointId) : std::string();
    std::optional<Completion<DeviceSession>> joined = joinable(*forced_, key);
    if (!joined) {
        auto registration = [this, clientName, key]() { return forcedRegistration(clientName, key); };
        joined = startInSlot(forced_, key, registration);
    }
    Completion<DeviceSession> awaited = *joined;
    DeviceSession registered = co_await awaited;
    const std::optional<AuthSession> now = co_await store_->loadAuthSession();
    if (!sessionUnchangedForDeviceWork(*atStart, now)) throw StateError(kRegistrationSessionChangedText);
    co_return registered;
}

QCoro::Task<DeviceSession> SyncDeviceRegistrar::registerDeviceForSession(DeviceRegistrationRequest request) {
    const std::optional<AuthSession> session = co_await store_->loadAuthSession();
    if (!session || isBlank(session->tokens.accessToken)) throw StateError(kSignInToNextApiText);

    ApiClient* api = api_;
    std::function<QCoro::Task<DeviceRegistration>(std::string)> call = [api, request](std::string token) {
        SyncDeviceRegistrationCall sent;
        sent.accessToken = std::move(token);
        sent.deviceName = request.clientName;
        sent.deviceKey = request.deviceKey.value_or("");
        sent.deviceId = request.deviceId.value_or("");
        sent.pointId = request.pointId;
        sent.installationId = request.installationId;
        sent.timeout = request.timeout;
        sent.attempts = request.attempts;
        return registerSyncDevice(api, std::move(sent));
    };
    const DeviceRegistration answer = co_await callWithSessionToken<DeviceRegistration>(this, call);

    // A device registered for a session that ended meanwhile is not stored
    // for the next user of this computer.
    const std::optional<AuthSession> now = co_await store_->loadAuthSession();
    if (!sessionUnchangedForDeviceWork(*session, now)) throw StateError(kRegistrationSessionChangedRetryText);
    try {
        co_return store_->storeDeviceSession(answer, request.installationId, session->user.id);
    } catch (const std::exception&) {
        throw StateError(kDeviceNotStoredText);
    }
}

}  // namespace nurv
