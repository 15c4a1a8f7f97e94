#pragma once
// The start-up sequence of the application module: capture probe mode, or
// window set-up, tick sound, demo data reset, guide state, scale and theme,
// window background and the first section, in this order.

#include "core/base/clock.h"
#include "core/enums/enums_navigation.h"
#include "core/files/app_data_directory.h"
#include "core/startup/appearance_settings.h"
#include "core/startup/guided_tour_controller.h"
#include "core/startup/window_manager.h"

#include <QCoroTask>

#include <functional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kCaptureProbeArgument = "--remote-desktop-capture-probe";

// What the sequence needs of the rest of the application. Services of later
// layers (tick sound, demo reset, capture probe) come in as callables.
struct StartupServices {
    AppDataLocation location;
    WindowManager* window = nullptr;
    std::function<void()> startTickSoundPreparation;  // started, never awaited; must not throw
    std::function<QCoro::Task<void>()> resetDemoDataOnNewEpoch;
    std::function<QCoro::Task<int>()> runDesktopCaptureProbe;  // gives the process exit code
    std::function<bool()> platformIsDark;
    GuidedTourController* trainingTours = nullptr;
    UiPreferenceStore* preferences = nullptr;
    ValueNotifier<double>* uiScale = nullptr;
    ValueNotifier<AppThemeChoice>* themeChoice = nullptr;
    // Whether another program holds the main database's write lock now;
    // never waits. Null: not asked.
    std::function<bool()> mainDatabaseLocked;
    // Shows the start screen in the window with the text of what the start
    // waits for; the window is never blank while it waits.
    std::function<void(const std::string&)> showStartScreen;
    // The clock of the waits between two lock checks.
    Clock* clock = nullptr;
};

// The start screen's text while the main database is locked by another
// program, and how often the lock is asked for again.
inline constexpr const char* kStartWaitsForDatabaseText =
    "База данных сейчас занята другой программой или другой копией этой программы. Запуск продолжится сам, "
    "как только база освободится; ничего не изменено и не потеряно. Если ожидание затянулось, закройте "
    "другие копии программы.";
inline constexpr Duration kDatabaseLockCheckInterval = std::chrono::milliseconds(250);

struct StartupOutcome {
    bool probeMode = false;
    int probeExitCode = 0;
    AppSection section = AppSection::home;
    bool dark = false;
};

// Runs the sequence. Before anything touches the main database, a lock held
// by another program is waited for with the start screen shown (the waits
// on the clock, the window's loop running). Failures of the window set-up, the demo reset and the
// data folder end it with that error, and so does the refusal of a main
// database of a newer build; other failures of scale and theme fall back to
// defaults.
// Coroutine: takes everything by value.
QCoro::Task<StartupOutcome> runApplicationStartup(StartupServices services, std::vector<std::string> arguments);

}  // namespace nurv
