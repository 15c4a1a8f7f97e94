#pragma once
// The plain peer of a shift close staged over a point's offline chain, with
// sqlite3, the JSON library and Qt's hashes alone: the earlier staging of the
// operation looked up, the stored drawer read, the point's undelivered events
// folded in local order (each business operation with its two deposit rows
// looked up), the chain fields written into the command and the pending row,
// its outbox event and the intent inserted.

#include "core/base/json.h"

#include <sqlite3.h>

#include <string>

namespace nurv::bench {

struct PlainShiftClose {
    std::string operationId;
    std::string pointId;
    std::string shiftId;
    std::string summary;
    std::string eventId;
    Json payload;
};

// The command with its chain fields, as staging writes it; read inside the
// caller's transaction (or none). Empty when the operation is already staged.
Json plainChainedShiftClose(sqlite3* db, const PlainShiftClose& close);
// The SHA-256 of the command's sorted-key compact text.
std::string plainPayloadSha256(const Json& payload);
// The whole staging in one transaction; false on a failed statement.
bool plainStageShiftClose(sqlite3* db, const PlainShiftClose& close, const std::string& actor);

}  // namespace nurv::bench
