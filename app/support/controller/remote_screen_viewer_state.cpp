#include "support/controller/remote_screen_viewer_state.h"

#include "core/async/await_ignoring_failures.h"
#include "core/base/errors.h"

namespace nurv {

namespace {

constexpr const char* kConsentCheckFailed = "Не удалось проверить подтверждение сотрудника.";
constexpr const char* kConnectionFailed = "Не удалось установить защищённое соединение.";
constexpr const char* kAllowedSessionExpired = "Срок разрешённого сеанса уже истёк.";

QCoro::Task<void> endAndCloseHandle(std::shared_ptr<RemoteControllerHandle> handle) {
    co_await runDetached(endControllerHandle(handle));
    co_await runDetached(closeControllerHandle(handle));
}

}  // namespace

RemoteScreenViewerState::RemoteScreenViewerState(RemoteSupportSession session, RemoteScreenActions actions,
                                                 Clock& clock)
    : session_(std::move(session)),
      actions_(std::move(actions)),
      clock_(&clock),
      input_(clock, RemoteScreenInput::Hooks{[this] { return controllerActive(); }, [this] { return isOpen(); },
                                             [this](RemoteInputCommand command) {
                                                 if (!handle_ || !handle_->session()) return;
                                                 runDetached(handle_->session()->sendControlCommand(command));
                                             }}) {}

RemoteScreenViewerState::~RemoteScreenViewerState() { dispose(); }

void RemoteScreenViewerState::redraw() {
    if (redraw_ && !disposed_) redraw_();
}

void RemoteScreenViewerState::startAfterFirstFrame() {
    if (!isOpen()) return;
    if (session_.status == "active") {
        runDetached(startControllerWhenActive());
    } else if (session_.status == "pending") {
        scheduleRemoteSessionPoll(Duration::zero());
    }
}

void RemoteScreenViewerState::scheduleRemoteSessionPoll(Duration delay) {
    pollTimer_.cancel();
    if (!isOpen() || session_.status != "pending") return;
    std::weak_ptr<RemoteScreenViewerState> weak = weak_from_this();
    pollTimer_.startOneShot(*clock_, delay, [weak] {
        if (std::shared_ptr<RemoteScreenViewerState> self = weak.lock()) runDetached(self->pollPendingRemoteSession());
    });
}

QCoro::Task<void> RemoteScreenViewerState::pollPendingRemoteSession() {
    if (polling_ || !isOpen() || session_.status != "pending" || !actions_.poll) co_return;
    std::shared_ptr<RemoteScreenViewerState> self = shared_from_this();
    polling_ = true;
    bool failed = false;
    bool becameActive = false;
    try {
        const std::string sessionId = session_.id;
        RemoteSupportSession answer = co_await actions_.poll(sessionId);
        if (!isOpen()) {
            polling_ = false;
            co_return;
        }
        if (answer.id != session_.id) throw FormatError("Сервер вернул другой удалённый сеанс");
        session_ = std::move(answer);
        pendingNote_.reset();
        becameActive = session_.status == "active";
    } catch (...) {
        failed = true;
    }
    if (failed) pendingNote_ = kConsentCheckFailed;
    polling_ = false;
    redraw();
    if (becameActive) runDetached(startControllerWhenActive());
    scheduleRemoteSessionPoll(kPendingSessionPollPace);
}

QCoro::Task<void> RemoteScreenViewerState::startControllerWhenActive() {
    if (handle_ || starting_ || !isOpen() || !actions_.start) co_return;
    std::shared_ptr<RemoteScreenViewerState> self = shared_from_this();
    if (!session_.activeExpiresAt || *session_.activeExpiresAt <= clock_->now()) {
        connectionError_ = kAllowedSessionExpired;
        redraw();
        co_return;
    }
    starting_ = true;
    redraw();
    bool failed = false;
    try {
        const RemoteSupportSession record = session_;
        std::shared_ptr<RemoteControllerHandle> handle = co_await actions_.start(record);
        if (!isOpen()) {
            co_await endAndCloseHandle(handle);
            starting_ = false;
            co_return;
        }
        handle_ = handle;
        std::weak_ptr<RemoteScreenViewerState> weak = self;
        sessionListener_ = handle->session()->addListener([weak] {
            if (std::shared_ptr<RemoteScreenViewerState> screen = weak.lock()) {
                screen->followRenderer();
                screen->redraw();
            }
        });
        followRenderer();
        connectionError_.reset();
        redraw();
        co_await handle->start();
        followRenderer();
        redraw();
    } catch (...) {
        failed = true;
    }
    if (failed) connectionError_ = kConnectionFailed;
    starting_ = false;
    redraw();
}

void RemoteScreenViewerState::followRenderer() {
    std::shared_ptr<RemoteVideoRenderer> current =
        handle_ && handle_->session() ? handle_->session()->renderer() : nullptr;
    if (current == renderer_) return;
    if (renderer_ && rendererListener_ != 0) renderer_->unsubscribe(rendererListener_);
    renderer_ = std::move(current);
    rendererListener_ = 0;
    if (!renderer_) return;
    std::weak_ptr<RemoteScreenViewerState> weak = weak_from_this();
    rendererListener_ = renderer_->subscribe([weak] {
        std::shared_ptr<RemoteScreenViewerState> screen = weak.lock();
        if (screen && screen->isOpen()) screen->redraw();
    });
}

void RemoteScreenViewerState::stopListening() {
    if (handle_ && handle_->session() && sessionListener_ != 0) handle_->session()->removeListener(sessionListener_);
    sessionListener_ = 0;
    if (renderer_ && rendererListener_ != 0) renderer_->unsubscribe(rendererListener_);
    rendererListener_ = 0;
    renderer_.reset();
}

QCoro::Task<void> RemoteScreenViewerState::closeRemoteScreen() {
    if (closed_) co_return;
    std::shared_ptr<RemoteScreenViewerState> self = shared_from_this();
    closed_ = true;
    pollTimer_.cancel();
    input_.cancelPendingMove();
    redraw();
    if (handle_ && handle_->session() && !handle_->session()->isOver()) {
        std::shared_ptr<RemoteControllerHandle> handle = handle_;
        co_await runDetached(endControllerHandle(handle));
    }
    if (!disposed_ && !onCloseCalled_) {
        onCloseCalled_ = true;
        if (actions_.onClose) actions_.onClose();
    }
}

void RemoteScreenViewerState::dispose() {
    if (disposed_) return;
    disposed_ = true;
    pollTimer_.cancel();
    input_.cancelPendingMove();
    stopListening();
    redraw_ = nullptr;
    if (handle_) runDetached(releaseRemoteScreenSession(handle_));
}

bool RemoteScreenViewerState::handleFullscreenKey(int qtKey, bool press, bool autoRepeat) {
    if (qtKey != Qt::Key_F11 || !isOpen()) return false;
    if (press && !autoRepeat) {
        mode_ = modeAfterFullscreenKey(mode_);
        redraw();
    }
    return true;
}

void RemoteScreenViewerState::minimize() {
    if (closed_) return;
    mode_ = RemoteScreenMode::minimized;
    redraw();
}

void RemoteScreenViewerState::toggleFullscreen() {
    if (closed_) return;
    mode_ = mode_ == RemoteScreenMode::fullscreen ? RemoteScreenMode::normal : RemoteScreenMode::fullscreen;
    redraw();
}

void RemoteScreenViewerState::restore() {
    if (closed_) return;
    mode_ = RemoteScreenMode::normal;
    redraw();
}

RemoteScreenSize RemoteScreenViewerState::videoSize() const {
    if (!renderer_) return {};
    const std::optional<RemoteVideoFrame> frame = renderer_->latestFrame();
    if (!frame) return {};
    return {static_cast<double>(frame->width), static_cast<double>(frame->height)};
}

bool RemoteScreenViewerState::controllerActive() const {
    return handle_ && handle_->session() && handle_->session()->phase() == RemoteSessionPhase::active;
}

bool RemoteScreenViewerState::videoUsableForInput() const {
    const RemoteScreenSize size = videoSize();
    return controllerActive() && size.width > 0 && size.height > 0;
}

RemoteScreenFacts RemoteScreenViewerState::facts() const {
    RemoteScreenFacts facts;
    facts.session = session_;
    facts.pendingNote = pendingNote_;
    facts.connectionError = connectionError_;
    facts.starting = starting_;
    if (handle_ && handle_->session()) {
        const RemoteControllerSession& session = *handle_->session();
        facts.hasController = true;
        facts.phase = session.phase();
        facts.statusText = session.statusText();
        facts.detailText = session.detailText();
        facts.endReason = session.endReason();
    }
    facts.videoUsable = videoUsableForInput();
    return facts;
}

}  // namespace nurv
