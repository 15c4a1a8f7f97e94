#include "shell/state/shell_support_heartbeat.h"

#include "cache/lists/cash_drawer_snapshot_store.h"
#include "core/async/timer_slot.h"
#include "core/base/text.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "session/scope/session_scope_guards.h"
#include "session/store/auth_session_store.h"
#include "shell/state/app_shell_runtime.h"
#include "support/diagnostics/collected_diagnostics.h"
#include "support/heartbeat/support_heartbeat.h"
#include "support/remote_support_audit.h"

#include <chrono>
#include <cmath>

namespace nurv {

namespace {

constexpr auto kHeartbeatPeriod = std::chrono::seconds(30);
constexpr auto kHeartbeatFollowUp = std::chrono::seconds(2);

}  // namespace

class ShellSupportHeartbeat final : public SupportHeartbeatShell,
                                    public std::enable_shared_from_this<ShellSupportHeartbeat> {
public:
    explicit ShellSupportHeartbeat(AppShellRuntime& runtime) : runtime_(runtime) {}

    // The heartbeat once the services stand; none before.
    SupportHeartbeat* heartbeat() {
        if (heartbeat_) return heartbeat_.get();
        AppShellServices& services = runtime_.services;
        if (!services.outbox.isSet() || !services.mainApi.isSet()) return nullptr;
        MainDatabase& database = services.outbox.get().database();
        audit_ = std::make_unique<RemoteSupportAuditStore>(database, runtime_.state.clock());
        // The service set's device report service measures the reports.
        SupportDiagnosticsProbe probe = services.supportDeviceReports.isSet()
                                            ? services.supportDeviceReports.get().probe()
                                            : makeSupportDiagnosticsProbe(database);
        heartbeat_ = std::make_unique<SupportHeartbeat>(*this, services.mainApi.get(), database, std::move(probe));
        return heartbeat_.get();
    }

    bool heartbeatAllowed() override {
        const AppShellState& state = runtime_.state;
        return state.mounted() && state.backend == BackendKind::next && state.databaseReady;
    }
    bool workspaceBusy() override { return runtime_.state.busy || runtime_.state.syncRunning; }

    QCoro::Task<std::optional<DeviceSession>> loadSupportDeviceSession() override {
        return ensureBackgroundSupportDevice(&runtime_.state.session, &runtime_.services.deviceRegistrar.get());
    }

    QCoro::Task<std::optional<std::string>> storedLoginUserId() override {
        const std::optional<AuthSession> session = co_await runtime_.services.authSessions.get().loadAuthSession();
        if (!session) co_return std::nullopt;
        co_return session->user.id;
    }

    QCoro::Task<SupportReportContext> supportReportContext(DeviceSession device) override {
        SupportReportContext context;
        context.installId = co_await shellInstallationId(runtime_);
        AppShellState& state = runtime_.state;
        const std::optional<RentalPoint> point = currentScopedPoint(state.pointScope());
        std::string pointId = point && point->external_id ? trimText(*point->external_id) : std::string();
        if (pointId.empty()) pointId = trimText(device.pointId);
        context.pointId = pointId;
        context.cashPointId = pointId;
        const SyncStatusFields& fields = runtime_.sync.syncFields();
        context.lastSyncAt = fields.lastSyncSucceededAt;
        context.lastSyncError = fields.lastSyncErrorCode;
        if (!pointId.empty()) {
            try {
                std::shared_ptr<SqliteDatabase> db = runtime_.services.outbox.get().database().open();
                const std::optional<CashDrawerSnapshot> drawer = readCashDrawerSnapshotCache(*db, pointId);
                if (drawer && trimText(drawer->point_id) == pointId) context.localCashAmount = drawer->current_amount;
            } catch (const std::exception&) {
                context.localCashAmount.reset();
            }
        }
        if (point) context.cashObservedAt = state.clock().now();
        co_return context;
    }

    std::int64_t countAuditDeadLetters(const std::string& deviceId) override {
        return nurv::countAuditDeadLetters(*audit_, deviceId);
    }

    QCoro::Task<void> flushShadowObservations(DeviceSession device) override {
        AppShellServices& services = runtime_.services;
        if (!services.shadowOutbox.isSet()) co_return;
        co_await services.shadowOutbox.get().flushShadowObservations(&services.mainApi.get(), device.deviceId,
                                                                     device.deviceKey);
    }

    QCoro::Task<Json> runSupportSync(bool snapshot) override { return runtime_.triggers.runSupportSync(snapshot); }

    QCoro::Task<int> refreshCashForSupport() override {
        runtime_.state.refreshState.drawerRefreshNeeded = true;
        const int refreshed = co_await runtime_.sync.refreshCashDrawerState(0);
        runtime_.sync.markScopesDirty({"cash_operations"});
        co_return refreshed;
    }

    QCoro::Task<void> runSupportUpdateCheck() override { return runtime_.runSupportUpdateCheck(); }

    Json collectSupportDiagnostics() override {
        OutboxRepository& outbox = runtime_.services.outbox.get();
        return nurv::collectSupportDiagnostics(outbox, outbox.database(), runtime_.state.clock());
    }

    void appendDebugLog(const std::string& line) override { runtime_.state.appendDebugLog(line); }

    AppShellRuntime& runtime() { return runtime_; }
    // The 2 s follow-up; it goes with this object, which the heartbeat
    // timer's callback holds until the shell cancels its timers.
    TimerSlot& followUp() { return followUp_; }

private:
    AppShellRuntime& runtime_;
    std::unique_ptr<RemoteSupportAuditStore> audit_;
    std::unique_ptr<SupportHeartbeat> heartbeat_;
    TimerSlot followUp_;
};

namespace {

QCoro::Task<void> runSupportHeartbeatCycle(std::shared_ptr<ShellSupportHeartbeat> owner);

// The one extra cycle after a cycle that handled commands.
void scheduleHeartbeatFollowUp(const std::shared_ptr<ShellSupportHeartbeat>& owner) {
    std::weak_ptr<ShellSupportHeartbeat> weak = owner;
    owner->followUp().startOneShot(owner->runtime().state.clock(), kHeartbeatFollowUp, [weak] {
        if (std::shared_ptr<ShellSupportHeartbeat> alive = weak.lock())
            static_cast<void>(runSupportHeartbeatCycle(alive));
    });
}

QCoro::Task<void> runSupportHeartbeatCycle(std::shared_ptr<ShellSupportHeartbeat> owner) {
    SupportHeartbeat* heartbeat = owner->heartbeat();
    if (heartbeat == nullptr) co_return;
    const bool handled = co_await heartbeat->runSupportHeartbeat();
    if (handled && owner->heartbeatAllowed()) scheduleHeartbeatFollowUp(owner);
}

// Every 30 s: one heartbeat cycle, not awaited.
void heartbeatTimerTick(const std::shared_ptr<ShellSupportHeartbeat>& owner) {
    static_cast<void>(runSupportHeartbeatCycle(owner));
}

}  // namespace

QCoro::Task<std::string> shellInstallationId(AppShellRuntime& runtime) {
    std::string id = co_await runtime.services.authSessions.get().installationIdFuture();
    co_return id;
}

std::shared_ptr<ShellSupportHeartbeat> startSupportHeartbeatTimer(AppShellRuntime& runtime) {
    auto owner = std::make_shared<ShellSupportHeartbeat>(runtime);
    std::shared_ptr<ShellSupportHeartbeat> held = owner;
    runtime.state.heartbeatTimer.startPeriodic(runtime.state.clock(), kHeartbeatPeriod,
                                               [held] { heartbeatTimerTick(held); });
    static_cast<void>(runSupportHeartbeatCycle(owner));
    return owner;
}

}  // namespace nurv
