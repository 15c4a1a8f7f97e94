#include "support/controller/remote_controller_handle.h"

#include "core/base/errors.h"

namespace nurv {

namespace {

QCoro::Task<void> closeClient(std::shared_ptr<RemoteSignalingClient> client) {
    co_await client->closeSignalingClient();
}

}  // namespace

RemoteControllerHandle::RemoteControllerHandle(std::shared_ptr<RemoteControllerSession> session, CloseOperation close,
                                               StartOperation start)
    : session_(std::move(session)), close_(std::move(close)), start_(std::move(start)) {}

QCoro::Task<void> RemoteControllerHandle::start() {
    if (started_) throw StateError("remote controller session was already started");
    started_ = true;
    if (!start_) throw StateError("remote controller connection is not available");
    std::shared_ptr<RemoteControllerSession> session = session_;
    co_await start_(session);
}

std::shared_ptr<RemoteControllerHandle> makeRemoteControllerHandle(std::shared_ptr<RemoteControllerSession> session,
                                                                   std::shared_ptr<RemoteSignalingClient> client,
                                                                   RemoteControllerHandle::StartOperation start) {
    return std::make_shared<RemoteControllerHandle>(
        std::move(session), [client] { return closeClient(client); }, std::move(start));
}

QCoro::Task<void> endControllerHandle(std::shared_ptr<RemoteControllerHandle> handle) {
    if (handle && handle->session())
        co_await handle->session()->endHostSessionByUser(RemoteSessionEndReason::userFinished);
}

QCoro::Task<void> closeControllerHandle(std::shared_ptr<RemoteControllerHandle> handle) {
    if (!handle || handle->closed_) co_return;
    handle->closed_ = true;
    if (handle->session_) handle->session_->endRemoteSupportOnDispose();
    if (handle->close_) co_await handle->close_();
}

QCoro::Task<void> releaseRemoteScreenSession(std::shared_ptr<RemoteControllerHandle> handle) {
    if (!handle) co_return;
    if (handle->session() && !handle->session()->isOver()) {
        try {
            co_await endControllerHandle(handle);
        } catch (...) {
            // Closing the screen goes on whatever the end did.
        }
    }
    co_await closeControllerHandle(handle);
}

}  // namespace nurv
