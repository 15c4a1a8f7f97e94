#pragma once
// The intent rows a feature keeps in app_meta under a key prefix (repair
// issues, shop sales): the keys that really begin with the prefix (LIKE's
// "_" matches any character) with their values read as JSON objects.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <string>
#include <utility>
#include <vector>

namespace nurv {

// Key and value of each row; a value that is no JSON object reads as an
// empty object.
std::vector<std::pair<std::string, Json>> readAppMetaIntentRows(SqliteDatabase& db, const std::string& prefix);

}  // namespace nurv
