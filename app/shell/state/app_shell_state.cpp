#include "shell/state/app_shell_state.h"

#include "core/base/text.h"
#include "core/sound/notification_sound.h"
#include "shell/state/startup_bootstrap.h"

namespace nurv {

AppShellState::AppShellState(Clock& clock) : clock_(clock) {
    session.statusNotice = kInitialStatusMessage;
    // Nothing is built yet: the home and report data wait for their first
    // build, and the sync marks the same report stale.
    lists.reports.todayReportStale = true;
    refreshState.reportCacheStale = &lists.reports.todayReportStale;
    workspace.expenseCategories = defaultExpenseCategories();
    pilot = createShellPilot(*this);
    lifecycle.observe(*this);
    // The workspace's side of a catalogue update: a published or delivered
    // catalogue changes a mounted shell inside one rebuild.
    workspaceHooks.isMounted = [this] { return mounted(); };
    workspaceHooks.rebuild = [this](const std::function<void()>& change) { rebuild(change); };
    workspaceHooks.showStatusNotice = [this](const std::string& text) { postStatus(text); };
}

std::string AppShellState::sessionIdentityKey() const {
    if (!actorUserId || actorUserId->empty()) return std::string();
    return *actorUserId + ":" + std::to_string(session.loginGeneration);
}

std::optional<std::string> AppShellState::currentUserIdText() const {
    if (!actorUserId || isBlank(*actorUserId)) return std::nullopt;
    return trimText(*actorUserId);
}

std::string AppShellState::currentUserIdOrEmpty() const { return currentUserIdText().value_or(std::string()); }

ShellPointScope AppShellState::pointScope() const {
    ShellPointScope scope;
    scope.backend = backend;
    scope.login = session.loginRecord;
    scope.sessionEmployeeText = sessionEmployeeText;
    scope.points = points;
    scope.employees = employees;
    scope.selectedPoint = selectedPoint;
    scope.accessiblePointIds = session.accessiblePointIds;
    scope.device.bound = session.deviceRegistered;
    scope.device.scopeAll = session.deviceScopeAllPoints;
    scope.device.devicePointId = session.devicePointId;
    scope.device.ownerId = session.deviceOwnerUserId;
    return scope;
}

HistoryRestoreShell AppShellState::historyRestoreView() const {
    HistoryRestoreShell view;
    view.mounted = mounted();
    view.currentToken = historyRestoreToken;
    view.loginGeneration = session.loginGeneration;
    view.section = workspace.currentSection;
    view.rentalEpoch = rentalWorkspaceEpoch;
    view.rentalRoutePresent = rentalRouteOpen;
    // The pilot host context is always none in this build.
    return view;
}

HistoryRestore AppShellState::beginHistoryRestore() {
    HistoryRestore restore;
    historyRestoreToken = restore.token;
    restore.loginGeneration = session.loginGeneration;
    restore.section = workspace.currentSection;
    restore.rentalEpoch = rentalWorkspaceEpoch;
    return restore;
}

void AppShellState::collectOnlineRequestKeys() {
    if (onlineRequestKeys.collect(bookings, repairs)) static_cast<void>(requestNotificationSound(windowChannel));
}

void AppShellState::cancelTimers() {
    for (ShellTimerSlot* slot : {&shiftAutoCloseTimer, &updateCheckTimer, &workspaceTimer, &healthTimer,
                                 &scopeRefreshTimer, &bankAccountsTimer, &heartbeatTimer, &remoteSupportPollTimer})
        slot->cancel();
}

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
        // what-for-log: the raw text for log lines; a person reads personErrorText
        return failure.what();
    } catch (...) {
        return std::string();
    }
}

}  // namespace nurv
