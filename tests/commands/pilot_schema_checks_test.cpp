/*
 * Tests the checks that run when a pilot database is opened, by damaging valid files and comparing
 * the exact failure text. A file is filled through the normal open and closed, the sqlite3 program
 * alters it or a copy, and a second open must refuse it with the message of the first check that
 * fails. Settings that live on the connection cannot be stored in a file, so they are tested on an
 * open in-memory database. The last tests cover the text comparison on which the schema checks
 * rest.
 */
#include "commands/database/pilot_schema_checks.h"

#include "commands/database/client_pilot_database.h"
#include "commands/database/pilot_caused_problem.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "pilot_database_fixture.h"
#include "support/async_test.h"
#include "support/sqlite3_cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::kPilotDevice;
using testing::kPilotOrg;

// An empty failure means that the altered copy must still open. Otherwise the text has to equal
// the whole message, not just a part of it.
struct PilotCheckCase {
    const char* name;
    std::string tamper;  // run by the sqlite3 program on a copy
    std::string failure;
};

// Rewrites the stored statement of a table or trigger without recreating it, which SQLite permits
// while writable_schema is on. The pieces are placed inside SQL string literals, so they must not
// contain single quotes. replace() leaves the text alone when `from` does not occur, so `from` has
// to match the stored spelling exactly, line breaks included. The closing semicolon lets several
// calls be joined into one script.
std::string checksWritableSchema(const std::string& table, const std::string& from, const std::string& to) {
    return "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, '" + from + "', '" + to +
           "') WHERE name = '" + table + "';";
}

// Gives the older staging table with another group limit. 16 is the length of the text being
// replaced, and a bound of "64" yields the older statement unchanged.
std::string checksStagingStatementWith(const std::string& bound) {
    std::string statement = testing::historicPilotStagingStatement();
    statement.replace(statement.find("BETWEEN 1 AND 64"), 16, "BETWEEN 1 AND " + bound);
    return statement;
}

