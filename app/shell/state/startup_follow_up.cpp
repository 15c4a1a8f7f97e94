#include "shell/state/startup_follow_up.h"

#include "core/update/app_update_service.h"
#include "shell/state/app_shell_state.h"

#include <exception>
#include <utility>

namespace nurv {
namespace {

QCoro::Task<void> loadReleaseNotesAfterStartup(AppShellState* shell, LocalReleaseNotesSource source) {
    if (shell->loginRecord() || shell->releaseNotes || !source) co_return;
    std::optional<std::string> notes;
    try {
        notes = co_await source();
    } catch (...) {
        // C++ exceptions carry no stack trace: the line ends after the break.
        shell->appendDebugLog("release_notes_local:error " + failureText(std::current_exception()) + "\n");
        co_return;
    }
    if (!notes || !shell->mounted()) co_return;
    shell->applyChange([shell, &notes] { shell->releaseNotes = std::move(notes); });
}

}  // namespace

QCoro::Task<std::optional<std::string>> loadLocalReleaseNotes() { co_return std::nullopt; }

void runStartupFollowUp(AppShellState* shell, StartupFollowUpSteps steps) {
    if (!shell->mounted()) return;
    static_cast<void>(loadReleaseNotesAfterStartup(shell, std::move(steps.releaseNotes)));
    if (steps.updates) static_cast<void>(steps.updates->mandatoryUpdateCheck("startup"));
}

}  // namespace nurv
