#include "commands/database/pilot_schema_checks.h"
#include "commands/database/pilot_schema_statements.h"
#include "core/base/errors.h"
#include "pilot_database_fixture.h"
#include "support/sqlite3_cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace nurv {
namespace {

struct GuardCase {
    std::string name;
    std::string tamper;  // run by the sqlite3 program on a copy
    // The expected message in full; empty means the altered copy must still pass.
    std::string failure;
};

// Edits the stored SQL text directly, which SQLite permits only with writable_schema on. replace()
// changes every occurrence within the object. The arguments go into SQL literals unescaped, so
// they must not contain a single quote.
std::string guardCasesRewrite(const std::string& object, const std::string& from, const std::string& to) {
    return "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, '" + from + "', '" + to +
           "') WHERE name = '" + object + "';";
}

// Every profile consent object, dropped or with its text changed, is named
// by the refusal; a change of layout alone passes.
std::vector<GuardCase> guardCasesProfile() {
    std::vector<GuardCase> cases;
    const std::string prefix = "Profile consent schema guard missing or altered: ";
    for (const PilotSchemaObject& object : profileConsentSchemaStatements()) {
        // The kind is read from the name: "_no_" anywhere means a trigger, a leading "idx_" an
        // index, and the rest are tables. A new object has to follow this naming, or it gets the
        // wrong DROP statement or rewrite.
        const bool trigger = object.name.find("_no_") != std::string::npos;
        const bool index = object.name.rfind("idx_", 0) == 0;
        if (trigger) {
            cases.push_back({object.name + " dropped", "DROP TRIGGER " + object.name + ";", prefix + object.name});
            // Only the wording of the error changes and the trigger would still block the write,
            // so this shows that the whole text is compared.
            cases.push_back({object.name + " message", guardCasesRewrite(object.name, "is immutable", "is frozen"),
                             prefix + object.name});
        } else if (index) {
            cases.push_back({object.name + " dropped", "DROP INDEX " + object.name + ";", prefix + object.name});
            // Cuts the last column from the index: "(a, expires_at)" would become "(a)".
            cases.push_back(
                {object.name + " columns", guardCasesRewrite(object.name, ", expires_at)", ")"), prefix + object.name});
        } else {
            cases.push_back({object.name + " column", guardCasesRewrite(object.name, "TEXT NOT NULL,", "TEXT,"),
                             prefix + object.name});
            // Adds a tab and spaces after each line break. The stored text differs but its tokens
            // do not, so the expected failure is empty.
            cases.push_back({object.name + " re-indented", guardCasesRewrite(object.name, "\n", "\n\t   "), ""});
        }
    }
    return cases;
}

std::vector<GuardCase> guardCasesOrderAndVersion() {
    // Each rewrite is a small change that a loose check could miss. "BETWEEN 1 AND 10240" begins
    // with "BETWEEN 1 AND 1024", so a plain substring search would accept it. In SQL != means the
    // same as <>, yet the guard is refused because its text is compared. RAISE(FAIL keeps the
    // changes a statement made before the error, where ABORT undoes them. With < in place of <=,
    // an update that leaves delivery_order unchanged would no longer be caught.
    return {
        {"user_version 12 with a current schema", "PRAGMA user_version=12;",
         "Unexpected NURV v3 pilot database version 12."},
        {"staging group bound 64",
         guardCasesRewrite("nurv_v3_change_staging", "BETWEEN 1 AND 1024", "BETWEEN 1 AND 64"),
         "NURV v3 large-group staging constraint is missing."},
        {"staging group bound 10240",
         guardCasesRewrite("nurv_v3_change_staging", "BETWEEN 1 AND 1024", "BETWEEN 1 AND 10240"),
         "NURV v3 large-group staging constraint is missing."},
        {"staging update guard without abort",
         guardCasesRewrite("nurv_v3_change_staging_no_update", "RAISE(ABORT", "RAISE(FAIL"),
         "NURV v3 staging append-only guards are missing."},
        {"allocator step other than next_order + 1",
         guardCasesRewrite("nurv_v3_delivery_sequence_state_update_valid", "OLD.next_order + 1", "OLD.next_order + 2"),
         "NURV v3 pilot delivery allocator guards are missing."},
        {"allocator insert guard without type test",
         guardCasesRewrite("nurv_v3_delivery_sequence_state_insert_valid", "typeof(NEW.next_order) <>",
                           "typeof(NEW.next_order) !="),
         "NURV v3 pilot delivery allocator guards are missing."},
        {"delivery order may stay",
         guardCasesRewrite("nurv_v3_commands_delivery_order_update_valid", "NEW.delivery_order <= OLD.delivery_order",
                           "NEW.delivery_order < OLD.delivery_order"),
         "NURV v3 pilot delivery-order guards are missing."},
        {"allocator trigger re-indented",
         guardCasesRewrite("nurv_v3_delivery_sequence_state_update_valid", "\n", "\n        "), ""},
    };
}

class PilotSchemaGuardCasesTest : public testing::PilotDatabaseTest {
protected:
    // The file holds a grant and a command, so the checks run against a database with data. The
    // connection is local, and this function's hold on it ends on return, before the file is
    // copied.
    std::filesystem::path baseFile() {
        const std::filesystem::path file = tempPath("guard-base.db");
        std::shared_ptr<SqliteDatabase> db = openFile(file);
        db->transaction([&] {
            testing::insertPilotGrant(*db);
            testing::insertPilotCommand(*db, testing::pilotTestUuid(1), 1);
        });
        return file;
    }

