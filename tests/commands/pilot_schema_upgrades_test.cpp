/*
 * Writes pilot database files in the schema of an older version, opens them so that the upgrade
 * steps run, and reads the outcome with the sqlite3 program rather than through the connection
 * that did the upgrade. A file is changed by SQL before its first open, because that open is what
 * upgrades it. An empty string from openFailure stands for an open that succeeded. The paging test
 * works differently: it calls the close check directly on a new in-memory database.
 */
#include "commands/database/pilot_schema_upgrades.h"

#include "commands/database/client_pilot_database.h"
#include "commands/database/pilot_caused_problem.h"
#include "core/crypto/digests.h"
#include "core/errors/errors_pilot.h"
#include "pilot_database_fixture.h"
#include "support/async_test.h"
#include "support/sqlite3_cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::pilotTestUuid;

class PilotSchemaUpgradesTest : public testing::PilotDatabaseTest {
protected:
    // The name keeps files of one version apart within a test: version 9 gives v9.db by default
    // and v9reordered.db with the name "reordered". The schema goes first, since the seed rows
    // need its tables.
    std::filesystem::path historicFile(int version, bool quotedStaging = false, const std::string& name = "") {
        const std::filesystem::path file = tempPath("v" + std::to_string(version) + name + ".db");
        testing::writeHistoricPilotFile(file, version, quotedStaging);
        testing::seedHistoricPilotFile(file, version);
        return file;
    }
    // The version is stored twice, as the file's user_version and as a row of nurv_v3_meta. The
    // result lists them in that order, so a step that moved just one of them shows up as a
    // mismatch.
    std::vector<std::string> versionOf(const std::filesystem::path& file) {
        return testing::sqlite3Lines(file, "PRAGMA user_version; SELECT value FROM nurv_v3_meta");
    }
};

TEST_F(PilotSchemaUpgradesTest, EveryOlderVersionReachesThirteenWithItsDataKept) {
    for (int version = 1; version <= 12; ++version) {
        SCOPED_TRACE(version);
        const std::filesystem::path file = historicFile(version, version == 6);
        EXPECT_EQ(openFailure(file), "");
        EXPECT_EQ(versionOf(file), (std::vector<std::string>{"13", "13"}));
        // The three commands keep their sequence, order and status, the allocator stands at 6, one
        // past the highest order 5, and both staged rows survive. integrity_check prints ok, while
        // foreign_key_check prints a row per violation and nothing when there is none, so the list
        // must end at ok.
        EXPECT_EQ(testing::sqlite3Lines(file,
                                        "SELECT local_sequence || ':' || delivery_order || ':' || status FROM "
                                        "nurv_v3_commands ORDER BY local_sequence; SELECT next_order FROM "
                                        "nurv_v3_delivery_sequence_state; SELECT COUNT(*) FROM nurv_v3_change_staging; "
                                        "PRAGMA integrity_check; PRAGMA foreign_key_check"),
                  (std::vector<std::string>{"1:1:pending", "2:2:applied", "5:5:attention", "6", "2", "ok"}));
        if (version <= 2) {
            // The backfill wrote the allocator at the upgrade's time.
            EXPECT_EQ(testing::sqlite3Lines(file, "SELECT updated_at FROM nurv_v3_delivery_sequence_state"),
                      std::vector<std::string>{"2026-01-01T00:00:00.000Z"});
        }
        // The command in attention stays frozen after its backfill.
        testing::sqlite3Lines(file, "UPDATE nurv_v3_commands SET attempt_count = 1 WHERE status = 'attention'");
        EXPECT_EQ(testing::sqlite3Lines(file, "SELECT attempt_count FROM nurv_v3_commands WHERE status = 'attention'"),
                  std::vector<std::string>{"0"});
        // The longest path is also compared as a whole schema with a stored dump, so a change to
        // the final schema needs that fixture updated too. The file and its dump are written
        // before the comparison, so both can be looked at when it fails.
        if (version == 1) {
            const std::filesystem::path kept = testing::pilotFilesDirectory() / "upgraded_from_v1.db";
            std::filesystem::copy_file(file, kept, std::filesystem::copy_options::overwrite_existing);
            const std::string dump = testing::pilotSchemaDump(file);
            std::ofstream(testing::pilotFilesDirectory() / "upgraded_from_v1.dump") << dump;
            EXPECT_EQ(dump, testing::readPilotFixtureText("fixtures/pilot_schema/upgraded_from_v1.dump"));
        }
    }
}

