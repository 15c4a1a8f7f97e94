#include "repairs/operations/editor/repair_save_completion.h"

#include "core/base/text.h"
#include "core/errors/person_error_text.h"

#include <exception>

namespace nurv {

namespace {

std::string repairSavedNotice(bool newRepair) {
    return newRepair ? "Ремонт создан локально и поставлен в очередь"
                     : "Ремонт сохранен локально и поставлен в очередь";
}

}  // namespace

std::optional<std::string> repairSaveAuditLine(bool financialCorrectionMode,
                                               const std::optional<std::string>& auditText,
                                               const std::optional<std::string>& reopenedReason,
                                               const RepairRecord* repair) {
    if (financialCorrectionMode) return std::nullopt;
    if (auditText && !isBlank(*auditText)) return *auditText;
    if (!reopenedReason || isBlank(*reopenedReason) || repair == nullptr) return std::nullopt;
    std::string reference = trimText(repair->local_repair_id.value_or(std::string()));
    if (reference.empty()) reference = std::to_string(repair->id);
    return "Административное изменение ремонта " + reference + ": " + *reopenedReason;
}

void appendRepairAuditLogLine(RepairSaveCompletionShell* shell, const std::string& text) {
    const std::string line = trimText(text);
    if (line.empty()) return;
    try {
        shell->writeDebugLogLine(line);
    } catch (...) {
        // The audit line never stops a save.
    }
}

QCoro::Task<void> finishRepairSave(RepairSaveCompletionShell* shell, std::string repairId, bool newRepair) {
    shell->markRepairSaved();
    shell->resetRepairEditor();
    shell->selectRepairSection();
    std::string notice = repairSavedNotice(newRepair);
    std::string failure;
    bool reloaded = true;
    try {
        co_await shell->reloadWorkspaceData();
    } catch (const std::exception& error) {
        reloaded = false;
        failure = personErrorText(error);
    } catch (...) {
        reloaded = false;
    }
    if (!reloaded) {
        shell->appendDebugLog("repair:post_commit_refresh repair=" + repairId + " error=" + failure);
        notice += ". Ремонт не потерян; часть данных экрана не обновилась. Нажмите «Синх».";
    }
    shell->postStatus(notice);
}

QCoro::Task<void> finishLegacyRepairSave(RepairSaveCompletionShell* shell, bool newRepair) {
    shell->resetRepairEditor();
    shell->selectRepairSection();
    co_await shell->reloadWorkspaceData();
    shell->postStatus(repairSavedNotice(newRepair));
    shell->markRepairSaved();
}

}  // namespace nurv
