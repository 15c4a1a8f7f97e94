#include "core/startup/application_startup.h"

#include "core/async/async_time.h"
#include "core/startup/start_section.h"

#include <algorithm>

namespace nurv {

QCoro::Task<StartupOutcome> runApplicationStartup(StartupServices services, std::vector<std::string> arguments) {
    StartupOutcome outcome;
    if (std::find(arguments.begin(), arguments.end(), kCaptureProbeArgument) != arguments.end()) {
        outcome.probeMode = true;
        outcome.probeExitCode = 1;
        if (services.runDesktopCaptureProbe) outcome.probeExitCode = co_await services.runDesktopCaptureProbe();
        co_return outcome;
    }

    services.window->initialize();
    services.window->setTitleBarHidden(/*windowButtonsVisible=*/false);

    if (services.startTickSoundPreparation) services.startTickSoundPreparation();

    // The database open below waits without the loop running: a lock held
    // elsewhere is waited for here, with the start screen shown.
    if (services.mainDatabaseLocked && services.mainDatabaseLocked()) {
        if (services.showStartScreen) services.showStartScreen(kStartWaitsForDatabaseText);
        do {
            co_await sleepFor(services.clock, kDatabaseLockCheckInterval);
        } while (services.mainDatabaseLocked());
    }

    if (services.resetDemoDataOnNewEpoch) co_await services.resetDemoDataOnNewEpoch();

    const std::filesystem::path dataDir = appDataDirectory(services.location);
    services.trainingTours->attachGuideStateFile(guideStateFilePath(dataDir));

    loadUiScaleSetting(*services.preferences, *services.uiScale);
    loadThemeSetting(*services.preferences, *services.themeChoice);

    bool platformDark = false;
    try {
        platformDark = services.platformIsDark && services.platformIsDark();
    } catch (...) {
        platformDark = false;
    }
    outcome.dark = isDarkThemeInEffect(services.themeChoice->value(), platformDark);
    applyWindowBackgroundColor(*services.window, outcome.dark);

    outcome.section = parseStartSectionArgument(arguments);
    co_return outcome;
}

}  // namespace nurv
