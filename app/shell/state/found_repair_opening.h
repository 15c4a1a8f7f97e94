#pragma once
// The repair editor of a found repair: the repair of the workspace's list
// that the hit names (by its server id for a hit of the next engine, by its
// number for a legacy one) is opened in the runtime's repair editor.

#include "cache/records/repair_record.h"
#include "shell/state/found_record_opening.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace nurv {

class AppShellRuntime;

// A next hit matches the repair's trimmed server id; a legacy one its
// number written in decimals (42 matches 42, never 420).
bool repairMatchesReference(const RepairRecord& repair, const FoundRecord& record);
std::optional<RepairRecord> findFoundRepair(const std::vector<RepairRecord>& repairs, const FoundRecord& record);

// The repair editor of the repair; StateError "Редактор ремонта сейчас
// недоступен." when the repair screens offer none.
void openFoundRepairEditor(AppShellRuntime& runtime, const RepairRecord& repair);

// The editor of FoundRecordEditors::repair; none without the runtime's
// repair editor. A repair missing from the list fails with "Ремонт больше не
// найден в локальных данных.".
std::function<QCoro::Task<void>(FoundRecord)> foundRepairEditor(AppShellRuntime& runtime);

}  // namespace nurv
