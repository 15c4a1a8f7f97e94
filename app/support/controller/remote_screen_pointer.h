#pragma once
// How the super-administrator's mouse, wheel and keys on the remote video
// become input commands: the mapping of a local position onto the shown
// picture, the buttons, the wheel ticks and the forwarded keys.

#include "support/remote_control_messages.h"

#include <Qt>

#include <optional>
#include <set>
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

// The keys that travel as key commands. Shift+Tab, which Qt delivers as
// Backtab, is the Tab key: key commands carry no modifiers.
std::optional<RemoteApplicationKey> remoteApplicationKeyOf(int qtKey);

struct RemoteKeyEventFacts {
    bool press = true;
    bool autoRepeat = false;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    std::string text;  // what the event produced, UTF-8
};

// The listed keys whose down went to the point computer and whose up has
// not.
using SentRemoteKeys = std::set<RemoteApplicationKey>;

// The command of a key event on the focused video, with the keys whose down
// was sent: nothing for a repeat; a listed key's press as a key down unless
// Control, Alt or Meta is held or its down was sent already, its release as
// a key up exactly when its down was sent (whatever is held by then), so
// that no up goes without its down; any other key's press as a text command
// when nothing of the three is held and its text keeps a character.
std::optional<RemoteInputCommand> remoteKeyCommand(const RemoteKeyEventFacts& event, const SentRemoteKeys& sent);

}  // namespace nurv
