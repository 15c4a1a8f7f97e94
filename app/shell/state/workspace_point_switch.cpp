#include "shell/state/workspace_point_switch.h"

#include "core/base/text.h"
#include "session/records/role_words.h"
#include "shell/state/accessible_point_lookup.h"
#include "shell/state/app_shell_state.h"
#include "shell/state/workspace_reload.h"
#include "ui/user_view_preference.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

void call(const std::function<void()>& step) {
    if (step) step();
}

QCoro::Task<void> await(const std::function<QCoro::Task<void>()>& step) {
    if (step) co_await step();
}

void storePointKey(AppShellState& shell, std::string key) {
    shell.setSelectedPointKey(key);
    // The workspace's copy of the stored choice, which the next full reload
    // chooses its point by.
    shell.workspace.rememberedPointText = key;
    if (shell.pointSwitch.preferences)
        saveUserViewPreference(*shell.pointSwitch.preferences, kWorkspacePointPreference, key);
}

void notice(AppShellState& shell, std::string text) {
    shell.applyChange([&shell, &text]() { shell.postStatus(std::move(text)); });
}

void endRebind(AppShellState& shell) {
    shell.applyChange([&shell]() {
        shell.lastGuardedActionEndedAt = shell.clock().now().toLocal();
        shell.busy = false;
    });
}

QCoro::Task<void> switchToAllPoints(AppShellState* shell) {
    if (!userHasAllPointsAccess(shell->pointScope())) co_return;
    const PointSwitchHooks& hooks = shell->pointSwitch;
    call(hooks.clearSearchSelection);
    ++shell->pointGeneration;
    co_await await(hooks.clearSelectedPoint);
    storePointKey(*shell, "*");
    shell->selectedPoint.reset();
    shell->selectedInventoryItem.reset();
    shell->selectedRental.reset();
    shell->selectedRepair.reset();
    shell->inventoryPoint.reset();
    shell->repairPoint.reset();
    shell->stockPoint.reset();
    co_await reloadWorkspaceData(shell);
    if (shell->selectedSection == AppSection::analytics) co_await await(hooks.loadAnalyticsSection);
    notice(*shell, kAllPointsNotice);
}

// True when the switch may go on.
QCoro::Task<bool> rebindIfNeeded(AppShellState* shell, RentalPoint point) {
    const std::string externalId = trimText(point.external_id.value_or(std::string()));
    const bool needed = shell->backend == BackendKind::next && !userHasAllPointsAccess(shell->pointScope()) &&
                        !externalId.empty() && externalId != shell->session.devicePointId;
    if (!needed) co_return true;
    // The rebind sets and clears the busy flag: beside a running guarded
    // action it would clear that action's flag and let a second one run.
    if (shell->busy) {
        notice(*shell, kSwitchWhileBusyText);
        co_return false;
    }
    if (shell->apiStatus != ApiConnectionStatus::online) {
        notice(*shell, kSwitchNeedsServerText);
        co_return false;
    }
    const PointSwitchHooks& hooks = shell->pointSwitch;
    const LoginRecord* login = shell->loginRecord() ? &*shell->loginRecord() : nullptr;
    if (!isAdministratorLogin(login) && hooks.currentShiftActive && hooks.currentShiftActive()) {
        notice(*shell, kCloseShiftBeforeSwitchText);
        co_return false;
    }
    shell->applyChange([shell]() { shell->busy = true; });
    bool moved = false;
    std::exception_ptr failure;
    try {
        if (!hooks.rebindDevicePoint) throw StateError(kPointSwitchFailedText);
        moved = co_await hooks.rebindDevicePoint(externalId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        shell->appendDebugLog("next:point_rebind error=" + failureText(failure));
        shell->postStatus(kPointSwitchFailedText);
        endRebind(*shell);
        co_return false;
    }
    endRebind(*shell);
    if (!moved) {
        notice(*shell, kFinishSyncBeforeSwitchText);
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> switchToPoint(AppShellState* shell, RentalPoint requested) {
    const std::optional<RentalPoint> found = findAccessiblePointMatching(shell->pointScope(), requested);
    if (!found) {
        notice(*shell, kNoAccessToPointText);
        co_return;
    }
    const RentalPoint point = *found;
    const bool mayGoOn = co_await rebindIfNeeded(shell, point);
    if (!mayGoOn) co_return;
    // Only a new point makes what was loaded for the old one stale (and the
    // screen a new one): a refused switch or the same point again keeps both.
    // Nothing of the new point is loaded before this.
    if (trimText(point.external_id.value_or(std::string())) != shell->selectedPointKey()) ++shell->pointGeneration;

    const PointSwitchHooks& hooks = shell->pointSwitch;
    if (hooks.detachPipelineForPoint) hooks.detachPipelineForPoint(point);
    call(hooks.clearSearchSelection);
    if (hooks.saveSelectedPoint) co_await hooks.saveSelectedPoint(point);
    storePointKey(*shell, trimText(point.external_id.value_or(std::string())));
    shell->selectedPoint = point;

    if (shell->backend == BackendKind::legacy) {
        if (hooks.loadLegacyPointWorkspace) co_await hooks.loadLegacyPointWorkspace(point.name);
    } else {
        co_await reloadWorkspaceData(shell);
    }
    shell->selectedInventoryItem.reset();
    shell->selectedRental.reset();
    shell->selectedRepair.reset();
    shell->inventoryPoint = point;
    shell->repairPoint = point;
    shell->stockPoint = point;
    if (shell->selectedSection == AppSection::analytics) co_await await(hooks.loadAnalyticsSection);
    notice(*shell, kPointNoticePrefix + point.name);
}

}  // namespace

QCoro::Task<void> switchWorkspacePoint(AppShellState* shell, std::optional<RentalPoint> point) {
    // Another point gives the section a new screen: what is typed in it is
    // not dropped without the leave question.
    const bool mayLeave = co_await shell->leaveGuards.confirmLeaveGuards();
    if (!mayLeave) co_return;
    if (!point) {
        co_await switchToAllPoints(shell);
    } else {
        co_await switchToPoint(shell, std::move(*point));
    }
}

}  // namespace nurv
