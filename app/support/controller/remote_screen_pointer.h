#pragma once
// How the super-administrator's mouse, wheel and keys on the remote video
// become input commands: the mapping of a local position onto the shown
// picture, the buttons, the wheel ticks and the forwarded keys.

#include "support/remote_control_messages.h"

#include <Qt>

#include <optional>
#include <string>

namespace nurv {

struct RemoteScreenPoint {
    double x = 0;
    double y = 0;
};

struct RemoteScreenSize {
    double width = 0;
    double height = 0;
};

// The input surface's size and the remote video's (0 × 0 without video).
struct RemoteScreenGeometry {
    RemoteScreenSize view;
    RemoteScreenSize video;
};

// The position on the remote surface of a local position over the video
// scaled to fit the view with its aspect ratio kept and centred; none
// outside the picture (its edges belong to it) or for sizes that are not
// finite and above 0.
std::optional<NormalizedPoint> mapViewPointToRemote(RemoteScreenPoint position, RemoteScreenSize view,
                                                    RemoteScreenSize video);

// Exactly one of the primary, secondary or middle buttons; none otherwise.
std::optional<RemotePointerButton> remotePointerButtonOf(Qt::MouseButtons pressed);

// ceil(|dy| / 120) limited to 1..8, negative for scrolling down (dy > 0);
// none for a delta that is 0 or not finite.
std::optional<int> remoteWheelTicks(double dy);

// The keys that travel as key commands.
std::optional<RemoteApplicationKey> remoteApplicationKeyOf(int qtKey);

struct RemoteKeyEventFacts {
    bool press = true;
    bool autoRepeat = false;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    std::string text;  // what the event produced, UTF-8
};

// The command of a key event on the focused video: nothing while Control,
// Alt or Meta is held or for a repeat; a listed key as a key down or up;
// any other key's press as a text command when its text keeps a character.
std::optional<RemoteInputCommand> remoteKeyCommand(const RemoteKeyEventFacts& event);

}  // namespace nurv