// One tampered copy per check, in the order the open runs them: each copy
// passes every earlier check and fails its own.
std::vector<PilotCheckCase> pilotCheckCases() {
    // Serves as both organization and device of an allocator row for which the base file has no
    // commands.
    const std::string allocatorUuid = "77777777-7777-4777-8777-777777777777";
    // Some cases need more than one change to get as far as their own check. Dropping the staging
    // table takes its triggers along, so they are created again. The lagging allocator needs its
    // update trigger removed for a moment, because next_order would go from 3 to 2, and the
    // trigger must be back before the guard check looks for it. Spacing is judged differently by
    // check: an added blank in CHECK( fails for the payout intents, while doubled blanks pass for
    // the observation outbox.
    return {
        {"1 profile consent", "DROP TRIGGER nurv_v3_profile_documents_no_update;",
         "Profile consent schema guard missing or altered: nurv_v3_profile_documents_no_update"},
        {"2 bike reservations",
         checksWritableSchema("nurv_v3_rental_bike_reservations", "CHECK(length(envelope_sha256)=64)", ""),
         "Rental reservation schema differs from required shape"},
        {"3 overlay table",
         checksWritableSchema("nurv_v3_rental_close_return_overlays", "BETWEEN 1 AND 2147483647",
                              "BETWEEN 1 AND 2147483646"),
         "Rental close return overlay schema is invalid"},
        {"3 overlay guards", "DROP TRIGGER nurv_v3_rental_close_return_overlay_no_update;",
         "Rental close return overlay guards are missing"},
        {"4 payout intents",
         "CREATE TRIGGER extra_intent BEFORE UPDATE ON nurv_v3_cash_payout_intents BEGIN SELECT 1; END;",
         "NurvV3CashPayoutIntentException(cash_payout_schema_invalid)"},
        {"4 payout intents spacing",
         checksWritableSchema("nurv_v3_cash_payout_intents", "CHECK(json_valid(permit_json))",
                              "CHECK (json_valid(permit_json))"),
         "NurvV3CashPayoutIntentException(cash_payout_schema_invalid)"},
        {"5 permit cache", "DROP TRIGGER nurv_v3_cash_payout_cache_no_replace;",
         "NurvV3CashPayoutCacheException(cash_payout_cache_schema_invalid)"},
        {"6 observation outbox white space passes",
         checksWritableSchema("nurv_v3_cash_observation_outbox", "receipt_json IS NULL OR",
                              "receipt_json IS NULL  OR  "),
         ""},
        {"6 observation outbox equals",
         checksWritableSchema("nurv_v3_cash_observation_no_delete", "cannot be deleted", "may not be deleted"),
         "cash_observation_outbox_schema_invalid"},
        {"9 marker", "UPDATE nurv_v3_meta SET value = '12' WHERE key = 'schema_version';",
         "NURV v3 pilot database schema marker is missing."},
        {"10 staging bound",
         "DROP TABLE nurv_v3_change_staging; " + checksStagingStatementWith("64") +
             "; CREATE TRIGGER nurv_v3_change_staging_no_update BEFORE UPDATE ON nurv_v3_change_staging BEGIN SELECT "
             "RAISE(ABORT, 'x'); END; CREATE TRIGGER nurv_v3_change_staging_no_delete BEFORE DELETE ON "
             "nurv_v3_change_staging BEGIN SELECT RAISE(ABORT, 'x'); END;",
         "NURV v3 large-group staging constraint is missing."},
        {"11 staging guards", "DROP TRIGGER nurv_v3_change_staging_no_delete;",
         "NURV v3 staging append-only guards are missing."},
        {"12 scopes", "ALTER TABLE nurv_v3_directory_scopes ADD COLUMN extra TEXT;",
         "NURV v3 tenant directory scope schema is invalid."},
        {"13 cache", "ALTER TABLE nurv_v3_directory_cache ADD COLUMN extra TEXT;",
         "NURV v3 tenant directory cache schema is invalid."},
        {"14 cache index",
         "DROP INDEX idx_nurv_v3_directory_cache_visible; CREATE INDEX idx_nurv_v3_directory_cache_visible ON "
         "nurv_v3_directory_cache(organization_id, device_id, entity_id, tombstone);",
         "NURV v3 tenant directory cache index is invalid."},
        {"15 cache key",
         checksWritableSchema("nurv_v3_directory_cache", "ON UPDATE RESTRICT ON DELETE CASCADE", "ON DELETE CASCADE"),
         "NURV v3 tenant directory cache scope FK is invalid."},
        {"16 publications", "ALTER TABLE nurv_v3_directory_publications ADD COLUMN extra TEXT;",
         "NURV v3 tenant directory publication schema is invalid."},
        {"17 publication key",
         checksWritableSchema("nurv_v3_directory_publications", "ON UPDATE RESTRICT ON DELETE CASCADE",
                              "ON DELETE CASCADE"),
         "NURV v3 tenant directory publication scope FK is invalid."},
        {"18 scope trigger names the login generation",
         checksWritableSchema("nurv_v3_directory_publication_invalidate_scope", "point_id,\nsnapshot_id",
                              "point_id,\nlocal_login_generation, snapshot_id"),
         "NURV v3 tenant directory publication guards are invalid."},
        {"19 login generation alone rose", "UPDATE nurv_v3_directory_scopes SET local_login_generation = 2;",
         "NURV v3 tenant directory publication state is invalid."},
        {"19 published_at without milliseconds",
         "UPDATE nurv_v3_directory_publications SET published_at = '2026-01-01T00:00:00Z';",
         "NURV v3 tenant directory publication state is invalid."},
        {"20 baselines", "ALTER TABLE nurv_v3_client_mutation_baselines ADD COLUMN extra TEXT;",
         "NURV v3 client mutation baseline schema is invalid."},
        {"21 baseline keys",
         checksWritableSchema("nurv_v3_client_mutation_baselines",
                              "REFERENCES nurv_v3_directory_publications(organization_id, device_id)",
                              "REFERENCES nurv_v3_directory_scopes(organization_id, device_id)"),
         "NURV v3 client mutation baseline foreign keys are invalid."},
        {"22 baseline guards", "DROP TRIGGER nurv_v3_client_mutation_baseline_invalidate_cursor;",
         "NURV v3 client mutation baseline guards are invalid."},
        {"23 baseline document",
         "UPDATE nurv_v3_client_mutation_baselines SET club_card_revision = club_card_revision + 1;",
         "NurvV3PilotDatabaseException(client_mutation_baseline_corrupt): Durable client mutation baseline failed "
         "validation."},
        {"24 delivery order default",
         checksWritableSchema("nurv_v3_commands", "delivery_order INTEGER NOT NULL CHECK",
                              "delivery_order INTEGER NOT NULL DEFAULT 1 CHECK"),
         "NURV v3 pilot delivery-order command column is invalid."},
        {"25 allocator", "ALTER TABLE nurv_v3_delivery_sequence_state ADD COLUMN extra TEXT;",
         "NURV v3 pilot delivery-order allocator schema is invalid."},
        {"26 delivery order uniqueness",
         "DROP INDEX idx_nurv_v3_commands_delivery_order; CREATE INDEX idx_nurv_v3_commands_delivery_order ON "
         "nurv_v3_commands(organization_id, device_id, delivery_order);",
         "NURV v3 pilot scoped delivery-order uniqueness is missing."},
        {"27 delivery order index",
         "DROP INDEX idx_nurv_v3_commands_delivery_order; CREATE UNIQUE INDEX idx_nurv_v3_commands_delivery_order ON "
         "nurv_v3_commands(device_id, organization_id, delivery_order);",
         "NURV v3 pilot scoped delivery-order index is invalid."},
        {"28 claim index",
         "DROP INDEX idx_nurv_v3_commands_claim; CREATE INDEX idx_nurv_v3_commands_claim ON "
         "nurv_v3_commands(organization_id, device_id, status);",
         "NURV v3 pilot claim-order index is invalid."},
        {"29 delivery order guards", "DROP TRIGGER nurv_v3_commands_delivery_order_update_valid;",
         "NURV v3 pilot delivery-order guards are missing."},
        {"30 allocator guards", "DROP TRIGGER nurv_v3_delivery_sequence_state_no_delete;",
         "NURV v3 pilot delivery allocator guards are missing."},
        {"31 allocator without commands",
         "INSERT INTO nurv_v3_delivery_sequence_state VALUES ('" + allocatorUuid + "', '" + allocatorUuid +
             "', 1, 'now');",
         "NURV v3 pilot delivery-order allocator data is inconsistent."},
        {"31 allocator lagging",
         "DROP TRIGGER nurv_v3_delivery_sequence_state_update_valid; UPDATE nurv_v3_delivery_sequence_state SET "
         "next_order = 2; CREATE TRIGGER nurv_v3_delivery_sequence_state_update_valid BEFORE UPDATE ON "
         "nurv_v3_delivery_sequence_state WHEN typeof(NEW.next_order) <> 'integer' OR NEW.next_order <> "
         "OLD.next_order + 1 BEGIN SELECT RAISE(ABORT, 'x'); END;",
         "NURV v3 pilot delivery-order allocator data is inconsistent."},
        {"re-indented statements and IF NOT EXISTS pass",
         checksWritableSchema("nurv_v3_cash_payout_intent_no_delete", "\nBEGIN", "\n      BEGIN") +
             checksWritableSchema("nurv_v3_profile_documents", "CREATE TABLE nurv_v3_profile_documents",
                                  "CREATE TABLE IF NOT EXISTS nurv_v3_profile_documents") +
             checksWritableSchema("nurv_v3_rental_bike_reservations", "CREATE TABLE", "create table"),
         ""},
    };
}

