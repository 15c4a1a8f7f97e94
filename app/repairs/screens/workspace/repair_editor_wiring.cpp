#include "repairs/screens/workspace/repair_editor_wiring.h"

#include "repairs/screens/workspace/shell_repair_editor.h"
#include "shell/state/app_shell_runtime.h"

#include <QPointer>

#include <memory>

namespace nurv {

namespace {

class RepairEditorRoadHolder {
public:
    explicit RepairEditorRoadHolder(AppShellRuntime& runtime) : runtime_(runtime) {}
    ShellRepairEditor& road() {
        if (!road_) road_ = std::make_unique<ShellRepairEditor>(runtime_);
        return *road_;
    }

private:
    AppShellRuntime& runtime_;
    std::unique_ptr<ShellRepairEditor> road_;
};

}  // namespace

void installRepairEditor(AppShellRuntime& runtime, QWidget* view) {
    auto holder = std::make_shared<RepairEditorRoadHolder>(runtime);
    AppShellRuntime* owner = &runtime;
    QPointer<QWidget> context(view);
    runtime.repairEditorRoad = [holder, owner, context](std::optional<RepairRecord> repair) {
        if (!owner->services.syncTransport.isSet() || !owner->services.listReader.isSet()) return false;
        ShellRepairEditor& road = holder->road();
        road.setDialogContext(context.data());
        road.start(std::move(repair));
        return true;
    };
}

}  // namespace nurv
