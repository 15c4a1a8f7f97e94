#pragma once
// The super-administrator's hold on one controller session: the session, the
// close operation of its signalling client and the start of its WebRTC part;
// and what the remote screen does with it when it ends or goes away.

#include "support/remote_session_notifier.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace nurv {

class RemoteControllerHandle {
public:
    using CloseOperation = std::function<QCoro::Task<void>()>;
    using StartOperation = std::function<QCoro::Task<void>(std::shared_ptr<RemoteControllerSession>)>;

    RemoteControllerHandle(std::shared_ptr<RemoteControllerSession> session, CloseOperation close,
                           StartOperation start = {});

    const std::shared_ptr<RemoteControllerSession>& session() const { return session_; }
    bool closed() const { return closed_; }

    // Starts the held session's connection once; a second start is a
    // programming error ("remote controller session was already started").
    QCoro::Task<void> start();

private:
    friend QCoro::Task<void> closeControllerHandle(std::shared_ptr<RemoteControllerHandle> handle);

    std::shared_ptr<RemoteControllerSession> session_;
    CloseOperation close_;
    StartOperation start_;
    bool started_ = false;
    bool closed_ = false;
};

// A handle whose close operation closes `client`.
std::shared_ptr<RemoteControllerHandle> makeRemoteControllerHandle(std::shared_ptr<RemoteControllerSession> session,
                                                                   std::shared_ptr<RemoteSignalingClient> client,
                                                                   RemoteControllerHandle::StartOperation start);

// Ends the handle's session by the controller's own action (user finished).
QCoro::Task<void> endControllerHandle(std::shared_ptr<RemoteControllerHandle> handle);
// Once per handle: disposes the session (one not yet ending ends with
// "Сеанс закрыт") and closes its signalling client.
QCoro::Task<void> closeControllerHandle(std::shared_ptr<RemoteControllerHandle> handle);

// The remote screen is gone: a session that is not over is ended (user
// finished; a failure ignored), then the handle is closed in every case.
QCoro::Task<void> releaseRemoteScreenSession(std::shared_ptr<RemoteControllerHandle> handle);

}  // namespace nurv