// Adds the common starting file to the database fixture. The rows matter as much as the schema:
// several cases change a scope, publication, baseline or allocator row and would find nothing to
// damage in an empty file.
class PilotSchemaChecksTest : public testing::PilotDatabaseTest {
protected:
    // A file with commands 1 and 2 and a valid baseline, all closed.
    std::filesystem::path baseFile() {
        const std::filesystem::path file = tempPath("base.db");
        std::shared_ptr<SqliteDatabase> db = openFile(file);
        // The commands go in as 1 and 2, which leaves the allocator at 3. The case that sets
        // next_order to 2 relies on that.
        db->transaction([&] {
            testing::insertPilotGrant(*db);
            testing::insertPilotCommand(*db, testing::pilotTestUuid(1), 1);
            testing::insertPilotCommand(*db, testing::pilotTestUuid(2), 2);
            testing::insertPilotBaseline(*db);
        });
        // The connection is released as the function returns, so callers can copy or alter the
        // file by its path.
        return file;
    }
};

// Works on a fresh copy for each case, so that no damage carries over and a failure can come from
// that case's change alone.
TEST_F(PilotSchemaChecksTest, EachCheckFailsOnItsOwnTamperedCopyInOrder) {
    const std::filesystem::path base = baseFile();
    // The untouched file has to open first. Otherwise a fault in the base rows would look like the
    // result of the damage.
    EXPECT_EQ(openFailure(base), "");
    int index = 0;
    for (const PilotCheckCase& c : pilotCheckCases()) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path copy = tempPath("case" + std::to_string(index++) + ".db");
        std::filesystem::copy_file(base, copy);
        // The change is made by the separate sqlite3 program, without the pilot's connection setup
        // or its checks taking part.
        testing::sqlite3Lines(copy, c.tamper);
        EXPECT_EQ(openFailure(copy), c.failure);
        // The refusal repeats at the next open: nothing was repaired.
        if (!c.failure.empty()) {
            EXPECT_EQ(openFailure(copy), c.failure);
        }
    }
}

