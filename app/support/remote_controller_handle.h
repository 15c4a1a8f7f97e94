#pragma once
// The super-administrator's hold on one controller session: the session and
// the close operation of its signalling client, and what the remote screen
// does with it when it goes away.

#include "support/remote_session_notifier.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace nurv {

struct RemoteControllerSessionHandle {
    std::shared_ptr<RemoteControllerSession> session;
    std::function<QCoro::Task<void>()> close;
};

// The handle of a session whose close operation closes `client`.
RemoteControllerSessionHandle makeControllerSessionHandle(std::shared_ptr<RemoteControllerSession> session,
                                                          std::shared_ptr<RemoteSignalingClient> client);

// Ends the handle's session by the controller's own action.
QCoro::Task<void> endControllerHandle(RemoteControllerSessionHandle handle, RemoteSessionEndReason reason);
// Closes the handle's signalling client.
QCoro::Task<void> closeControllerHandle(RemoteControllerSessionHandle handle);

// The remote screen is gone: a session that is not over is ended (user
// finished; a failure ignored), then the handle is closed in every case.
QCoro::Task<void> releaseRemoteScreenSession(std::optional<RemoteControllerSessionHandle> handle);

}  // namespace nurv
