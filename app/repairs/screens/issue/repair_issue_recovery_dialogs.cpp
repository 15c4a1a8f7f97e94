#include "repairs/screens/issue/repair_issue_recovery_dialogs.h"

#include "ui/dialogs/saved_operation_dialogs.h"

#include <cstdio>

namespace nurv {

std::string repairIntentSavedMinute(const RepairIssueIntentRecord& intent) {
    if (!intent.savedAt) return {};
    const CalendarFields f = intent.savedAt->fields();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d", f.year, f.month, f.day, f.hour, f.minute);
    return text;
}

QCoro::Task<RepairIssueRecoveryAnswer> showRepairIssueRecoveryDialog(QPointer<QWidget> parent,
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
        SavedOperationEntry entry{intent.summary, {}};
        const std::string saved = repairIntentSavedMinute(intent);
        if (!saved.empty()) entry.lines.push_back(saved);
        entry.lines.push_back("Операция " + intent.operationId);
        entry.lines.push_back("Ремонт " + intent.repairId);
        entries.push_back(std::move(entry));
    }
    const SavedOperationAnswer answer =
        co_await showSavedOperationRecoveryDialog(parent, std::move(texts), std::move(entries));
    if (answer == SavedOperationAnswer::history) co_return RepairIssueRecoveryAnswer::history;
    if (answer == SavedOperationAnswer::acknowledge) co_return RepairIssueRecoveryAnswer::acknowledge;
    co_return RepairIssueRecoveryAnswer::dismissed;
}

QCoro::Task<void> showRepairIssueHistoryDialog(QPointer<QWidget> parent, std::vector<RepairIssueIntentRecord> intents) {
    SavedOperationHistoryTexts texts;
    texts.key = "repair-issue-history";
    texts.entryKey = "repair-issue-intent";
    texts.title = "История сохранённой выдачи ремонта";
    std::vector<SavedOperationEntry> entries;
    for (const RepairIssueIntentRecord& intent : intents) {
        SavedOperationEntry entry{intent.summary, {}};
        const std::string saved = repairIntentSavedMinute(intent);
        if (!saved.empty()) entry.lines.push_back("Сохранено: " + saved);
        entry.lines.push_back("Операция: " + intent.operationId);
        entry.lines.push_back("Ремонт: " + intent.repairId);
        entry.lines.push_back("Ревизия: " + std::to_string(intent.expectedRevision));
        if (!intent.fingerprint.empty()) entry.lines.push_back("Контрольная сумма: " + intent.fingerprint);
        entries.push_back(std::move(entry));
    }
    co_await showSavedOperationHistoryDialog(parent, std::move(texts), std::move(entries));
}

}  // namespace nurv
