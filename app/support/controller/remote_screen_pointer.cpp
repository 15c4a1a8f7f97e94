#include "support/controller/remote_screen_pointer.h"

#include <algorithm>
#include <cmath>

namespace nurv {

namespace {

bool positiveSize(const RemoteScreenSize& size) {
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0;
}

}  // namespace

std::optional<NormalizedPoint> mapViewPointToRemote(RemoteScreenPoint position, RemoteScreenSize view,
                                                    RemoteScreenSize video) {
    if (!positiveSize(view) || !positiveSize(video)) return std::nullopt;
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) return std::nullopt;
    const double scale = std::min(view.width / video.width, view.height / video.height);
    if (!std::isfinite(scale) || scale <= 0) return std::nullopt;
    const double shownWidth = video.width * scale;
    const double shownHeight = video.height * scale;
    const double left = (view.width - shownWidth) / 2;
    const double top = (view.height - shownHeight) / 2;
    if (position.x < left || position.x > left + shownWidth) return std::nullopt;
    if (position.y < top || position.y > top + shownHeight) return std::nullopt;
    const double x = std::clamp((position.x - left) / shownWidth, 0.0, 1.0);
    const double y = std::clamp((position.y - top) / shownHeight, 0.0, 1.0);
    return NormalizedPoint(x, y);
}

std::optional<RemotePointerButton> remotePointerButtonOf(Qt::MouseButtons pressed) {
    if (pressed == Qt::MouseButtons(Qt::LeftButton)) return RemotePointerButton::primary;
    if (pressed == Qt::MouseButtons(Qt::RightButton)) return RemotePointerButton::secondary;
    if (pressed == Qt::MouseButtons(Qt::MiddleButton)) return RemotePointerButton::middle;
    return std::nullopt;
}

std::optional<int> remoteWheelTicks(double dy) {
    if (!std::isfinite(dy) || dy == 0) return std::nullopt;
    const double steps = std::ceil(std::fabs(dy) / 120.0);
    const int ticks = static_cast<int>(std::clamp(steps, 1.0, 8.0));
    return dy > 0 ? -ticks : ticks;
}

std::optional<RemoteApplicationKey> remoteApplicationKeyOf(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Backspace:
            return RemoteApplicationKey::backspace;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return RemoteApplicationKey::tab;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return RemoteApplicationKey::enter;
        case Qt::Key_Escape:
            return RemoteApplicationKey::escape;
        case Qt::Key_PageUp:
            return RemoteApplicationKey::pageUp;
        case Qt::Key_PageDown:
            return RemoteApplicationKey::pageDown;
        case Qt::Key_End:
            return RemoteApplicationKey::end;
        case Qt::Key_Home:
            return RemoteApplicationKey::home;
        case Qt::Key_Left:
            return RemoteApplicationKey::arrowLeft;
        case Qt::Key_Up:
            return RemoteApplicationKey::arrowUp;
        case Qt::Key_Right:
            return RemoteApplicationKey::arrowRight;
        case Qt::Key_Down:
            return RemoteApplicationKey::arrowDown;
        case Qt::Key_Insert:
            return RemoteApplicationKey::insert;
        case Qt::Key_Delete:
            return RemoteApplicationKey::delete_;
        default:
            return std::nullopt;
    }
}

std::optional<RemoteInputCommand> remoteKeyCommand(const RemoteKeyEventFacts& event, const SentRemoteKeys& sent) {
    if (event.autoRepeat) return std::nullopt;
    const std::optional<RemoteApplicationKey> key = remoteApplicationKeyOf(event.key);
    // The release of a key whose down went follows it, even with Control
    // pressed meanwhile: the point computer would hold it down otherwise.
    if (key && !event.press) {
        if (!sent.contains(*key)) return std::nullopt;
        return RemoteKeyInput(RemoteKeyAction::up, *key);
    }
    const Qt::KeyboardModifiers held = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if ((event.modifiers & held) != Qt::KeyboardModifiers()) return std::nullopt;
    if (key) {
        if (sent.contains(*key)) return std::nullopt;
        return RemoteKeyInput(RemoteKeyAction::down, *key);
    }
    if (!event.press || sanitizeRemoteText(event.text).empty()) return std::nullopt;
    return RemoteTextInput(event.text);
}

}  // namespace nurv
