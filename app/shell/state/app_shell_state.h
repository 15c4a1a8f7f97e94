#pragma once
// The one state of the application shell for the life of the main window:
// the status line, the busy flag of the guarded user action and the queue of
// error dialogs. The session seam's fields (mounted view, login, status
// notice) are held once, in `session`, and read through it.

#include "core/base/clock.h"
#include "session/scope/session_shell_state.h"

#include <QCoroTask>

#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace nurv {

inline constexpr const char* kInitialStatusMessage = "Запуск";

// Shows one modal error dialog (message, title) and completes once closed.
using ErrorDialogPresenter = std::function<QCoro::Task<void>(std::string message, std::string title)>;

class AppShellState {
public:
    explicit AppShellState(Clock& clock = Clock::system());

    AppShellState(const AppShellState&) = delete;
    AppShellState& operator=(const AppShellState&) = delete;

    // --- seams and hooks ---
    SessionShellState session;
    // Runs the change and redraws the shell's view.
    std::function<void(const std::function<void()>& change)> requestRebuild;
    ErrorDialogPresenter showErrorDialog;

    // --- status line ---
    const std::string& statusMessage() const { return session.statusNotice; }
    std::int64_t statusChangeCount() const { return session.statusNoticeCounter; }
    // Sets the text and moves the counter in the same change.
    void postStatus(std::string message) { session.showStatusNotice(std::move(message)); }
    bool mounted() const { return session.mounted; }

    // --- busy guard ---
    bool busy = false;
    std::optional<Instant> lastGuardedActionEndedAt;  // local time
    std::deque<std::pair<std::string, std::exception_ptr>> errorDialogQueue;
    bool errorDialogShowing = false;

    // One guarded action at a time: a second one while the first runs is
    // dropped. A failure goes to the status line and the log, or with a
    // title to showOperationError; it never reaches the caller, but a failed
    // report does, after the busy flag is cleared.
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action,
                                             std::optional<std::string> errorTitle = std::nullopt);

    // Status line, the log line "operation:error title=…", and while the view
    // is mounted one modal dialog per report, one at a time, in order.
    QCoro::Task<void> showOperationError(std::string title, std::exception_ptr error);

    void appendDebugLog(const std::string& line);
    Clock& clock() { return clock_; }

private:
    void rebuild(const std::function<void()>& change);

    Clock& clock_;
};

// The failure's own text (what()), empty for a failure of no known type.
std::string failureText(const std::exception_ptr& error);

}  // namespace nurv
