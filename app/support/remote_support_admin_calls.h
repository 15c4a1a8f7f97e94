#pragma once
// The super-administrator's support calls: the remote support session list,
// one session with a page of its audit, a device's remote-access policy, its
// diagnostics commands and the posting of a support command; and the small
// checks the controller side shares.

#include "core/base/clock.h"
#include "core/base/json.h"
#include "support/remote_support_records.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class ApiClient;
class AuthSessionStore;
struct LoginRecord;

// "support-" + device id + "-" + command word + "-" + whole 5-minute periods
// since the epoch at `now`.
std::string supportCommandRequestId(const std::string& deviceId, const std::string& command, const Instant& now);

// True for a command object whose "command" is exactly "collect_diagnostics".
bool isDiagnosticsCommand(const Json& command);

// The "remote_support_protocol_version" of a device's diagnostics object as
// a loose integer (0 without it).
std::int64_t supportDeviceProtocolVersion(const Json& diagnostics);

// What the controller side captured when it began, and what holds now.
struct RemoteAccountSnapshot {
    bool shellMounted = false;
    std::int64_t loginGeneration = 0;
    std::optional<std::string> userId;  // the signed-in user, none when signed out
    std::string role;
    bool sessionStoreWriting = false;
    std::int64_t sessionStoreCounter = 0;
};

// The snapshot of the shell's state: its mounted flag and login generation,
// the signed-in user (its local id as decimal text) and the session store's
// bookkeeping of the account (its generation and writes in flight; a device
// registration is no change of the account).
RemoteAccountSnapshot remoteAccountSnapshotOf(bool shellMounted, std::int64_t loginGeneration, const LoginRecord* login,
                                              const AuthSessionStore& store);

bool remoteAccountUnchanged(std::int64_t capturedLoginGeneration, const std::string& capturedUserId,
                            std::int64_t capturedStoreCounter, const RemoteAccountSnapshot& current);

class RemoteSupportAdminCalls {
public:
    using TokenRequest = std::function<QCoro::Task<std::string>()>;

    RemoteSupportAdminCalls(ApiClient& api, TokenRequest token, Clock& clock)
        : api_(&api), token_(std::move(token)), clock_(&clock) {}

    QCoro::Task<RemoteSupportSessionList> listRemoteSupportSessions();
    QCoro::Task<RemoteSupportSessionDetail> fetchRemoteSessionDetail(std::string sessionId,
                                                                     std::optional<std::int64_t> auditCursor);
    QCoro::Task<void> setDeviceRemoteAccessPolicy(std::string deviceId, bool enabled);
    QCoro::Task<std::vector<Json>> fetchDiagnosticsCommands(std::string deviceId);
    // The reports dialog's loader: the same request.
    QCoro::Task<std::vector<Json>> fetchDeviceCommands(std::string deviceId) {
        return fetchDiagnosticsCommands(std::move(deviceId));
    }
    QCoro::Task<void> postSupportDeviceCommand(std::string deviceId, std::string command);

private:
    QCoro::Task<Json> call(std::string method, std::string path, std::optional<Json> body,
                           std::optional<std::vector<std::pair<std::string, std::string>>> query);

    ApiClient* api_;
    TokenRequest token_;
    Clock* clock_;
};

}  // namespace nurv
