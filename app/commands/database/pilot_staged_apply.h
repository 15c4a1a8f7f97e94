#pragma once
// What one staged change does to local state inside the application
// transaction: it is written into the entity cache under strict revision
// rules (a lower revision, or the same revision with other content, is
// refused, never overwritten) and mirrored into the tenant client directory
// above the directory snapshot. Adjudication references and consent
// evidence pass their typed contracts before anything is written.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <string>

namespace nurv {

// `row` is a nurv_v3_change_staging row; `storedAt` the formatted now.
void applyStagedChangeRow(SqliteDatabase& db, const Json& row, const std::string& storedAt);

// The directory part of applyStagedChangeRow.
void mirrorDirectoryRecordChange(SqliteDatabase& db, const Json& row, const std::string& storedAt);

}  // namespace nurv
