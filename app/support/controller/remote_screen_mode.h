#pragma once
// The remote screen's window modes, the F11 switch between them and where
// the panel stands in each mode inside the main window.

#include <string>

namespace nurv {

enum class RemoteScreenMode { normal, fullscreen, minimized };

// "normal", "fullscreen", "minimized".
std::string remoteScreenModeWord(RemoteScreenMode mode);

// F11: fullscreen goes back to normal, any other mode to fullscreen.
RemoteScreenMode modeAfterFullscreenKey(RemoteScreenMode mode);

struct RemoteScreenPanelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const RemoteScreenPanelRect&) const = default;
};

// Normal: 20 px from the top and right, at most 1280 × 820; fullscreen: the
// whole window; minimized: a bar of 64 px, at most 440 wide, 12 px from the
// right and bottom.
RemoteScreenPanelRect remoteScreenPanelRect(RemoteScreenMode mode, int windowWidth, int windowHeight);

}  // namespace nurv
