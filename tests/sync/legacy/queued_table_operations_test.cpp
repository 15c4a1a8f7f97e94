/*
 * Checks how edits are folded into operations that still wait in the legacy queue. An edit of a
 * row the server knows goes into that row's pending patch, or starts a new one; an edit of a row
 * made offline goes into its pending create, found by the local reference in the payload.
 * Operations already claimed or sent are left as they are.
 */
#include "sync/legacy/queued_table_operations.h"

#include "core/base/errors.h"
#include "core/files/app_data_directory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/sqlite3_cli.h"
#include "sync_fixture.h"

namespace nurv {
namespace {

using nurv::testing::sqlite3Lines;

class QueuedTableOperationsTest : public nurv::testing::OutboxDatabaseTest {
protected:
    std::vector<std::string> rows() {
        // Read from the database file itself, in order of insertion. A merge updates a row in
        // place, so it keeps its position.
        return sqlite3Lines(mainDatabaseFilePath(appDataDirectory(database->location())),
                            "SELECT operation_type, table_name, IFNULL(row_id, '-'), payload_json, status FROM "
                            "outbox_operations ORDER BY rowid");
    }
    void insertRow(const std::string& id, const std::string& type, const std::string& table, const Json& rowId,
                   const Json& payload, const std::string& status = "Pending") {
        // Written past the queue functions, so a test can set up statuses and payloads of its own
        // choosing.
        db().execute(
            "INSERT INTO outbox_operations (id, device_id, operation_type, table_name, row_id, payload_json, status, "
            "created_at, updated_at, attempt_count) VALUES (?, 'dev', ?, ?, ?, ?, ?, '2026-01-01T10:00:00.000Z', "
            "'2026-01-01T10:00:00.000Z', 0)",
            {id, type, table, rowId, payload, status});
    }
    void patch(const Json& fields, std::int64_t rowId = 9, const std::string& table = "parts") {
        // The functions under test are called inside a transaction opened by the caller, here and
        // in mergeCreate.
        db().transaction([&] { queueTablePatch(db(), clock, "dev", fields, rowId, table); });
    }
    bool mergeCreate(const std::string& ref, const Json& fields) {
        return db().transaction([&] { return mergeIntoPendingTableCreate(db(), clock, "parts", ref, fields); });
    }
};

TEST_F(QueuedTableOperationsTest, TwoEditsOfAServerRowFoldIntoOnePatch) {
    patch(Json::object({{"quantity", 3}, {"name", "Фляга"}}));
    clock.advance(std::chrono::seconds(5));
    patch(Json::object({{"quantity", 2}, {"sku", "F-1"}}));
    // The later quantity replaces 3 where it stood and sku is added at the end; name, which the
    // second edit leaves out, survives.
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "table.patch|parts|9|{\"id\":9,\"quantity\":2,\"name\":\"Фляга\",\"sku\":\"F-1\"}|Pending"}));
}

TEST_F(QueuedTableOperationsTest, APatchOfAnotherTableOrAClaimedPatchIsNotMergedInto) {
    // Json around a raw string makes a JSON string and does not parse it, so the column receives
    // this exact text.
    insertRow("sent", "table.patch", "parts", "9", Json(R"({"id":9,"quantity":5})"), "Sending");
    patch(Json::object({{"quantity", 1}}), 9, "services");
    patch(Json::object({{"quantity", 4}}));
    // The table must match as well as the row id, and the patch in Sending keeps quantity 5 while
    // the new edit gets its own row.
    EXPECT_EQ(rows(), (std::vector<std::string>{"table.patch|parts|9|{\"id\":9,\"quantity\":5}|Sending",
                                                "table.patch|services|9|{\"id\":9,\"quantity\":1}|Pending",
                                                "table.patch|parts|9|{\"id\":9,\"quantity\":4}|Pending"}));
}

TEST_F(QueuedTableOperationsTest, MergeIntoPatchAnswersWhetherItTookTheFields) {
    // False means that nothing was pending and nothing was queued; the caller has to add the patch
    // itself.
    EXPECT_FALSE(db().transaction([&] {
        return mergeIntoPendingTablePatch(db(), clock, "parts", 9, Json::object({{"quantity", 1}}));
    }));
    insertRow("p", "table.patch", "parts", "9", Json(R"({"id":"9","name":"old"})"));
    EXPECT_TRUE(db().transaction([&] {
        return mergeIntoPendingTablePatch(db(), clock, "parts", 9, Json::object({{"quantity", 1}}));
    }));
    // The merge also rewrites the id from the text "9" to the number 9.
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"table.patch|parts|9|{\"id\":9,\"name\":\"old\",\"quantity\":1}|Pending"}));
}

TEST_F(QueuedTableOperationsTest, AnEditOfAnOfflineRowChangesItsPendingCreate) {
    insertRow("c", "table.create", "parts", Json(), Json(R"({"name":"Звонок","local_ref":"vantle_part_1_ab"})"));
    // The reference is trimmed before it is compared with local_ref.
    EXPECT_TRUE(mergeCreate(" vantle_part_1_ab ", Json::object({{"quantity", 0}, {"name", "Звонок 2"}})));
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "table.create|parts|-|{\"name\":\"Звонок 2\",\"local_ref\":\"vantle_part_1_ab\",\"quantity\":"
                          "0}|Pending"}));
}

TEST_F(QueuedTableOperationsTest, ASentCreateOrABlankReferenceMergesNothing) {
    insertRow("c", "table.create", "parts", Json(), Json(R"({"local_ref":"vantle_part_1_ab"})"), "Sent");
    // Without a check for blank references, the trimmed "   " would match this empty local_ref and
    // change a create it has nothing to do with.
    insertRow("d", "table.create", "parts", Json(), Json(R"({"local_ref":""})"));
    EXPECT_FALSE(mergeCreate("vantle_part_1_ab", Json::object({{"quantity", 0}})));
    EXPECT_FALSE(mergeCreate("   ", Json::object({{"quantity", 0}})));
    EXPECT_EQ(rows(), (std::vector<std::string>{"table.create|parts|-|{\"local_ref\":\"vantle_part_1_ab\"}|Sent",
                                                "table.create|parts|-|{\"local_ref\":\"\"}|Pending"}));
}

TEST_F(QueuedTableOperationsTest, AStoredPayloadThatIsNoObjectFailsAndWritesNothing) {
    // Valid JSON but an array, so fields cannot be merged into it. It fails in the same way as the
    // text below that is no JSON at all.
    insertRow("p", "table.patch", "parts", "9", Json("[1,2]"));
    EXPECT_THROW(patch(Json::object({{"quantity", 1}})), FormatError);
    insertRow("c", "table.create", "parts", Json(), Json("not json"));
    EXPECT_THROW(mergeCreate("vantle_part_1_ab", Json::object({{"quantity", 0}})), FormatError);
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"table.patch|parts|9|[1,2]|Pending", "table.create|parts|-|not json|Pending"}));
}

}  // namespace
}  // namespace nurv
