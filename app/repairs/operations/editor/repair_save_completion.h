#pragma once
// What the repair editor's save does once its operations are stored: the
// editor reset, the repairs section, the reload and the notice; and the
// audit line it writes to the debug log before any check.

#include "cache/records/repair_record.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv {

class RepairSaveCompletionShell {
public:
    virtual ~RepairSaveCompletionShell() = default;
    // The saved flag of the running save.
    virtual void markRepairSaved() = 0;
    virtual void resetRepairEditor() = 0;
    virtual void selectRepairSection() = 0;
    virtual QCoro::Task<void> reloadWorkspaceData() = 0;
    // The status notice with its counter raised, so it shows again even
    // when its text did not change.
    virtual void postStatus(const std::string& text) = 0;
    virtual void appendDebugLog(const std::string& line) = 0;
    // One line of the debug log file; may fail.
    virtual void writeDebugLogLine(const std::string& line) = 0;
};

// The line the save writes before any check, outside the financial
// correction mode: the price audit text, else for a reopened repair
// "Административное изменение ремонта <local id, else id>: <reason>"; none
// when there is neither.
std::optional<std::string> repairSaveAuditLine(bool financialCorrectionMode,
                                               const std::optional<std::string>& auditText,
                                               const std::optional<std::string>& reopenedReason,
                                               const RepairRecord* repair);
// Writes the trimmed text when it is not blank; every failure is ignored.
void appendRepairAuditLogLine(RepairSaveCompletionShell* shell, const std::string& text);

// After a committed save on the next backend: saved, reset, the repairs
// section, the reload (a failure is logged and told in the notice, the save
// still counts as done), then the notice.
QCoro::Task<void> finishRepairSave(RepairSaveCompletionShell* shell, std::string repairId, bool newRepair);
// After a legacy save: the same steps, but a failed reload fails the save
// (the notice is not posted and the save is not marked).
QCoro::Task<void> finishLegacyRepairSave(RepairSaveCompletionShell* shell, bool newRepair);

}  // namespace nurv
