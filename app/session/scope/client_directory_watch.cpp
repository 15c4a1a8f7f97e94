#include "session/scope/client_directory_watch.h"

namespace nurv {

namespace {

// The runtime's one shutdown; a second request gets the first one's result.
Completion<void> shutDownOnce(SessionShellState& shell, const std::shared_ptr<ClientDirectoryRuntime>& runtime) {
    if (auto it = shell.runtimeShutdowns.find(runtime); it != shell.runtimeShutdowns.end()) return it->second;
    Completion<void> shutdown;
    shell.runtimeShutdowns.emplace(runtime, shutdown);
    completeFrom(runtime->shutDown(), shutdown);
    return shutdown;
}

QCoro::Task<void> chainedShutdown(std::optional<Completion<void>> previous, SessionShellState* shell,
                                  std::shared_ptr<ClientDirectoryRuntime> runtime, Completion<void> done) {
    if (previous) {
        try {
            co_await *previous;
        } catch (...) {
            // A failed shutdown does not hold up the next one.
        }
    }
    try {
        co_await shutDownOnce(*shell, runtime);
        done.setValue();
    } catch (...) {
        done.setError(std::current_exception());
    }
}

}  // namespace

void attachClientDirectoryRuntime(SessionShellState& shell, std::shared_ptr<ClientDirectoryRuntime> runtime) {
    shell.clientDirectoryRuntime = std::move(runtime);
    SessionShellState* state = &shell;
    shell.clientDirectoryListener =
        shell.clientDirectoryRuntime->addStatusListener([state] { onClientDirectoryStatusChanged(*state); });
}

void detachClientDirectoryRuntime(SessionShellState& shell) {
    ++shell.clientDirectoryGeneration;
    const std::shared_ptr<ClientDirectoryRuntime> runtime = std::move(shell.clientDirectoryRuntime);
    shell.clientDirectoryRuntime.reset();
    if (!runtime) return;
    runtime->removeStatusListener(shell.clientDirectoryListener);
    shell.clientDirectoryListener = 0;
    const std::optional<Completion<void>> previous = shell.lastRuntimeShutdown;
    Completion<void> done;
    shell.lastRuntimeShutdown = done;
    chainedShutdown(previous, &shell, runtime, done);
}

void onClientDirectoryStatusChanged(SessionShellState& shell) {
    const std::shared_ptr<ClientDirectoryRuntime> runtime = shell.clientDirectoryRuntime;
    if (!runtime || !runtime->directoryBlocked()) return;
    shell.showStatusNotice(kClientDirectoryBlockedText);
    const std::string code = runtime->reasonCode();
    if (shell.appendDebugLog) {
        shell.appendDebugLog("nurv_v3:client_directory blocked code=" +
                             (code.empty() ? "directory_sync_failed" : code));
    }
}

}  // namespace nurv
