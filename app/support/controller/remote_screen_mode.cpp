#include "support/controller/remote_screen_mode.h"

#include <algorithm>

namespace nurv {

std::string remoteScreenModeWord(RemoteScreenMode mode) {
    switch (mode) {
        case RemoteScreenMode::fullscreen:
            return "fullscreen";
        case RemoteScreenMode::minimized:
            return "minimized";
        case RemoteScreenMode::normal:
            break;
    }
    return "normal";
}

RemoteScreenMode modeAfterFullscreenKey(RemoteScreenMode mode) {
    return mode == RemoteScreenMode::fullscreen ? RemoteScreenMode::normal : RemoteScreenMode::fullscreen;
}

RemoteScreenPanelRect remoteScreenPanelRect(RemoteScreenMode mode, int windowWidth, int windowHeight) {
    const int width = std::max(windowWidth, 0);
    const int height = std::max(windowHeight, 0);
    switch (mode) {
        case RemoteScreenMode::fullscreen:
            return {0, 0, width, height};
        case RemoteScreenMode::minimized: {
            const int barWidth = std::min(std::max(width - 24, 0), 440);
            const int barHeight = 64;
            return {width - 12 - barWidth, height - 12 - barHeight, barWidth, barHeight};
        }
        case RemoteScreenMode::normal:
            break;
    }
    const int panelWidth = std::min(std::max(width - 40, 0), 1280);
    const int panelHeight = std::min(std::max(height - 40, 0), 820);
    return {width - 20 - panelWidth, 20, panelWidth, panelHeight};
}

}  // namespace nurv
