#pragma once
// The transaction body of a repair issue.

#include "core/sqlite/sqlite_database.h"
#include "rentals/operations/store/business_operation_store.h"
#include "repairs/operations/issue/repair_issue_command.h"

namespace nurv {

// Any refusal rolls back everything the caller's transaction holds, the
// issue intent included; a stored identical issue writes nothing.
void applyRepairIssue(BusinessOperationStore& store, SqliteDatabase& tx, const RepairIssueCommand& issue);

}  // namespace nurv
