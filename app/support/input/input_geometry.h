#pragma once
// The arithmetic of injected input: a normalised coordinate as a pixel of
// a client area, the packed point of a mouse message, the button state
// bits, and the tables of the permitted keys and the pointer buttons.

#include "core/enums/enums_admin.h"

#include <cstdint>
#include <set>

namespace nurv {

using HeldPointerButtons = std::set<RemotePointerButton>;
using HeldApplicationKeys = std::set<RemoteAppKey>;

// round(fraction x (extent - 1)), halves away from zero, within the
// extent; RemoteInputFormatError for a fraction outside 0..1 or an extent
// outside 1..32767.
int mapNormalizedToClient(int extent, double fraction);

// (y << 16) | (x & 0xFFFF); RemoteInputFormatError unless both fit in
// signed 16 bits.
std::uint32_t packMessagePoint(int x, int y);

std::uint32_t mouseKeyState(const HeldPointerButtons& buttons);

std::uint32_t virtualKeyOf(RemoteAppKey key);
bool isExtendedKey(RemoteAppKey key);

std::uint32_t buttonStateBit(RemotePointerButton button);
std::uint32_t buttonDownMessage(RemotePointerButton button);
std::uint32_t buttonUpMessage(RemotePointerButton button);
std::uint32_t buttonDoubleClickMessage(RemotePointerButton button);
std::uint32_t buttonDownFlag(RemotePointerButton button);
std::uint32_t buttonUpFlag(RemotePointerButton button);

}  // namespace nurv
