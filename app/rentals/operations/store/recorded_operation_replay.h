#pragma once
// The replay test of an offline-first operation whose events never merge:
// the stored operation under the same id, cut to the keys of the new
// request, must have the same canonical text.

#include "core/base/json.h"

#include <string>

namespace nurv {

class SqliteDatabase;

// The stored values of the requested payload's keys that the stored payload
// has: the row's payload_json as an object or as text decoding to one, else
// the row's own columns.
Json cutStoredPayloadToKeys(const Json& storedRow, const Json& requestedPayload);

// True when a live `business_operations` row of the id holds this request
// (nothing is to be written); StockOperationIdConflict when it holds
// another; false when there is none.
bool isRecordedOperationReplay(SqliteDatabase& tx, const std::string& operationId, const Json& payload);

}  // namespace nurv