TEST_F(PilotSchemaChecksTest, TheFirstFailingCheckWinsAndABaselineFailureKeepsItsCause) {
    const std::filesystem::path base = baseFile();
    // Tampered at check 31 and at check 12: check 12 is reported.
    testing::sqlite3Lines(base,
                          "INSERT INTO nurv_v3_delivery_sequence_state VALUES "
                          "('77777777-7777-4777-8777-777777777777', '77777777-7777-4777-8777-777777777777', 1, 'x'); "
                          "ALTER TABLE nurv_v3_directory_scopes ADD COLUMN extra TEXT;");
    // The allocator row was inserted before the column was added, yet the scope message is
    // expected: the order of the checks decides, not the order of the damage.
    EXPECT_EQ(openFailure(base), "NURV v3 tenant directory scope schema is invalid.");

    const std::filesystem::path other = tempPath("other.db");
    {
        // The inner scope closes the connection before the file is changed from outside. No
        // commands are needed here, since a baseline does not depend on them.
        std::shared_ptr<SqliteDatabase> db = openFile(other);
        db->transaction([&] { testing::insertPilotBaseline(*db); });
    }
    // The column now says 1 while the stored document still says 0 for the club card revision.
    testing::sqlite3Lines(other, "UPDATE nurv_v3_client_mutation_baselines SET club_card_revision = 1;");
    try {
        openFile(other);
        // Reached only if the open succeeded. Without it, a missing exception would let the test
        // pass.
        ADD_FAILURE();
    } catch (const PilotCausedProblem& problem) {
        EXPECT_EQ(problem.code(), "client_mutation_baseline_corrupt");
        try {
            // An exception_ptr can be examined only by throwing it again. A cause of a type other
            // than FormatError leaves both handlers and fails the test.
            std::rethrow_exception(problem.cause());
        } catch (const FormatError& cause) {
            EXPECT_STREQ(cause.what(), "Mutation baseline payload mismatch.");
        }
    }
}

// The counterpart of the corrupt baseline above: here the baseline agrees with itself but not with
// the directory row, and the open reports a code and message of its own for that.
TEST_F(PilotSchemaChecksTest, ADirectoryDisagreementOfABaselinePassesOnAsItIs) {
    const std::filesystem::path file = tempPath("directory.db");
    {
        std::shared_ptr<SqliteDatabase> db = openFile(file);
        db->transaction([&] { testing::insertPilotBaseline(*db); });
    }
    // The record's revision moves while the withdrawing trigger is away;
    // the trigger comes back as it was.
    testing::sqlite3Lines(file,
                          "DROP TRIGGER nurv_v3_directory_publication_invalidate_update; "
                          "UPDATE nurv_v3_directory_cache SET revision = 4; "
                          "CREATE TRIGGER nurv_v3_directory_publication_invalidate_update\n"
                          "AFTER UPDATE ON nurv_v3_directory_cache\n"
                          "BEGIN\n  DELETE FROM nurv_v3_directory_publications\n"
                          "  WHERE (organization_id = OLD.organization_id AND device_id = OLD.device_id)\n"
                          "     OR (organization_id = NEW.organization_id AND device_id = NEW.device_id);\nEND;");
    try {
        openFile(file);
        ADD_FAILURE();
    } catch (const NurvV3PilotDatabaseException& problem) {
        EXPECT_EQ(problem.code(), "client_mutation_baseline_directory_mismatch");
        EXPECT_EQ(problem.message(), "Server baseline differs from the exact client directory record.");
    }
}

