#pragma once
// A stored rental close as the close intake of an earlier build left it on
// the device, for the recovery scan tests: the close of the close proofs
// under a grant of its own user and point (secret sealed by the holder's
// protector), its exact pending rental shadow, its four return overlay
// documents, its runtime mutation audit, and a non-close command before it.
// Corruptions go through the sqlite3 program, past the schema's guards
// where a case needs that.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "pilot_seed_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace nurv::testing {

inline constexpr const char* kRecoveryGrant = "7a1e2b3c-4d5e-4f60-8a7b-9c0d1e2f3a4b";
inline constexpr const char* kRecoveryOtherCommand = "8b2f3c4d-5e6f-4a71-9b8c-0d1e2f3a4b5c";

// What the stored close looks like.
struct RecoveryCloseSeed {
    Json command;  // the close envelope
    std::string status = "pending";
    std::string nextDeliveryAction = "submit";
    bool withShadow = true;
    bool withOverlays = true;
    bool withAudit = true;
};

// The grant of the close's organization, device, user and point, allowing
// rental.close.v3 and its three modes.
void seedRecoveryGrant(SqliteDatabase& db, const DpapiProtector& protector);

// The non-close command, the close row and what hangs on it; returns the
// close's envelope_sha256.
std::string seedRecoveryClose(PilotSeed& seed, SqliteDatabase& db, const RecoveryCloseSeed& close);

// The pending shadow's canonical projection text of a close envelope.
std::string recoveryShadowText(const Json& command);

// Runs `sql` through the sqlite3 program; the triggers on `bypassTables`
// are dropped for it and put back in the same transaction. Returns what
// sqlite3 wrote to its error output.
std::string corruptWithSqlite3(const std::filesystem::path& file, const std::string& sql,
                               const std::vector<std::string>& bypassTables = {});

}  // namespace nurv::testing
