#pragma once
// Binds the runtime's repair editor road: one editor per runtime, made at
// its first use (the services exist only once the runtime has been
// initialised), whose dialogs open over the given view. The workshop
// sections share that editor for their row actions.

#include "cache/records/repair_record.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace nurv {

class AppShellRuntime;
class ShellRepairEditor;

// The runtime's one repair editor, made when it is first asked for.
class RepairEditorRoadHolder {
public:
    explicit RepairEditorRoadHolder(AppShellRuntime& runtime);
    ~RepairEditorRoadHolder();
    ShellRepairEditor& road();
    AppShellRuntime& runtime() { return runtime_; }

private:
    AppShellRuntime& runtime_;
    std::unique_ptr<ShellRepairEditor> road_;
};

// The holder of the runtime: the same one for every caller while any of
// them keeps it.
std::shared_ptr<RepairEditorRoadHolder> repairEditorHolderOf(AppShellRuntime& runtime);

// Binds the runtime's repair editor road and its work desk road.
void installRepairEditor(AppShellRuntime& runtime, QWidget* view);

// A repair of the work desk: nothing without the view right of «Ремонт»,
// the editor with its edit right, else the read-only card.
void openRepairFromDesk(AppShellRuntime& runtime, RepairEditorRoadHolder& holder, QPointer<QWidget> context,
                        const RepairRecord& repair);

}  // namespace nurv