    // The verification alone on a connection to the file as it is, with
    // the open's connection settings but no version step.
    std::string verifyFailure(const std::filesystem::path& file) {
        std::shared_ptr<SqliteDatabase> db = SqliteDatabase::open(file);
        // Both settings belong to the connection and are not stored in the file, so they have to
        // be set on every open. With recursive_triggers on, delete triggers also fire for rows
        // that REPLACE removes.
        db->executeScript("PRAGMA foreign_keys = ON");
        db->executeScript("PRAGMA recursive_triggers = ON");
        try {
            verifyPilotSchemaOnOpen(*db);
        } catch (const std::exception& error) {
            // The message is the result, and an empty string means the schema passed, the same
            // convention as GuardCase::failure.
            return error.what();
        }
        return "";
    }

    void runCases(const std::vector<GuardCase>& cases) {
        const std::filesystem::path base = baseFile();
        // The untouched base must pass both the full open and the verification alone; otherwise a
        // refusal below could not be put down to the tampering.
        ASSERT_EQ(openFailure(base), "");
        ASSERT_EQ(verifyFailure(base), "");
        int index = 0;
        for (const GuardCase& c : cases) {
            SCOPED_TRACE(c.name);
            // The running index gives each case a file of its own; copy_file throws if the target
            // already exists.
            const std::filesystem::path copy = tempPath("guard" + std::to_string(index++) + ".db");
            std::filesystem::copy_file(base, copy);
            testing::sqlite3Lines(copy, c.tamper);
            // Taken after the tampering and before the verification, so a repair made by the
            // verification would show up as a difference.
            const std::vector<std::string> before = testing::sqlite3Lines(copy, "SELECT name, sql FROM sqlite_master");
            EXPECT_EQ(verifyFailure(copy), c.failure);
            // Nothing was repaired or recreated.
            EXPECT_EQ(testing::sqlite3Lines(copy, "SELECT name, sql FROM sqlite_master"), before);
        }
    }
};

TEST_F(PilotSchemaGuardCasesTest, EveryProfileConsentObjectIsCompared) { runCases(guardCasesProfile()); }

TEST_F(PilotSchemaGuardCasesTest, VersionStagingAndDeliveryOrderGuards) { runCases(guardCasesOrderAndVersion()); }

TEST_F(PilotSchemaGuardCasesTest, ANewFileAndItsReopenPass) {
    const std::filesystem::path file = baseFile();
    EXPECT_EQ(openFailure(file), "");
    // Read through the sqlite3 program, so the number comes from the file and not from the code
    // under test.
    EXPECT_EQ(testing::sqlite3Lines(file, "PRAGMA user_version"), std::vector<std::string>{"13"});
    EXPECT_EQ(openFailure(file), "");
}

TEST_F(PilotSchemaGuardCasesTest, ACurrentSchemaMarkedTwelveIsRefusedByTheOpenAndKept) {
    const std::filesystem::path file = baseFile();
    testing::sqlite3Lines(file, "PRAGMA user_version=12;");
    const std::vector<std::string> before = testing::sqlite3Lines(file, "SELECT name, sql FROM sqlite_master");
    // Asserts only that the open fails; the wording is left free here, while the guard cases fix
    // the message of the verification alone.
    EXPECT_NE(openFailure(file), "");
    // The version transaction rolled back: version, marker and schema stay.
    EXPECT_EQ(testing::sqlite3Lines(file, "PRAGMA user_version"), std::vector<std::string>{"12"});
    EXPECT_EQ(testing::sqlite3Lines(file, "SELECT value FROM nurv_v3_meta WHERE key = 'schema_version'"),
              std::vector<std::string>{"13"});
    EXPECT_EQ(testing::sqlite3Lines(file, "SELECT name, sql FROM sqlite_master"), before);
}

struct SignatureCase {
    const char* name;
    std::string (*builder)(const Json&);
    const char* row;
    const char* signature;
};

TEST(PilotSchemaRowSignaturesTest, EachBuilderWritesItsRowForm) {
    // The forms in short: a column gives name:type:notnull:pk with the type in upper case, so
    // "text" becomes TEXT, and its cid is left out. An empty type keeps its place, as in "x::0:0".
    // The rowid entry of an index has a null name, written as <null>. Foreign key actions are put
    // in upper case as well, and the target form keeps only table, from and to.
    const std::vector<SignatureCase> cases = {
        {"column", columnSignature, R"({"cid":0,"name":"organization_id","type":"text","notnull":1,"pk":1})",
         "organization_id:TEXT:1:1"},
        {"column without type", columnSignature, R"({"cid":3,"name":"x","type":"","notnull":0,"pk":0})", "x::0:0"},
        {"foreign key", foreignKeySignature,
         R"({"id":0,"seq":2,"table":"t","from":"a","to":"b","on_update":"restrict","on_delete":"cascade","match":"NONE"})",
         "0:2:t:a:b:RESTRICT:CASCADE:NONE"},
        {"index column", indexColumnSignature,
         R"({"seqno":1,"cid":6,"name":"tombstone","desc":0,"coll":"BINARY","key":1})", "1:6:tombstone:0:BINARY:1"},
        {"index rowid", indexColumnSignature, R"({"seqno":4,"cid":-1,"name":null,"desc":0,"coll":"BINARY","key":0})",
         "4:-1:<null>:0:BINARY:0"},
        {"foreign key target", foreignKeyTargetSignature,
         R"({"id":0,"seq":0,"table":"p","from":"device_id","to":"device_id","on_update":"NO ACTION"})",
         "p:device_id:device_id"},
    };
    for (const SignatureCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.builder(Json::parse(c.row)), c.signature);
    }
}

TEST_F(PilotSchemaGuardCasesTest, SignaturesOfALiveTableMatchItsPragmaRows) {
    std::shared_ptr<SqliteDatabase> db = openFile(tempPath("live.db"));
    std::string columns;
    for (const Json& row : db->query("PRAGMA table_info(nurv_v3_delivery_sequence_state)")) {
        // Puts the separator before every row but the first, so the result has none at either end.
        columns += (columns.empty() ? "" : "|") + columnSignature(row);
    }
    // The last number is the position in the primary key: organization_id is 1 and device_id is 2
    // in a composite key, and 0 marks a column outside it.
    EXPECT_EQ(columns, "organization_id:TEXT:1:1|device_id:TEXT:1:2|next_order:INTEGER:1:0|updated_at:TEXT:1:0");
}

}  // namespace
}  // namespace nurv
