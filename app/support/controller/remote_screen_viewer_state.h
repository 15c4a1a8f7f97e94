#pragma once
// The state and the session logic of one remote screen: the server's
// session record replaced by each poll, the wait for the employee's
// consent (a poll every second while pending), the start of the controller
// session once the record is active, following its video renderer, the
// window mode with the F11 switch, the input handling and the end-and-close
// action. The view draws from it and is told to redraw.

#include "core/async/timer_slot.h"
#include "core/base/clock.h"
#include "support/controller/remote_controller_handle.h"
#include "support/controller/remote_screen_input.h"
#include "support/controller/remote_screen_mode.h"
#include "support/controller/remote_screen_texts.h"
#include "support/remote_support_records.h"
#include "support/remote_video_renderer.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

inline constexpr Duration kPendingSessionPollPace = std::chrono::seconds(1);

// What the opening gives the screen.
struct RemoteScreenActions {
    // Builds the controller's handle for the active record.
    std::function<QCoro::Task<std::shared_ptr<RemoteControllerHandle>>(RemoteSupportSession session)> start;
    // Reads the session record again.
    std::function<QCoro::Task<RemoteSupportSession>(std::string sessionId)> poll;
    // Takes the screen away and lets the opening end the server session.
    std::function<void()> onClose;
};

class RemoteScreenViewerState : public std::enable_shared_from_this<RemoteScreenViewerState> {
public:
    RemoteScreenViewerState(RemoteSupportSession session, RemoteScreenActions actions, Clock& clock);
    ~RemoteScreenViewerState();
    RemoteScreenViewerState(const RemoteScreenViewerState&) = delete;
    RemoteScreenViewerState& operator=(const RemoteScreenViewerState&) = delete;

    // The view's redraw; called after every change it shows.
    void setRedraw(std::function<void()> redraw) { redraw_ = std::move(redraw); }

    // After the screen's first frame: an active record starts the
    // controller, a pending one is polled at once, any other starts nothing.
    void startAfterFirstFrame();
    // One poll at a time, only while open and pending; then the next one
    // after 1 s while still pending.
    QCoro::Task<void> pollPendingRemoteSession();
    // Cancels the poll timer; while open and pending arms it for `delay`.
    void scheduleRemoteSessionPoll(Duration delay);
    // Only while there is no handle, no start runs and the screen is open.
    QCoro::Task<void> startControllerWhenActive();
    // Once: cancels the timers, ends a live controller session (errors
    // ignored) and, while still mounted, calls the on-close action.
    QCoro::Task<void> closeRemoteScreen();
    // The view is gone: timers and listeners are dropped and the handle is
    // ended when its session has not finished, then closed.
    void dispose();

    // F11 while open: every key event is taken; a press that is not a repeat
    // switches fullscreen. Other keys are not taken.
    bool handleFullscreenKey(int qtKey, bool press, bool autoRepeat);
    void minimize();
    void toggleFullscreen();
    void restore();

    RemoteScreenMode mode() const { return mode_; }
    const RemoteSupportSession& session() const { return session_; }
    const std::shared_ptr<RemoteControllerHandle>& handle() const { return handle_; }
    const std::optional<std::string>& pendingNote() const { return pendingNote_; }
    const std::optional<std::string>& connectionError() const { return connectionError_; }
    bool starting() const { return starting_; }
    bool polling() const { return polling_; }
    bool closing() const { return closed_; }
    bool mounted() const { return !disposed_; }
    bool isOpen() const { return !closed_ && !disposed_; }
    bool pollScheduled() const { return pollTimer_.active(); }
    const std::shared_ptr<RemoteVideoRenderer>& renderer() const { return renderer_; }
    // The remote video's size, 0 × 0 without a frame.
    RemoteScreenSize videoSize() const;
    // The controller session is active.
    bool controllerActive() const;
    // Active with a video of positive size.
    bool videoUsableForInput() const;
    RemoteScreenFacts facts() const;
    RemoteScreenInput& input() { return input_; }

private:
    void redraw();
    void followRenderer();
    void stopListening();

    RemoteSupportSession session_;
    RemoteScreenActions actions_;
    Clock* clock_;
    std::function<void()> redraw_;
    std::shared_ptr<RemoteControllerHandle> handle_;
    std::shared_ptr<RemoteVideoRenderer> renderer_;
    int rendererListener_ = 0;
    int sessionListener_ = 0;
    RemoteScreenMode mode_ = RemoteScreenMode::normal;
    std::optional<std::string> pendingNote_;
    std::optional<std::string> connectionError_;
    bool polling_ = false;
    bool starting_ = false;
    bool closed_ = false;
    bool onCloseCalled_ = false;
    bool disposed_ = false;
    TimerSlot pollTimer_;
    RemoteScreenInput input_;
};

}  // namespace nurv
