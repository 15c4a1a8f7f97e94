#pragma once
// The checks every open of the pilot database runs on the committed file:
// the stored schema against the statements of this build, and the
// invariants of the directory publications, client baselines and the
// delivery order allocator. They run in a fixed order, only read, and the
// first failure ends the open with its own error; nothing is repaired.

#include "commands/database/pilot_schema_statements.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <map>
#include <string>
#include <string_view>

namespace nurv {

void verifyPilotSchemaOnOpen(SqliteDatabase& db);

// The payout intent table and its triggers as this build creates them;
// else NurvV3CashPayoutIntentException "cash_payout_schema_invalid".
void checkCashPayoutIntentSchema(SqliteDatabase& db);
// The cash observation outbox and its triggers; else the FormatError
// "cash_observation_outbox_schema_invalid".
void verifyCashObservationOutboxSchema(SqliteDatabase& db);

// The signature of one PRAGMA row, values in their text form, type and
// action names upper-cased, a missing value as "<null>":
// table_info as name:TYPE:notnull:pk;
std::string columnSignature(const Json& row);
// foreign_key_list as id:seq:table:from:to:ON_UPDATE:ON_DELETE:MATCH;
std::string foreignKeySignature(const Json& row);
// index_xinfo as seqno:cid:name:desc:coll:key;
std::string indexColumnSignature(const Json& row);
// foreign_key_list as table:from:to.
std::string foreignKeyTargetSignature(const Json& row);

// The three forms in which stored statement texts are compared: runs of
// white space as one blank and trimmed; all white space removed and lower
// case; every "IF NOT EXISTS " removed, then collapsed.
std::string normalizeSchemaText(std::string_view sql);
std::string squeezePilotSql(std::string_view sql);
std::string profileFormPilotSql(std::string_view sql);

// True when the statement stored under `expected`'s name is missing or,
// both normalised, differs from the expected statement.
bool schemaTextDiffers(const std::map<std::string, std::string>& stored, const PilotSchemaObject& expected);

}  // namespace nurv
