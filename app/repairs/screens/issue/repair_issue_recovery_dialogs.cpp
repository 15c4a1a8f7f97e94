/*
 * Turns stored repair issue intents into entries for the shared saved-operation dialogs. Both
 * dialogs start from the same two lines per intent; the history adds technical details, and the
 * recovery passes the operator's answer back to its caller.
 */
#include "repairs/screens/issue/repair_issue_recovery_dialogs.h"

#include "cache/store/operation_labels.h"
#include "core/text/flexible_date.h"
#include "ui/dialogs/saved_operation_dialogs.h"

namespace nurv {

// An empty string stands for an unknown moment, and repairIntentLines relies on it to leave that
// part out.
std::string repairIntentSavedMinute(const RepairIssueIntentRecord& intent) {
    return intent.savedAt ? formatLocalDateTimeMinutes(*intent.savedAt) : std::string();
}

// The result has exactly two lines, operation and repair. Without a saved moment the first ends
// after the operation's label, and an empty title becomes "Ремонт", so neither line is blank.
std::vector<std::string> repairIntentLines(const RepairIssueIntentRecord& intent) {
    std::string operation = "Операция: " + operationKindLabel("repair_issue").value_or("выдача ремонта");
    const std::string saved = repairIntentSavedMinute(intent);
    if (!saved.empty()) operation += ", сохранена " + saved;
    return {operation, intent.repairTitle.empty() ? std::string("Ремонт") : intent.repairTitle};
}

// The answer is that of the shared dialog, unchanged. Entries keep the order of the intents.
QCoro::Task<SavedOperationAnswer> showRepairIssueRecoveryDialog(QPointer<QWidget> parent,
                                                                std::vector<RepairIssueIntentRecord> intents) {
    SavedOperationRecoveryTexts texts;
    texts.key = "repair-issue-recovery";
    texts.entryKey = "repair-issue-intent";
    texts.title = "Выдача ремонта уже сохранена";
    texts.text =
        "Не выдавайте ремонт повторно. Локальная операция уже сохранена, но "
        "приложение не успело зафиксировать, что оператор увидел результат.";
    texts.entryIcon = "⚒";
    std::vector<SavedOperationEntry> entries;
    for (const RepairIssueIntentRecord& intent : intents) {
        entries.push_back(SavedOperationEntry{intent.summary, repairIntentLines(intent)});
    }
    co_return co_await showSavedOperationRecoveryDialog(parent, std::move(texts), std::move(entries));
}

// Uses the same entry key as the recovery dialog but its own dialog key. It returns no answer, as
// there is nothing to choose.
QCoro::Task<void> showRepairIssueHistoryDialog(QPointer<QWidget> parent, std::vector<RepairIssueIntentRecord> intents) {
    SavedOperationHistoryTexts texts;
    texts.key = "repair-issue-history";
    texts.entryKey = "repair-issue-intent";
    texts.title = "История сохранённой выдачи ремонта";
    std::vector<SavedOperationEntry> entries;
    for (const RepairIssueIntentRecord& intent : intents) {
        SavedOperationEntry entry{intent.summary, repairIntentLines(intent)};
        // The revision is shown for each intent, the checksum only when one was stored, so an
        // entry has three or four lines.
        entry.lines.push_back("Ревизия: " + std::to_string(intent.expectedRevision));
        if (!intent.fingerprint.empty()) entry.lines.push_back("Контрольная сумма: " + intent.fingerprint);
        entries.push_back(std::move(entry));
    }
    co_await showSavedOperationHistoryDialog(parent, std::move(texts), std::move(entries));
}

}  // namespace nurv
