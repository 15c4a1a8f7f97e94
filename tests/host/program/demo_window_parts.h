#pragma once
// The parts of a demo main window over recording fakes, for the tests that
// open the host's own window.
#include "vantle_window.h"

#include <memory>

namespace nurv::host {

inline VantleWindowPlatform recordingPlatform() {
    VantleWindowPlatform platform;
    platform.tray = std::make_unique<RecordingTrayHost>();
    platform.indicator = std::make_unique<RecordingIndicatorWindow>();
    platform.startup = std::make_unique<RecordingStartupRegistry>();
    return platform;
}

inline VantleWindowSettings demoSettings() {
    VantleWindowSettings settings;
    settings.edition = HostEdition::demo;
    settings.executablePath = QStringLiteral("/opt/nurv/NURV_Demo");
    return settings;
}

}  // namespace nurv::host