TEST_F(PilotSchemaUpgradesTest, AMarkerThatDisagreesWithTheVersionFailsItsFirstStepAndChangesNothing) {
    struct Case {
        int version;
        std::string marker;
        std::string failure;
    };
    // The marker is wrong in both directions: 4 in a version 5 file is behind, 2 in a version 1
    // file is ahead. The texts are compared whole, so the different wording of the 6 to 7 step is
    // fixed here too.
    for (const Case& c : {Case{5, "4", "NURV v3 pilot schema marker 5 is missing during v5 -> v6 upgrade."},
                          Case{6, "5", "Schema marker6 missing during6->7"},
                          Case{1, "2", "NURV v3 pilot schema marker 1 is missing during v1 -> v2 upgrade."}}) {
        SCOPED_TRACE(c.version);
        const std::filesystem::path file = historicFile(c.version);
        testing::sqlite3Lines(file, "UPDATE nurv_v3_meta SET value = '" + c.marker + "'");
        const std::vector<std::string> before = testing::sqlite3Lines(file, ".dump");
        EXPECT_EQ(openFailure(file), c.failure);
        EXPECT_EQ(testing::sqlite3Lines(file, ".dump"), before);
    }
}

TEST_F(PilotSchemaUpgradesTest, AVersionNineFileWithARentalCloseOrAnUndecodableCommandIsRefused) {
    const std::filesystem::path withClose = historicFile(9);
    const std::string envelope = testing::pilotTestEnvelope(pilotTestUuid(7), 7, "rental.close.v3");
    // The seeded allocator stands at 6 and the new command takes order 7, so next_order has to
    // become 8. It moves by one per update, hence the two statements, 6 to 7 and 7 to 8.
    testing::sqlite3Lines(withClose,
                          "INSERT INTO nurv_v3_commands (operation_id, organization_id, device_id, "
                          "offline_actor_grant_id, envelope_json, envelope_sha256, local_sequence, delivery_order, "
                          "status, created_at, updated_at) VALUES ('" +
                              pilotTestUuid(7) + "', '" + testing::kPilotOrg + "', '" + testing::kPilotDevice + "', '" +
                              testing::kPilotGrant + "', '" + envelope + "', '" + sha256HexOfText(envelope) +
                              "', 7, 7, 'pending', 'x', 'x'); UPDATE nurv_v3_delivery_sequence_state SET next_order "
                              "= 7, updated_at = 'x'; UPDATE nurv_v3_delivery_sequence_state SET next_order = 8, "
                              "updated_at = 'x';");
    try {
        openFile(withClose);
        // Reached only when the open did not throw. It records the failure without leaving the
        // test, so the checks below still run.
        ADD_FAILURE();
    } catch (const NurvV3PilotDatabaseException& problem) {
        EXPECT_EQ(problem.code(), "rental_close_overlay_migration_requires_empty_history");
    }
    // Every later open fails the same way; the file stays at version 9.
    EXPECT_NE(openFailure(withClose).find("rental_close_overlay_migration_requires_empty_history"), std::string::npos);
    EXPECT_EQ(versionOf(withClose), (std::vector<std::string>{"9", "9"}));

    // An envelope whose keys are out of canonical order.
    const std::filesystem::path reordered = historicFile(9, false, "reordered");
    const std::string text = R"({"operation_id":")" + pilotTestUuid(7) + R"(","client_sequence":7})";
    // The text has only two of an envelope's keys, so check constraints are switched off for this
    // sqlite3 session to let the row in. The digest does match the text, which leaves the decoding
    // as the reason for the refusal.
    testing::sqlite3Lines(reordered,
                          "PRAGMA ignore_check_constraints = ON; INSERT INTO nurv_v3_commands "
                          "(operation_id, organization_id, device_id, offline_actor_grant_id, "
                          "envelope_json, envelope_sha256, local_sequence, delivery_order, status, "
                          "created_at, updated_at) VALUES ('" +
                              pilotTestUuid(7) + "', '" + testing::kPilotOrg + "', '" + testing::kPilotDevice + "', '" +
                              testing::kPilotGrant + "', '" + text + "', '" + sha256HexOfText(text) +
                              "', 7, 7, 'pending', 'x', 'x');");
    try {
        openFile(reordered);
        ADD_FAILURE();
    } catch (const PilotCausedProblem& problem) {
        EXPECT_EQ(problem.code(), "rental_close_overlay_migration_command_invalid");
        EXPECT_EQ(problem.message(),
                  "The predecessor schema contains an undecodable command; it may be an unprotected rental.close.v3 "
                  "operation.");
        EXPECT_TRUE(problem.cause());
    }
}

