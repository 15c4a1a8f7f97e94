#include "support/controller/remote_screen_input.h"

#include <algorithm>

namespace nurv {

void RemoteScreenInput::send(RemoteInputCommand command) {
    if (hooks_.send) hooks_.send(std::move(command));
}

void RemoteScreenInput::cancelPendingMove() {
    moveTimer_.cancel();
    pendingMove_.reset();
}

void RemoteScreenInput::pointerDown(int pointer, Qt::MouseButtons pressed, RemoteScreenPoint position,
                                    const RemoteScreenGeometry& geometry) {
    const std::optional<RemotePointerButton> button = remotePointerButtonOf(pressed);
    if (!button) return;
    // A down always goes after every move before it.
    cancelPendingMove();
    const std::optional<NormalizedPoint> mapped = mapViewPointToRemote(position, geometry.view, geometry.video);
    if (!mapped || !active()) return;
    send(RemotePointerInput(RemotePointerAction::down, *mapped, *button));
    activePointers_.insert_or_assign(pointer, ActivePointer{*button, *mapped});
}

void RemoteScreenInput::pointerUp(int pointer, RemoteScreenPoint position, const RemoteScreenGeometry& geometry) {
    const auto found = activePointers_.find(pointer);
    if (found == activePointers_.end()) return;
    const ActivePointer down = found->second;
    activePointers_.erase(found);
    cancelPendingMove();
    const NormalizedPoint at = mapViewPointToRemote(position, geometry.view, geometry.video).value_or(down.position);
    if (active()) send(RemotePointerInput(RemotePointerAction::up, at, down.button));
}

void RemoteScreenInput::pointerMove(RemoteScreenPoint position, const RemoteScreenGeometry& geometry) {
    const std::optional<NormalizedPoint> mapped = mapViewPointToRemote(position, geometry.view, geometry.video);
    if (!mapped) return;
    const Duration now = clock_->monotonic();
    const Duration elapsed = lastMoveSent_ ? now - *lastMoveSent_ : kRemotePointerMovePace;
    if (elapsed >= kRemotePointerMovePace && !moveTimer_.active()) {
        sendMove(*mapped);
        return;
    }
    pendingMove_ = *mapped;
    if (moveTimer_.active()) return;
    const Duration wait = std::max(Duration::zero(), kRemotePointerMovePace - elapsed);
    moveTimer_.startOneShot(*clock_, wait, [this] { sendPendingMove(); });
}

void RemoteScreenInput::sendPendingMove() {
    const std::optional<NormalizedPoint> pending = pendingMove_;
    pendingMove_.reset();
    if (!pending) return;
    if (hooks_.screenLive && !hooks_.screenLive()) return;
    sendMove(*pending);
}

void RemoteScreenInput::sendMove(const NormalizedPoint& position) {
    if (!active()) return;
    lastMoveSent_ = clock_->monotonic();
    send(RemotePointerInput(RemotePointerAction::move, position));
}

void RemoteScreenInput::wheel(RemoteScreenPoint position, double dy, const RemoteScreenGeometry& geometry) {
    const std::optional<NormalizedPoint> mapped = mapViewPointToRemote(position, geometry.view, geometry.video);
    if (!mapped || !active()) return;
    const std::optional<int> ticks = remoteWheelTicks(dy);
    if (!ticks) return;
    send(RemoteWheelInput(*mapped, *ticks));
}

void RemoteScreenInput::key(const RemoteKeyEventFacts& event) {
    if (!active()) return;
    std::optional<RemoteInputCommand> command = remoteKeyCommand(event, sentKeys_);
    if (!command) return;
    if (const auto* key = std::get_if<RemoteKeyInput>(&*command)) {
        if (key->action() == RemoteKeyAction::down)
            sentKeys_.insert(key->key());
        else
            sentKeys_.erase(key->key());
    }
    send(std::move(*command));
}

}  // namespace nurv
