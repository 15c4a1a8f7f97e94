#pragma once
// The server's deletion of a rental or a repair: the preview and execute
// bodies, the reading of the preview answer with its checks, the texts the
// confirmation dialog shows and when it may confirm, the record's title.

#include "core/base/json.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct DeletionLifecycleSummary {
    std::string classification;
    std::string status;
};

struct DeletionDepositSummary {
    std::string status;  // trimmed, lower-cased
    Money amount;
    std::optional<std::string> receiveMethod;
    std::optional<std::string> settlementMethod;
    std::int64_t immutableEventCount = 0;
    std::int64_t adminCorrectionCount = 0;
};

struct DeletionDrawerImpact {
    Money beforeAmount;
    Money deltaAmount;
    Money afterAmount;
    Money shortfallAmount;
    std::vector<std::string> affectedShiftIds;
    Money cashIncomeRemoved;
    Money cashExpenseRemoved;
};

struct OperationalDeletionPreview {
    std::string previewToken;
    std::string kind;
    std::string recordId;
    std::int64_t revision = 0;
    std::vector<std::string> blockers;
    std::vector<std::string> warnings;
    std::int64_t cashOperationsCount = 0;
    Money cashIncomeAmount;
    std::int64_t paymentRowsCount = 0;
    std::int64_t financialReversalsCount = 0;
    std::vector<std::string> financialRootIds;
    Money payrollAmount;
    std::int64_t payrollAccrualReversalsCount = 0;
    Money bonusReversalAmount;
    Money clientBalanceRestoreAmount;
    std::vector<Json> stockRestoreLines;
    std::optional<DeletionLifecycleSummary> lifecycle;
    std::optional<DeletionDepositSummary> deposit;
    std::optional<DeletionDrawerImpact> drawer;
};

inline constexpr const char* kOperationalDeletionWord = "УДАЛИТЬ";

// Raises FormatError "Сервер вернул повреждённое подтверждение удаления"
// without a token or record id, with a revision below 1, another kind than
// rental or repair, or a count that is there but below zero or no number;
// every other field reads leniently.
OperationalDeletionPreview readOperationalDeletionPreview(const Json& answer);

Json operationalDeletionPreviewBody(const std::string& kind, const std::string& recordId,
                                    std::int64_t expectedRevision);
// Keys in order: kind, record_id, expected_revision, operation_id,
// preview_token, reason, confirmation ("УДАЛИТЬ").
Json operationalDeletionExecuteBody(const std::string& kind, const std::string& recordId, std::int64_t expectedRevision,
                                    const std::string& operationId, const std::string& previewToken,
                                    const std::string& reason);

std::string describeStockRestoreLine(const Json& line);
std::string depositStatusLabel(const std::string& status);
// The record's status word in the lifecycle block as staff read it ("active"
// gives "Действует"); "-" for an empty word, "Другой статус" for a word
// without a label of its own.
std::string lifecycleStatusLabel(const std::string& status);

// The trimmed reason has 3 to 1000 characters, the trimmed word is exactly
// "УДАЛИТЬ" and the preview has no blockers.
bool canConfirmOperationalDeletion(const OperationalDeletionPreview& preview, const std::string& reason,
                                   const std::string& word);
// "Кратко укажите причину" for a non-empty reason under 3 characters
// trimmed; none otherwise.
std::optional<std::string> deletionReasonError(const std::string& reason);

// The client's name and the item's (or bike's) name, each when not blank,
// and `numberPrefix` + the number in place of a blank item name, joined by
// " · ".
std::string operationalDeletionTitle(const std::string& clientName, const std::string& itemName,
                                     const std::string& numberPrefix, std::int64_t number);

// Whether the preview answers the record asked for.
bool previewMatchesRecord(const OperationalDeletionPreview& preview, const std::string& kind,
                          const std::string& recordId, std::int64_t expectedRevision);
// "Удаление заблокировано сервером:" and the blockers, one per line.
std::string operationalDeletionBlockedText(const std::vector<std::string>& blockers);

}  // namespace nurv