TEST_F(PilotSchemaUpgradesTest, TheCloseCheckReadsCommandsInPagesOfAHundred) {
    // A page shorter than 100 ends the reading. With 250 commands the third page has 50 and is the
    // last; with exactly 100 the first page is full, so a second read is needed and finds 0; an
    // empty table still takes one read.
    for (const auto& [count, pages] :
         std::vector<std::pair<int, std::vector<std::size_t>>>{{250, {100, 100, 50}}, {100, {100, 0}}, {0, {0}}}) {
        SCOPED_TRACE(count);
        std::shared_ptr<SqliteDatabase> db = openFile(":memory:");
        db->transaction([&] {
            testing::insertPilotGrant(*db);
            for (int n = 1; n <= count; ++n) testing::insertPilotCommand(*db, pilotTestUuid(n), n);
        });
        std::vector<std::size_t> seen;
        requireNoUnprotectedRentalCloseCommands(*db, [&](std::size_t rows) { seen.push_back(rows); });
        EXPECT_EQ(seen, pages);
    }
}

TEST_F(PilotSchemaUpgradesTest, AFailedLaterStepLeavesTheFileAtItsStoredVersion) {
    // A table in the way of step 11 -> 12 fails the upgrade of a version-8 file.
    const std::filesystem::path file = historicFile(8);
    testing::sqlite3Lines(file, "CREATE TABLE nurv_v3_cash_payout_permit_cache (x)");
    EXPECT_NE(openFailure(file), "");
    // The steps before the blocked one come first in the upgrade. A version still at 8 and none of
    // the tables below show that a failure undoes the upgrade as a whole, not just its last step.
    EXPECT_EQ(versionOf(file), (std::vector<std::string>{"8", "8"}));
    EXPECT_EQ(testing::sqlite3Lines(file,
                                    "SELECT name FROM sqlite_master WHERE name IN "
                                    "('nurv_v3_rental_bike_reservations', 'nurv_v3_rental_close_return_overlays', "
                                    "'nurv_v3_cash_payout_intents')"),
              std::vector<std::string>{});
}

TEST_F(PilotSchemaUpgradesTest, TheStagingRebuildRefusesLargeGroupsAndAnUnknownBound) {
    const std::string wide = [] {
        std::string statement = testing::historicPilotStagingStatement();
        // The replaced text is 16 characters long, which is the count given to replace. The bound
        // is the only difference from the historic statement.
        statement.replace(statement.find("BETWEEN 1 AND 64"), 16, "BETWEEN 1 AND 1024");
        return statement;
    }();
    struct Case {
        const char* name;
        std::string tamper;
        std::string failure;
    };
    // A change_count of 100 passes the wide bound of 1024 but not the bound of 64.
    const std::string largeRow =
        "INSERT INTO nurv_v3_change_staging VALUES ('o', 'd', 9, 'op', 'legacy_correction', NULL, NULL, NULL, 1, 100, "
        "0, 'client', 'e', 'upsert', 1, '{}', 0, 'x', 'x', '" +
        std::string(64, 'a') + "', 'x');";
    // Dropping a table in SQLite drops its triggers too, so the case that has to reach version 13
    // creates both again.
    for (const Case& c :
         {Case{"1024 form with a large group", "DROP TABLE nurv_v3_change_staging; " + wide + "; " + largeRow,
               "Legacy schema contains unsupported large groups"},
          Case{"another bound",
               "DROP TABLE nurv_v3_change_staging; CREATE TABLE nurv_v3_change_staging (change_count INTEGER "
               "CHECK(change_count BETWEEN 1 AND 99));",
               "Unexpected change staging count constraint"},
          Case{"1024 form rebuilds nothing",
               "DROP TABLE nurv_v3_change_staging; " + wide +
                   "; CREATE TRIGGER nurv_v3_change_staging_no_update BEFORE UPDATE ON nurv_v3_change_staging BEGIN "
                   "SELECT RAISE(ABORT, 'x'); END; CREATE TRIGGER nurv_v3_change_staging_no_delete BEFORE DELETE ON "
                   "nurv_v3_change_staging BEGIN SELECT RAISE(ABORT, 'x'); END;",
               ""}}) {
        SCOPED_TRACE(c.name);
        // The three failure texts differ in length, so each case gets its own file.
        const std::filesystem::path file = tempPath(std::string("staging") + std::to_string(c.failure.size()) + ".db");
        testing::writeHistoricPilotFile(file, 6);
        testing::sqlite3Lines(file, c.tamper);
        EXPECT_EQ(openFailure(file), c.failure);
        EXPECT_EQ(versionOf(file)[0], c.failure.empty() ? "13" : "6");
    }
}

}  // namespace
}  // namespace nurv
