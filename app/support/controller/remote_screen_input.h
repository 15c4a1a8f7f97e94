#pragma once
// The remote screen's input handling: pointer down, up and cancel, moves
// throttled to one per 40 ms with the latest position, the wheel and the
// keys of the focused video, each turned into a command for the controller
// session. Events while the session is not active are dropped.

#include "core/async/timer_slot.h"
#include "core/base/clock.h"
#include "support/controller/remote_screen_pointer.h"

#include <functional>
#include <map>
#include <optional>

namespace nurv {

inline constexpr Duration kRemotePointerMovePace = std::chrono::milliseconds(40);

class RemoteScreenInput {
public:
    struct Hooks {
        // The controller session is active.
        std::function<bool()> sessionActive;
        // The screen is still shown and not closing.
        std::function<bool()> screenLive;
        // Hands a command to the session; the outcome is the session's.
        std::function<void(RemoteInputCommand)> send;
    };

    RemoteScreenInput(Clock& clock, Hooks hooks) : clock_(&clock), hooks_(std::move(hooks)) {}
    RemoteScreenInput(const RemoteScreenInput&) = delete;
    RemoteScreenInput& operator=(const RemoteScreenInput&) = delete;

    void pointerDown(int pointer, Qt::MouseButtons pressed, RemoteScreenPoint position,
                     const RemoteScreenGeometry& geometry);
    // Also a pointer cancel.
    void pointerUp(int pointer, RemoteScreenPoint position, const RemoteScreenGeometry& geometry);
    // Also a hover without buttons.
    void pointerMove(RemoteScreenPoint position, const RemoteScreenGeometry& geometry);
    // `dy` positive scrolls down.
    void wheel(RemoteScreenPoint position, double dy, const RemoteScreenGeometry& geometry);
    void key(const RemoteKeyEventFacts& event);

    // Drops a waiting move and its timer.
    void cancelPendingMove();
    bool moveTimerRunning() const { return moveTimer_.active(); }
    bool hasActivePointer(int pointer) const { return activePointers_.count(pointer) > 0; }
    const SentRemoteKeys& sentKeys() const { return sentKeys_; }

private:
    struct ActivePointer {
        RemotePointerButton button;
        NormalizedPoint position;
    };

    bool active() const { return hooks_.sessionActive && hooks_.sessionActive(); }
    void send(RemoteInputCommand command);
    void sendMove(const NormalizedPoint& position);
    void sendPendingMove();

    Clock* clock_;
    Hooks hooks_;
    std::map<int, ActivePointer> activePointers_;
    SentRemoteKeys sentKeys_;
    std::optional<Duration> lastMoveSent_;  // on the monotonic clock
    std::optional<NormalizedPoint> pendingMove_;
    TimerSlot moveTimer_;
};

}  // namespace nurv
