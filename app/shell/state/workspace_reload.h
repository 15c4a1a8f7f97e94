#pragma once
// The workspace reload after every change: on the next backend one
// single-flight load from the entity cache, under the workspace data lock;
// callers that ask while it runs wait for it, and it runs once more for them.

#include "core/async/async_completion.h"
#include "core/async/event_loop_turns.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace nurv {

class AppShellState;

// What the reload starts or awaits of other subsystems.
struct WorkspaceReloadSteps {
    std::function<void()> refreshInventoryCategoriesThrottled;  // started, not awaited
    std::function<void()> bumpWorkspaceRefreshGeneration;
    // The next backend's workspace load from the entity cache.
    std::function<QCoro::Task<void>()> refreshUsersLazily;
    // The legacy backend's load from the local caches.
    std::function<QCoro::Task<void>(bool staleShiftPass)> reloadLegacyWorkspace;
    // The payroll section's forced reload, after a local refresh while it is open.
    std::function<QCoro::Task<void>()> reloadPayrollSection;
    // The payroll section's data are out of date: its next show loads them again.
    std::function<void()> markPayrollDataStale;
};

inline constexpr const char* kLocalDataReloadedNotice = "Локальные данные обновлены";

// The single flight of the next backend's load.
struct NextWorkspaceLoadState {
    std::optional<Completion<void>> nextLoadInFlight;
    bool nextLoadRequestedAgain = false;
    // The pauses of the load between its slices; stopped with the shell.
    EventLoopTurns turns;
};

// Completes when the data of the current data mode is loaded; does not
// rebuild. Failures reach the caller and every caller that joined.
QCoro::Task<void> reloadWorkspaceData(AppShellState* shell, bool staleShiftPass = true);
QCoro::Task<void> runNextWorkspaceLoad(AppShellState* shell);

// At the shell's teardown, while all of it is still there: a load paused
// between its slices ends at once without touching the shell, and none
// runs again.
void stopWorkspaceLoads(AppShellState* shell);

// The user's refresh of the local data ("Обновить экран" and the frames'
// retry): one guarded action that reloads the workspace, then the payroll
// section when it was open, and posts kLocalDataReloadedNotice. A failure
// goes to the status line and the log; nothing runs beside another guarded
// action.
QCoro::Task<void> reloadLocalWorkspaceData(AppShellState* shell);

}  // namespace nurv
