#include "shell/state/found_repair_opening.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "shell/state/app_shell_runtime.h"

#include <string>

namespace nurv {

namespace {

QCoro::Task<void> openFoundRepair(AppShellRuntime* runtime, FoundRecord record) {
    const std::optional<RepairRecord> repair = findFoundRepair(runtime->state.repairs, record);
    if (!repair) throw StateError("Ремонт больше не найден в локальных данных.");
    openFoundRepairEditor(*runtime, *repair);
    co_return;
}

}  // namespace

void openFoundRepairEditor(AppShellRuntime& runtime, const RepairRecord& repair) {
    if (!runtime.repairEditorRoad || !runtime.repairEditorRoad(repair))
        throw StateError("Редактор ремонта сейчас недоступен.");
}

bool repairMatchesReference(const RepairRecord& repair, const FoundRecord& record) {
    const std::string id = trimText(record.id);
    if (id.empty()) return false;
    if (record.source == "next") return trimText(repair.local_repair_id.value_or(std::string())) == id;
    return std::to_string(repair.id) == id;
}

std::optional<RepairRecord> findFoundRepair(const std::vector<RepairRecord>& repairs, const FoundRecord& record) {
    for (const RepairRecord& repair : repairs)
        if (repairMatchesReference(repair, record)) return repair;
    return std::nullopt;
}

std::function<QCoro::Task<void>(FoundRecord)> foundRepairEditor(AppShellRuntime& runtime) {
    if (!runtime.repairEditorRoad) return {};
    AppShellRuntime* owner = &runtime;
    return [owner](FoundRecord record) { return openFoundRepair(owner, std::move(record)); };
}

}  // namespace nurv
