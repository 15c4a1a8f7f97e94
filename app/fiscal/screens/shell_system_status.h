#pragma once
// The settings screen's system status panel over the shell: the snapshot
// read from the shell's runtime, and the panel's load on the landed panel
// state (busy and failure flags) with the snapshot it keeps.

#include "fiscal/companions/system_status_snapshot.h"
#include "navigation/workspace/system_status_panel_state.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace nurv {

class AppShellRuntime;

// The shell's health state, sync and update flags, session generation and
// last successful sync; the probe asks the configured backend.
std::shared_ptr<SystemStatusSources> shellSystemStatusSources(AppShellRuntime& runtime);
// `runtime` must outlive the task.
QCoro::Task<SystemStatusSnapshot> buildSystemStatusSnapshot(AppShellRuntime* runtime);

// The panel: its flags, the current snapshot (none until the first load),
// its snapshot source (the shell hands `buildSystemStatusSnapshot`),
// whether it is still shown and its repaint.
struct SystemStatusPanel {
    SystemStatusPanelState flags;
    std::optional<SystemStatusSnapshot> snapshot;
    std::function<QCoro::Task<SystemStatusSnapshot>()> snapshotSource;
    std::function<bool()> shown;
    std::function<void()> repaint;
};

// When the panel is built and on "Проверить состояние": nothing while a
// check runs; else a new snapshot, or the failure flag with the previous
// snapshot kept. Changes are made only while the panel is shown. `panel`
// must outlive the task.
QCoro::Task<void> loadSystemStatusPanel(SystemStatusPanel* panel);

}  // namespace nurv
