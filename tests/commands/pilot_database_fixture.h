#pragma once
// Pilot database files for the tests: holders over a temporary folder with
// the fake clock and the in-memory protector, rows that satisfy the
// schema's guards, files at every older schema version written from the
// statements those versions had, and the schema dump the golden files hold.

#include "commands/database/client_pilot_database.h"
#include "core/base/json.h"
#include "core/platform/memory_data_protector.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nurv::testing {

inline constexpr const char* kPilotOrg = "11111111-1111-4111-8111-111111111111";
inline constexpr const char* kPilotDevice = "22222222-2222-4222-8222-222222222222";
inline constexpr const char* kPilotGrant = "33333333-3333-4333-8333-333333333333";
inline constexpr const char* kPilotUser = "44444444-4444-4444-8444-444444444444";
inline constexpr const char* kPilotPoint = "55555555-5555-4555-8555-555555555555";
inline constexpr const char* kPilotClient = "66666666-6666-4666-8666-666666666666";

// "00000000-0000-4000-8000-<n in 12 digits>".
std::string pilotTestUuid(int n);

// The envelope text of a command of `contract` with the given sequence.
std::string pilotTestEnvelope(const std::string& operationId, std::int64_t sequence,
                              const std::string& contract = "client.profile.v1");

// A client directory record of kPilotOrg that the record reader accepts.
Json pilotTestDirectoryRecord(const std::string& clientId, std::int64_t revision);

// Rows that pass the guards of a current file. insertPilotCommand also
// keeps the delivery allocator in step (delivery order = sequence).
void insertPilotGrant(SqliteDatabase& db, const std::string& grantId = kPilotGrant,
                      const std::string& protectedSecret = "dpapi:v1:AAAA");
void insertPilotCommand(SqliteDatabase& db, const std::string& operationId, std::int64_t sequence,
                        const std::string& status = "pending", const std::string& contract = "client.profile.v1");
// A scope, a directory record, the cursors, a publication and a baseline
// that agree with each other (all at cursor 7).
void insertPilotBaseline(SqliteDatabase& db);

// The schema dump of a file: "SELECT type,name,tbl_name,sql FROM
// sqlite_master ORDER BY type,name" through the sqlite3 program.
std::string pilotSchemaDump(const std::filesystem::path& file);
// build/.../pilot_files (beside screenshots/), created on demand.
std::filesystem::path pilotFilesDirectory();
// The text of a file beside the test executable.
std::string readPilotFixtureText(const std::string& relativePath);

// The staging table as versions 1 to 6 declared it (groups up to 64),
// optionally with its name in double quotes.
std::string historicPilotStagingStatement(bool quotedName = false);

// Writes a file at schema `version` (1 to 12) as a build of that version
// left it: marker, user_version and every object of that version.
void writeHistoricPilotFile(const std::filesystem::path& file, int version, bool quotedStaging = false);
// Seeds commands (sequences 1, 2 and 5, the last in 'attention') under one
// grant, and two staged rows, into a historic file of `version`.
void seedHistoricPilotFile(const std::filesystem::path& file, int version);

class PilotDatabaseTest : public TempDirTest {
protected:
    void SetUp() override;

    ClientPilotDatabaseOptions optionsFor(const std::filesystem::path& path);
    std::unique_ptr<ClientPilotDatabase> holderFor(const std::filesystem::path& path);
    // Opens (creating when missing) the file and forgets the holder.
    std::shared_ptr<SqliteDatabase> openFile(const std::filesystem::path& path);
    // The message of the open's failure, or "" when it opened.
    std::string openFailure(const std::filesystem::path& path);

    FakeClock clock;
    std::shared_ptr<MemoryDataProtector> memoryProtector;
    std::shared_ptr<DpapiProtector> protector;
};

}  // namespace nurv::testing
