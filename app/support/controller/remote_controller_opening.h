#pragma once
// Opening the remote screen of a point computer: the checks before a
// session is asked for, the session created on the server, the screen as a
// layer over the application for as long as it is shown, the token, poll
// and start it is given, and the end of the server session when it closes.

#include "support/controller/remote_controller_handle.h"
#include "support/controller/remote_controller_shell.h"
#include "support/remote_support_records.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <string>

namespace nurv {

inline constexpr std::int64_t kRemoteSessionActiveTtlSeconds = 1800;
inline constexpr const char* kRemoteAccountChanged = "Аккаунт удалённого управления изменился";

// The account one opening was made for, and the tokens it has used.
struct RemoteScreenOpening {
    std::shared_ptr<RemoteControllerShell> shell;
    std::int64_t loginGeneration = 0;
    std::string userId;
    std::int64_t storeCounter = 0;
    std::string firstToken;
    std::string latestToken;
};

bool remoteAccountUnchanged(const RemoteScreenOpening& opening);

// Completes when the screen was closed and the server session ended; its
// errors are shown under "Удалённый экран не открыт" while the shell and
// the login are the ones it began with.
QCoro::Task<void> openRemoteScreen(std::shared_ptr<RemoteControllerShell> shell, RemoteScreenDeviceFacts device);
// The same with its errors thrown.
QCoro::Task<void> startRemoteSupportAsController(std::shared_ptr<RemoteControllerShell> shell,
                                                 RemoteScreenDeviceFacts device);

// POST /api/support/devices/<id>/remote-sessions {"request_id",
// "active_ttl_seconds"}, bearer token, one attempt, 10 s.
QCoro::Task<RemoteSupportSession> createControllerRemoteSession(ApiClient& api, std::string accessToken,
                                                                std::string deviceId, std::string requestId,
                                                                std::int64_t activeTtlSeconds);
// "remote-session-" + the device id without "-" + "-" + microseconds now.
std::string controllerRemoteSessionRequestId(const std::string& deviceId, const Instant& now);
// "remote-dialog-close-" + the session id without "-".
std::string remoteDialogCloseRequestId(const std::string& sessionId);

// A token only while the account is unchanged, before and after asking;
// kept as the opening's latest.
QCoro::Task<std::string> remoteControllerToken(std::shared_ptr<RemoteScreenOpening> opening);
// The session record read again (no audit cursor) for the same account.
QCoro::Task<RemoteSupportSession> fetchActiveRemoteSession(std::shared_ptr<RemoteScreenOpening> opening,
                                                           std::string sessionId);
// The controller's signalling client and session for an active record.
QCoro::Task<std::shared_ptr<RemoteControllerHandle>> createRemoteControllerHandle(
    std::shared_ptr<RemoteScreenOpening> opening, RemoteSupportSession session);

}  // namespace nurv
