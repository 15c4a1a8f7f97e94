#pragma once
// Issue intents: one app_meta row per stored repair issue that the operator
// has not yet seen confirmed. The issue transaction writes it; a new issue
// of the repair is refused while one exists; it is deleted once the success
// notice has been shown or the operator confirms the recovery dialog.

#include "core/base/instant.h"
#include "core/sqlite/sqlite_database.h"
#include "rentals/operations/store/business_operation_store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kRepairIssueIntentPrefix = "repair_issue_intent:";

struct RepairIssueIntentRecord {
    std::string operationId;
    std::string repairId;
    std::int64_t expectedRevision = 0;
    std::string summary;
    std::string fingerprint;
    std::optional<Instant> savedAt;  // local time
    std::string repairTitle;         // as a person reads it (`repairShownTitle` of the cached repair)
};

std::string repairIssueIntentKey(const std::string& operationId);

// The intents of one repair (trimmed, lower-cased; empty lists them all),
// each titled by its cached repair ("Ремонт" when the cache no longer holds it),
// oldest first, ties by operation id. Keys that only match the LIKE pattern
// (other letter case, another character for "_") are skipped; a value that
// is not a JSON object reads as an empty one.
std::vector<RepairIssueIntentRecord> listRepairIssueIntents(SqliteDatabase& db, const std::string& repairId);
std::vector<RepairIssueIntentRecord> listRepairIssueIntents(BusinessOperationStore& store, const std::string& repairId);

// Deletes the intent of the operation in one transaction; StateError
// "Repair issue acknowledgement receipt was not found." when there is none.
void acknowledgeRepairIssueIntent(BusinessOperationStore& store, const std::string& operationId);

}  // namespace nurv
