#include "support/remote_support_admin_calls.h"

#include "core/base/errors.h"
#include "core/json/lenient_values.h"
#include "core/net/api_client.h"
#include "session/records/login_record.h"
#include "session/records/role_words.h"
#include "session/store/auth_session_store.h"

#include <chrono>

namespace nurv {

std::string supportCommandRequestId(const std::string& deviceId, const std::string& command, const Instant& now) {
    const std::int64_t millis = now.millisSinceEpoch();
    const std::int64_t period = millis >= 0 ? millis / 300000 : (millis - 299999) / 300000;
    return "support-" + deviceId + "-" + command + "-" + std::to_string(period);
}

bool isDiagnosticsCommand(const Json& command) {
    if (!command.is_object()) return false;
    const auto found = command.find("command");
    return found != command.end() && found->is_string() && found->get<std::string>() == "collect_diagnostics";
}

std::int64_t supportDeviceProtocolVersion(const Json& diagnostics) {
    return remoteRecordInteger(diagnostics, "remote_support_protocol_version");
}

RemoteAccountSnapshot remoteAccountSnapshotOf(bool shellMounted, std::int64_t loginGeneration, const LoginRecord* login,
                                              const AuthSessionStore& store) {
    RemoteAccountSnapshot snapshot;
    snapshot.shellMounted = shellMounted;
    snapshot.loginGeneration = loginGeneration;
    if (login != nullptr) {
        snapshot.userId = std::to_string(login->id);
        snapshot.role = login->role;
    }
    // The account's own writes and changes: the computer's device
    // registrations (every sync run makes one) leave the account as it is.
    snapshot.sessionStoreWriting = store.authWritesInFlight() > 0;
    snapshot.sessionStoreCounter = store.accountGeneration();
    return snapshot;
}

bool remoteAccountUnchanged(std::int64_t capturedLoginGeneration, const std::string& capturedUserId,
                            std::int64_t capturedStoreCounter, const RemoteAccountSnapshot& current) {
    return current.shellMounted && current.loginGeneration == capturedLoginGeneration && current.userId &&
           *current.userId == capturedUserId && isSuperAdminRoleWord(current.role) && !current.sessionStoreWriting &&
           current.sessionStoreCounter == capturedStoreCounter;
}

QCoro::Task<Json> RemoteSupportAdminCalls::call(std::string method, std::string path, std::optional<Json> body,
                                                std::optional<std::vector<std::pair<std::string, std::string>>> query) {
    ApiRequestOptions options;
    options.accessToken = co_await token_();
    options.body = std::move(body);
    options.query = std::move(query);
    options.attempts = 1;
    options.timeout = std::chrono::seconds(10);
    co_return co_await api_->requestApiJson(std::move(method), std::move(path), std::move(options));
}

QCoro::Task<RemoteSupportSessionList> RemoteSupportAdminCalls::listRemoteSupportSessions() {
    QueryParameters query{{"limit", "100"}};
    const Json answer = co_await call("GET", "/api/support/remote-sessions", std::nullopt, std::move(query));
    co_return parseRemoteSupportSessionList(answer);
}

QCoro::Task<RemoteSupportSessionDetail> RemoteSupportAdminCalls::fetchRemoteSessionDetail(
    std::string sessionId, std::optional<std::int64_t> auditCursor) {
    QueryParameters query{{"audit_limit", "100"}};
    if (auditCursor && *auditCursor > 0) query.emplace_back("audit_before_id", std::to_string(*auditCursor));
    const std::string path = "/api/support/remote-sessions/" + remoteSupportPathSegment(sessionId);
    const Json answer = co_await call("GET", path, std::nullopt, std::move(query));
    co_return parseRemoteSupportSessionDetail(answer);
}

QCoro::Task<void> RemoteSupportAdminCalls::setDeviceRemoteAccessPolicy(std::string deviceId, bool enabled) {
    Json body{{"enabled", enabled}, {"capture_scope", "desktop"}};
    const std::string path = "/api/support/devices/" + remoteSupportPathSegment(deviceId) + "/remote-access-policy";
    co_await call("PUT", path, std::move(body), std::nullopt);
}

QCoro::Task<std::vector<Json>> RemoteSupportAdminCalls::fetchDiagnosticsCommands(std::string deviceId) {
    const std::string path = "/api/support/devices/" + remoteSupportPathSegment(deviceId);
    const Json answer = co_await call("GET", path, std::nullopt, std::nullopt);
    std::vector<Json> commands;
    const auto found = answer.is_object() ? answer.find("commands") : answer.end();
    if (!answer.is_object() || found == answer.end() || found->is_null()) co_return commands;
    if (!found->is_array()) throw FormatError("Support device commands are not a list");
    for (const Json& entry : *found) {
        if (!entry.is_object()) throw FormatError("Support device command is not an object");
        // Kept as sent: the reports dialog reads the result object (its
        // "restricted" flag) and saves the command exactly as returned.
        if (isDiagnosticsCommand(entry)) commands.push_back(entry);
    }
    co_return commands;
}

QCoro::Task<void> RemoteSupportAdminCalls::postSupportDeviceCommand(std::string deviceId, std::string command) {
    Json body{{"command", command}, {"request_id", supportCommandRequestId(deviceId, command, clock_->now())}};
    const std::string path = "/api/support/devices/" + remoteSupportPathSegment(deviceId) + "/commands";
    co_await call("POST", path, std::move(body), std::nullopt);
}

}  // namespace nurv
