#pragma once
// Client records from rows of the legacy clients table.

#include "cache/records/client_record.h"
#include "core/base/json.h"

namespace nurv {

// One clients row; a column of the wrong kind raises RowValueTypeError.
// has_card and is_blacklisted are true exactly for the integer 1.
ClientRecord clientRecordFromRow(const Json& row);

}  // namespace nurv
