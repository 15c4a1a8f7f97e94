#include "support/remote_controller_handle.h"

namespace nurv {

namespace {

QCoro::Task<void> closeClient(std::shared_ptr<RemoteSignalingClient> client) {
    co_await client->closeSignalingClient();
}

}  // namespace

RemoteControllerSessionHandle makeControllerSessionHandle(std::shared_ptr<RemoteControllerSession> session,
                                                          std::shared_ptr<RemoteSignalingClient> client) {
    return RemoteControllerSessionHandle{std::move(session), [client] { return closeClient(client); }};
}

QCoro::Task<void> endControllerHandle(RemoteControllerSessionHandle handle, RemoteSessionEndReason reason) {
    if (handle.session) co_await handle.session->endHostSessionByUser(reason);
}

QCoro::Task<void> closeControllerHandle(RemoteControllerSessionHandle handle) {
    if (handle.close) co_await handle.close();
}

QCoro::Task<void> releaseRemoteScreenSession(std::optional<RemoteControllerSessionHandle> handle) {
    if (!handle) co_return;
    if (handle->session && !handle->session->isOver()) {
        try {
            co_await endControllerHandle(*handle, RemoteSessionEndReason::userFinished);
        } catch (...) {
            // Closing the screen goes on whatever the end did.
        }
    }
    co_await closeControllerHandle(*handle);
}

}  // namespace nurv
