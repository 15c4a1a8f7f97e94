#include "shell/state/api_connection_check.h"

#include "shell/state/app_shell_state.h"
#include "shell/state/startup_bootstrap.h"

namespace nurv {

QCoro::Task<void> checkApiConnectionGuarded(AppShellState* shell, HealthRequest request) {
    std::function<QCoro::Task<void>()> action = [shell, request = std::move(request)]() {
        return checkApiConnection(shell, request);
    };
    co_await shell->runExclusiveBusyAction(std::move(action));
}

}  // namespace nurv