TEST_F(PilotSchemaChecksTest, ConnectionSettingsAndTheVersionAreCheckedOnTheConnection) {
    // The in-memory database lives as long as this connection, which openFile hands over after its
    // holder is gone.
    std::shared_ptr<SqliteDatabase> db = openFile(":memory:");
    EXPECT_NO_THROW(verifyPilotSchemaOnOpen(*db));
    db->setUserVersion(12);
    // The inner handler compares the message and throws again, so that EXPECT_THROW still sees the
    // exception and can confirm its type.
    EXPECT_THROW(
        {
            try {
                verifyPilotSchemaOnOpen(*db);
            } catch (const StateError& error) {
                EXPECT_STREQ(error.what(), "Unexpected NURV v3 pilot database version 12.");
                throw;
            }
        },
        StateError);
    db->setUserVersion(13);
    db->executeScript("PRAGMA recursive_triggers = OFF");
    EXPECT_THROW(
        {
            try {
                verifyPilotSchemaOnOpen(*db);
            } catch (const StateError& error) {
                EXPECT_STREQ(error.what(), "NURV v3 pilot requires recursive SQLite trigger enforcement.");
                throw;
            }
        },
        StateError);
}

// Shows three forms of differing strictness. The first trims the ends and turns each run of white
// space into one blank, keeping case. The squeezed form removes white space altogether and lowers
// the case. The profile form collapses runs too and also drops IF NOT EXISTS.
TEST(PilotSchemaTextFormsTest, CollapsedSqueezedAndProfileForms) {
    EXPECT_EQ(normalizeSchemaText("  CREATE\n\tTABLE  x (\n  a )  "), "CREATE TABLE x ( a )");
    EXPECT_EQ(squeezePilotSql(" CREATE Table X(\n a ) "), "createtablex(a)");
    EXPECT_EQ(profileFormPilotSql("CREATE TABLE IF NOT EXISTS t (\n a)"), "CREATE TABLE t ( a)");
    // Collapsing shortens white space but does not add or remove it between tokens, so CHECK( and
    // CHECK ( stay different.
    EXPECT_NE(normalizeSchemaText("CHECK(a=1)"), normalizeSchemaText("CHECK (a = 1)"));
}

// Looks up the stored statement by the object's name and compares collapsed texts. A carriage
// return or tab counts as white space, whereas a blank where the expected text has none, as in
// RAISE (ABORT, is a difference.
TEST(PilotSchemaTextFormsTest, AStoredStatementDiffersOnlyInItsWords) {
    const PilotSchemaObject expected{
        "t_no_delete", "CREATE TRIGGER t_no_delete BEFORE DELETE ON t\nBEGIN\n  SELECT RAISE(ABORT, 'x');\nEND"};
    struct Row {
        const char* name;
        // Maps object names to their stored statements. In the "missing" row the right text is
        // present under another name, which must still count as a difference.
        std::map<std::string, std::string> stored;
        bool differs;
    };
    const std::vector<Row> rows = {
        {"same", {{"t_no_delete", expected.sql}}, false},
        {"line breaks and indentation",
         {{"t_no_delete",
           "CREATE TRIGGER t_no_delete BEFORE DELETE ON t BEGIN\r\n\t\tSELECT RAISE(ABORT, 'x'); "
           "\n      END  "}},
         false},
        {"message changed",
         {{"t_no_delete",
           "CREATE TRIGGER t_no_delete BEFORE DELETE ON t BEGIN SELECT RAISE(ABORT, "
           "'y'); END"}},
         true},
        {"blank inside a word",
         {{"t_no_delete",
           "CREATE TRIGGER t_no_delete BEFORE DELETE ON t BEGIN SELECT RAISE "
           "(ABORT, 'x'); END"}},
         true},
        {"missing", {{"t_other", expected.sql}}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(schemaTextDiffers(row.stored, expected), row.differs);
    }
}

}  // namespace
}  // namespace nurv
