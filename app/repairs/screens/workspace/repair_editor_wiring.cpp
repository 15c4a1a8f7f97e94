/*
 * Connects the runtime's callbacks to one lazily made repair editor. installRepairEditor fetches
 * the shared holder and stores three callbacks on the runtime: opening the editor, checking
 * unfinished issues after sign-in, and opening a repair from the work desk. Each callback captures
 * the holder, which keeps the editor alive, and a QPointer to the view, which turns null when the
 * view is destroyed. The dialog context is set again before each use, because other users of the
 * same holder may have changed it.
 */
#include "repairs/screens/workspace/repair_editor_wiring.h"

#include "repairs/screens/actions/repair_issue_actions.h"
#include "repairs/screens/card/repair_card.h"
#include "repairs/screens/workspace/shell_repair_editor.h"
#include "session/access/section_permissions.h"
#include "shell/state/app_shell_runtime.h"

#include <QPointer>

#include <map>

namespace nurv {

RepairEditorRoadHolder::RepairEditorRoadHolder(AppShellRuntime& runtime) : runtime_(runtime) {}

// Defined here, where ShellRepairEditor is a complete type; the unique_ptr could not delete the
// type that the header merely declares.
RepairEditorRoadHolder::~RepairEditorRoadHolder() = default;

ShellRepairEditor& RepairEditorRoadHolder::road() {
    if (!road_) road_ = std::make_unique<ShellRepairEditor>(runtime_);
    return *road_;
}

std::shared_ptr<RepairEditorRoadHolder> repairEditorHolderOf(AppShellRuntime& runtime) {
    // Weak entries: the holder goes with the last binding that keeps it, so
    // a later runtime at the same address gets a new one.
    static std::map<AppShellRuntime*, std::weak_ptr<RepairEditorRoadHolder>> holders;
    // A reference into the map, so the assignment below updates the stored entry. A runtime seen
    // for the first time gets an empty weak_ptr, whose lock() gives null just as an expired one
    // does.
    std::weak_ptr<RepairEditorRoadHolder>& entry = holders[&runtime];
    std::shared_ptr<RepairEditorRoadHolder> holder = entry.lock();
    if (!holder || &holder->runtime() != &runtime) {
        holder = std::make_shared<RepairEditorRoadHolder>(runtime);
        entry = holder;
    }
    return holder;
}

namespace {

// The sign-in check of repair issues stored but not acknowledged, with the
// editor's recovery dialog over the shell's view.
QCoro::Task<void> checkRepairIssuesAfterSignIn(std::shared_ptr<RepairEditorRoadHolder> holder, AppShellRuntime* owner,
                                               QPointer<QWidget> context) {
    if (!owner->services.syncTransport.isSet()) co_return;
    ShellRepairEditor& road = holder->road();
    road.setDialogContext(context.data());
    co_await ensureNoUnacknowledgedRepairIssue(&road);
}

}  // namespace

void installRepairEditor(AppShellRuntime& runtime, QWidget* view) {
    std::shared_ptr<RepairEditorRoadHolder> holder = repairEditorHolderOf(runtime);
    AppShellRuntime* owner = &runtime;
    QPointer<QWidget> context(view);
    runtime.repairEditorRoad = [holder, owner, context](std::optional<RepairRecord> repair) {
        // Tested at each call, not when the callback is installed, since the services may be set
        // later. False tells the caller that nothing was opened.
        if (!owner->services.syncTransport.isSet() || !owner->services.listReader.isSet()) return false;
        ShellRepairEditor& road = holder->road();
        road.setDialogContext(context.data());
        road.start(std::move(repair));
        return true;
    };
    runtime.session.unfinishedRepairIssues = [holder, owner, context]() {
        return checkRepairIssuesAfterSignIn(holder, owner, context);
    };
    runtime.repairDeskRoad = [holder, owner, context](const RepairRecord& repair) {
        if (!owner->services.syncTransport.isSet() || !owner->services.listReader.isSet()) return false;
        openRepairFromDesk(*owner, *holder, context, repair);
        return true;
    };
}

void openRepairFromDesk(AppShellRuntime& runtime, RepairEditorRoadHolder& holder, QPointer<QWidget> context,
                        const RepairRecord& repair) {
    const std::optional<LoginRecord>& login = runtime.state.loginRecord();
    const LoginRecord* user = login ? &*login : nullptr;
    if (!canViewSection(user, "repair")) return;
    if (canEditInSection(user, "repair")) {
        ShellRepairEditor& road = holder.road();
        road.setDialogContext(context.data());
        road.start(repair);
        return;
    }
    // A view that is already gone gives a null window here instead of a call through a dead
    // pointer.
    QPointer<QWidget> window(context.isNull() ? nullptr : context->window());
    static_cast<void>(readOnlyRepairCard(window, repair));
}

}  // namespace nurv
