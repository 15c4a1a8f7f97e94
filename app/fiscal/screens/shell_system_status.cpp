/*
 * Feeds the system status panel from the shell's live state and runs the panel's load. The sources
 * object reads the runtime afresh at each call and keeps no copy, so a snapshot built over a
 * suspension can see values change between reads. The load marks the panel busy, awaits the
 * snapshot source, then stores the snapshot or the failure flag and clears the busy flag.
 */
#include "fiscal/screens/shell_system_status.h"

#include "shell/state/api_health_probe.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/server_health_requests.h"

#include <QtGlobal>

#include <algorithm>

#include <exception>
#include <utility>

namespace nurv {

namespace {

// Holds a reference, so the runtime must outlive each shared pointer to these sources.
class ShellSystemStatusSources final : public SystemStatusSources {
public:
    explicit ShellSystemStatusSources(AppShellRuntime& runtime) : runtime_(runtime) {}

    std::int64_t sessionGeneration() override { return runtime_.state.loginGeneration(); }
    bool signedIn() override { return runtime_.state.loginRecord().has_value(); }
    QCoro::Task<void> probeServerHealth() override {
        AppShellServices& services = runtime_.services;
        HealthRequest request =
            healthRequestFor(runtime_.state.backend, &services.healthApi.get(), &services.legacyApi.get());
        // The namespace is spelled out because the unqualified name would find this member
        // function first, which takes no arguments.
        return nurv::probeServerHealth(&runtime_.state, std::move(request));
    }
    ApiConnectionStatus healthState() override { return runtime_.state.apiStatus; }
    bool legacyBackend() override { return runtime_.state.backend == BackendKind::legacy; }
    MainDatabase& database() override { return runtime_.services.syncTransport.get().database(); }
    std::int64_t countPendingClientPhotos() override {
        return runtime_.services.outbox.get().countPendingClientPhotos();
    }
    bool manualSyncInProgress() override { return runtime_.sync.syncFields().manualSyncInProgress; }
    bool backgroundSyncRunning() override { return runtime_.state.syncRunning; }
    bool updateInstalling() override { return runtime_.updateBindings.updateFlags().updateInstalling; }
    bool mandatoryUpdateCheckRunning() override { return runtime_.updateBindings.updateFlags().mandatoryCheckRunning; }
    // The sign-in's pull and the later sync runs each note their success.
    std::optional<Instant> lastSuccessfulSync() override {
        const std::optional<Instant>& signIn = runtime_.state.signIn.lastSuccessfulSyncAt;
        const std::optional<Instant>& run = runtime_.sync.syncFields().lastSyncSucceededAt;
        // With one time known, that one is returned; with both, the later: sign-in at 09:00 and a
        // run at 09:40 give 09:40. With neither, the first line returns the empty run value.
        if (!signIn) return run;
        if (!run) return signIn;
        return std::max(*signIn, *run);
    }

private:
    AppShellRuntime& runtime_;
};

// A panel without a `shown` callback counts as shown.
bool panelShown(const SystemStatusPanel& panel) { return !panel.shown || panel.shown(); }

void changePanel(SystemStatusPanel& panel, const std::function<void()>& change) {
    change();
    if (panel.repaint) panel.repaint();
}

}  // namespace

std::shared_ptr<SystemStatusSources> shellSystemStatusSources(AppShellRuntime& runtime) {
    return std::make_shared<ShellSystemStatusSources>(runtime);
}

QCoro::Task<SystemStatusSnapshot> buildSystemStatusSnapshot(AppShellRuntime* runtime) {
    // Picks the overload that takes sources; the shared pointer is passed by value or bound for
    // the call, while the runtime itself is only referenced.
    return buildSystemStatusSnapshot(shellSystemStatusSources(*runtime));
}

QCoro::Task<void> loadSystemStatusPanel(SystemStatusPanel* panel) {
    // The flag is tested and set with no suspension between, so a second call on the same thread
    // returns here while the first awaits its snapshot.
    if (panel->flags.busy) co_return;
    changePanel(*panel, [panel] {
        panel->flags.busy = true;
        panel->flags.error = false;
    });
    try {
        SystemStatusSnapshot snapshot = co_await panel->snapshotSource();
        // Whether the panel is shown is asked again after the wait, since it may have gone in the
        // meantime. The change runs at once, so capturing the local snapshot by reference is
        // sound.
        if (panelShown(*panel)) changePanel(*panel, [panel, &snapshot] { panel->snapshot = std::move(snapshot); });
    } catch (const std::exception& error) {
        qWarning("status panel: snapshot not loaded: %s", error.what());
        if (panelShown(*panel)) changePanel(*panel, [panel] { panel->flags.error = true; });
    }
    if (panelShown(*panel)) changePanel(*panel, [panel] { panel->flags.busy = false; });
}

}  // namespace nurv
