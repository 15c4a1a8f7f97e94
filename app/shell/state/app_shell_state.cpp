#include "shell/state/app_shell_state.h"

namespace nurv {

AppShellState::AppShellState(Clock& clock) : clock_(clock) { session.statusNotice = kInitialStatusMessage; }

void AppShellState::rebuild(const std::function<void()>& change) {
    if (requestRebuild) {
        requestRebuild(change);
    } else {
        change();
    }
}

void AppShellState::appendDebugLog(const std::string& line) {
    if (session.appendDebugLog) session.appendDebugLog(line);
}

std::string failureText(const std::exception_ptr& error) {
    if (!error) return std::string();
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return std::string();
    }
}

}  // namespace nurv
