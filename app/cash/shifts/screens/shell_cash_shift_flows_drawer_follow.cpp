// The server's drawer where money is counted or taken: read as the cash
// section or a money dialog opens while online, and followed while the cash
// section is shown, so that another desk's change reaches the till shown
// within seconds, not with the next periodic sync.

#include "cash/shifts/screens/shell_cash_shift_flows.h"

#include "cache/lists/cash_drawer_snapshot_store.h"
#include "cash/shifts/checks/cash_command_request.h"
#include "cash/shifts/screens/cash_shift_wiring.h"
#include "core/base/text.h"
#include "core/text/redaction.h"
#include "shell/state/app_shell_runtime.h"

#include <QWidget>

#include <chrono>
#include <exception>
#include <tuple>
#include <utility>

namespace nurv {

namespace {

constexpr std::chrono::seconds kCashDrawerReadBudget{5};

// The stored drawer's version and hash: what a reading changes when the
// server's drawer moved.
std::tuple<std::optional<std::int64_t>, std::optional<std::string>> storedDrawerMark(EntityCacheStore& cache,
                                                                                     const std::string& pointId) {
    const std::optional<CashDrawerSnapshot> stored =
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) { return readCashDrawerSnapshotCache(db, pointId); });
    if (!stored) return {};
    return {stored->drawer_version, stored->drawer_hash};
}

}  // namespace

bool ShellCashShiftFlows::drawerReadable() {
    AppShellState& shell = services_.runtime.state;
    return services_.runtime.services.entityCache.isSet() && shell.backend == BackendKind::next &&
           shell.loginRecord().has_value() && shell.apiStatus == ApiConnectionStatus::online;
}

void ShellCashShiftFlows::readServerDrawerOnOpen(std::optional<RentalPoint> point) {
    if (!point) point = workspacePoint();
    if (!point || trimText(point->external_id.value_or("")).empty() || !drawerReadable()) return;
    static_cast<void>(followServerDrawer(std::move(*point)));
}

void ShellCashShiftFlows::readShownSectionDrawer() {
    // A reading newer than one period serves a screen built again too.
    const Instant now = services_.runtime.state.clock().now();
    if (lastSectionDrawerRead_ && now - *lastSectionDrawerRead_ < kCashDrawerFollowPeriod) return;
    lastSectionDrawerRead_ = now;
    readServerDrawerOnOpen(std::nullopt);
}

void ShellCashShiftFlows::followServerDrawerWhileShown(QWidget* screen) {
    // The section's screen is built again after each read of its data: the
    // newest one is followed, on the one timer. A screen built while none
    // is shown is the section opened: its drawer is read whenever the last
    // reading was.
    if (followedScreen_.isNull() || !followedScreen_->isVisible()) lastSectionDrawerRead_.reset();
    followedScreen_ = screen;
    ShellCashShiftFlows* self = this;
    if (!drawerFollow_.active()) {
        drawerFollow_.startPeriodic(services_.runtime.state.clock(), kCashDrawerFollowPeriod, [self] {
            const QPointer<QWidget> shown = self->followedScreen_;
            if (shown.isNull()) {
                self->drawerFollow_.cancel();
                return;
            }
            AppShellState& shell = self->services_.runtime.state;
            // A person's own work and the sync's run read the drawer themselves.
            if (!shown->isVisible() || shell.busy || shell.syncRunning || self->transition_ || self->commandInFlight())
                return;
            self->readShownSectionDrawer();
        });
    }
    readShownSectionDrawer();
}

QCoro::Task<void> ShellCashShiftFlows::followServerDrawer(RentalPoint point) {
    if (drawerFollowRunning_) co_return;
    drawerFollowRunning_ = true;
    const std::string pointId = trimText(point.external_id.value_or(""));
    std::exception_ptr failure;
    bool moved = false;
    try {
        EntityCacheStore& cache = services_.runtime.services.entityCache.get();
        const auto before = storedDrawerMark(cache, pointId);
        // The device's registration is the sync's; unregistered, the read
        // fails and the stored drawer serves.
        co_await services_.commandView().fetchCashDrawer(point, kCashDrawerReadBudget);
        moved = storedDrawerMark(cache, pointId) != before;
        if (moved) {
            // The rows that moved it come with the next pull: asked now, the
            // journals follow the till.
            AppShellRuntime& runtime = services_.runtime;
            static_cast<void>(co_await runtime.sync.pullChanges(shortNetworkBudget(runtime.state.clock().now()), 8));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    drawerFollowRunning_ = false;
    if (failure) {
        services_.runtime.state.appendDebugLog(
            redactSecretText("cash drawer follow skipped: point=" + pointId + " error=" + failureText(failure)));
    }
    if (moved || needsPointCashReload()) co_await reloadPointCash();
}

}  // namespace nurv
