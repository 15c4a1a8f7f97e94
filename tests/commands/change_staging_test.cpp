/*
 * Tests the path of a pulled change from parsed JSON to a staging row, and from staged rows back
 * to the complete groups that may be applied. The builders at the top start from one JSON fixture
 * and vary cursor, operation, group position, entity and revision, so a test states just the
 * numbers it depends on. Refusals are compared as one "code: message" string, where an empty
 * string means nothing was thrown. Cursor-state rows and canonical JSON are checked separately,
 * and the last test drives the staging class against a recording store to see what reaches it.
 */
#include "commands/staging/change_cursor_state.h"
#include "commands/staging/staged_change.h"
#include "commands/store/pilot_change_staging.h"

#include "command_fixtures.h"
#include "commands/fields/pilot_canonical_json.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "pilot_store_double.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace nurv {
namespace {

constexpr const char* kStagingTestOrganization = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";

// Pads n to twelve digits, so 10 gives 00000000-0000-4000-8000-000000000010. Equal numbers give
// equal ids, which is how the tests put two changes in one group or on one entity.
std::string stagingTestUuid(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

// Entity 0 means a separate entity for each cursor: cursor 3 gets number 1003. Passing the same
// non-zero entity twice puts two changes on one entity.
Json stagingTestPulled(std::int64_t cursor, int operation, int index, int count, int entity = 0, int revision = 5) {
    Json change = testing::readCommandFixture("staging/pulled_change.json");
    change["cursor"] = cursor;
    change["operation_id"] = stagingTestUuid(operation);
    change["source_command_id"] = stagingTestUuid(operation);
    change["change_index"] = index;
    change["change_count"] = count;
    change["entity_id"] = stagingTestUuid(entity == 0 ? 1000 + int(cursor) : entity);
    change["revision"] = revision;
    return change;
}

StagedChange stagingTestChange(std::int64_t cursor, int operation, int index, int count, int entity = 0,
                               int revision = 5) {
    return buildStagedChange(stagingTestPulled(cursor, operation, index, count, entity, revision),
                             kStagingTestOrganization, kStagedGroupLimitSchema2);
}

// Converts just the pilot database exception to text. An exception of another type escapes and
// fails the test, so it cannot pass for an expected refusal.
std::string stagingTestProblem(const std::function<void()>& check) {
    try {
        check();
    } catch (const NurvV3PilotDatabaseException& problem) {
        return problem.code() + ": " + problem.message();
    }
    return "";
}

TEST(ChangeStagingTest, APulledChangeBecomesItsStagingRow) {
    const Json pulled = testing::readCommandFixture("staging/pulled_change.json");
    const StagedChange staged = buildStagedChange(pulled, kStagingTestOrganization, kStagedGroupLimitSchema1);
    // The payload is stored as canonical text: keys sorted at both levels, no spaces, and Cyrillic
    // kept as characters instead of escapes.
    EXPECT_EQ(
        staged.payloadJson,
        std::optional<std::string>(
            R"({"amounts":{"paid_kopecks":150000,"total_kopecks":150000},"comment":"Вернули","status":"closed"})"));
    // The identity digest covers the whole pulled change, not just its payload. The length check
    // stops the test if the oracle did not return 64 hex digits.
    const std::string oracle = testing::oracleCanonicalSha256(pulled);
    ASSERT_EQ(oracle.size(), 64u);
    EXPECT_EQ(staged.identitySha256, oracle);

    const Json row = stagedChangeToRow(staged, "4e5f6a7b-8c9d-4eaf-8b1c-3c4d5e6f7081", "2025-03-01T10:00:03.000Z");
    // Keys are gathered in iteration order and compared as a list, so a dropped, added or moved
    // column fails here.
    std::vector<std::string> keys;
    for (auto it = row.begin(); it != row.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "organization_id",   "device_id",   "cursor",           "operation_id", "source_kind",
                        "source_command_id", "point_id",    "source_device_id", "change_index", "change_count",
                        "group_terminal",    "entity_type", "entity_id",        "operation",    "revision",
                        "payload_json",      "tombstone",   "occurred_at",      "changed_at",   "identity_sha256",
                        "staged_at"}));
    EXPECT_EQ(row.at("group_terminal"), 0);
    EXPECT_EQ(row.at("tombstone"), 0);
    EXPECT_EQ(row.at("changed_at"), "2025-03-01T10:00:01.500Z");
    Json last = pulled;
    // At index 2 the fixture's change is the last of its group, which turns the terminal flag from
    // 0 to 1.
    last["change_index"] = 2;
    EXPECT_EQ(stagedChangeToRow(buildStagedChange(last, kStagingTestOrganization, 64), "d", "t").at("group_terminal"),
              1);
    Json removed = pulled;
    removed["operation"] = "delete";
    removed["tombstone"] = true;
    // A delete has a JSON null payload, and the row must hold null itself, not the four-letter
    // text.
    removed["payload"] = nullptr;
    const Json deleteRow = stagedChangeToRow(buildStagedChange(removed, kStagingTestOrganization, 64), "d", "t");
    EXPECT_TRUE(deleteRow.at("payload_json").is_null());
    EXPECT_EQ(deleteRow.at("tombstone"), 1);
}

TEST(ChangeStagingTest, EachRefusalOfAPulledChange) {
    const Json pulled = testing::readCommandFixture("staging/pulled_change.json");
    const Json cases = testing::readCommandFixture("staging/staged_change_refusals.json");
    // The exact count catches a shortened fixture file, which would otherwise pass with fewer
    // cases.
    ASSERT_EQ(cases.size(), 25u);
    for (const Json& c : cases) {
        // A case with an empty problem must be accepted, matching the empty string
        // stagingTestProblem returns when nothing is thrown.
        const std::string expected =
            c.at("problem") == "" ? "" : c.at("problem").get<std::string>() + ": " + c.at("message").get<std::string>();
        const Json change = testing::applyFixtureEdits(pulled, c);
        EXPECT_EQ(stagingTestProblem([&] { buildStagedChange(change, kStagingTestOrganization, 64); }), expected)
            << c.at("case").get<std::string>();
    }
    Json large = pulled;
    // 65 is one more than the limit of 64 used for the cases above. The schema 2 limit admits it,
    // so the bound comes from the caller and not from the change.
    large["change_count"] = 65;
    EXPECT_EQ(buildStagedChange(large, kStagingTestOrganization, kStagedGroupLimitSchema2).changeCount, 65);
}

TEST(ChangeStagingTest, StagedPagesMustHoldWholeGroups) {
    // Cursors may have gaps, even inside a group (3, then 5); what counts is that they rise.
    const std::vector<StagedChange> page = {stagingTestChange(3, 10, 1, 2), stagingTestChange(5, 10, 2, 2),
                                            stagingTestChange(6, 11, 1, 1)};
    EXPECT_EQ(stagingTestProblem([&] { checkStagedChangeGroups({}, 0); }), "");
    EXPECT_EQ(stagingTestProblem([&] { checkStagedChangeGroups(page, 6); }), "");
    const std::string start = "incomplete_change_group: Pull must start every operation group at index one.";
    const std::string inconsistent =
        "incomplete_change_group: Pull operation group indexes or identities are inconsistent.";
    // Each case is a page, the answer's cursor and the expected problem. Entity 77 appears twice
    // in one group in two of them: with revision 5 both times it is a duplicate, with revisions 1
    // and 2 it is accepted. The page whose cursors go back answers with cursor 3, its final row,
    // so the cursor check cannot be what refuses it.
    const std::vector<std::tuple<std::string, std::vector<StagedChange>, std::int64_t, std::string>> cases = {
        {"answer cursor beyond the last change", page, 7,
         "change_response_cursor_mismatch: Pull cursor must equal the final staged row."},
        {"a group opening at index 2", {stagingTestChange(3, 10, 2, 2), stagingTestChange(5, 10, 2, 2)}, 5, start},
        {"the same entity revision twice",
         {stagingTestChange(3, 10, 1, 2, 77), stagingTestChange(5, 10, 2, 2, 77)},
         5,
         inconsistent},
        {"the same entity at two revisions",
         {stagingTestChange(3, 10, 1, 2, 77, 1), stagingTestChange(5, 10, 2, 2, 77, 2)},
         5,
         ""},
        {"another operation inside a group",
         {stagingTestChange(3, 10, 1, 2), stagingTestChange(5, 11, 2, 2)},
         5,
         inconsistent},
        {"cursors going back", {stagingTestChange(5, 10, 1, 2), stagingTestChange(3, 10, 2, 2)}, 3, inconsistent},
        {"a page ending inside a group",
         {stagingTestChange(3, 10, 1, 3), stagingTestChange(5, 10, 2, 3)},
         5,
         "incomplete_change_group: Pull ended before the operation group was complete."},
    };
    for (const auto& [name, changes, cursor, expected] : cases)
        EXPECT_EQ(stagingTestProblem([&] { checkStagedChangeGroups(changes, cursor); }), expected) << name;
}

TEST(ChangeStagingTest, OnlyLeadingCompleteGroupsAreTaken) {
    auto rowsOf = [](const std::vector<StagedChange>& changes) {
        std::vector<Json> rows;
        for (const StagedChange& change : changes) rows.push_back(stagedChangeToRow(change, "d", "t"));
        return rows;
    };
    const std::vector<Json> partial = rowsOf({stagingTestChange(3, 10, 1, 1), stagingTestChange(4, 11, 1, 1),
                                              stagingTestChange(5, 12, 1, 3), stagingTestChange(6, 12, 2, 3)});
    // With applied cursor 2 the groups at cursors 3 and 4 are taken. The group starting at 5 has
    // two of its three rows and is left behind.
    const std::vector<std::vector<Json>> taken = takeCompleteStagedGroups(partial, 64, 2);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[1][0].at("cursor"), 4);
    // The applied row is not skipped to reach the complete group at cursor 4; the call yields
    // nothing at all.
    EXPECT_TRUE(takeCompleteStagedGroups(partial, 64, 3).empty());  // the first row is already applied

    std::vector<StagedChange> seventy;
    for (int i = 0; i < 70; ++i) seventy.push_back(stagingTestChange(i + 1, 100 + i, 1, 1));
    // Seventy one-row groups meet a limit of 64, so six stay behind.
    EXPECT_EQ(takeCompleteStagedGroups(rowsOf(seventy), 64, 0).size(), 64u);

    std::vector<Json> unterminated =
        rowsOf({stagingTestChange(3, 10, 1, 1), stagingTestChange(4, 11, 1, 2), stagingTestChange(5, 11, 2, 2)});
    // The group at cursors 4 and 5 has indexes 1 and 2 of 2, yet without the terminal flag on its
    // last row it does not count as complete.
    unterminated[2]["group_terminal"] = 0;
    EXPECT_EQ(takeCompleteStagedGroups(unterminated, 64, 0).size(), 1u);
    std::vector<Json> countAsText = unterminated;
    // A flag held as text is read like the number, so the second group is now taken too.
    countAsText[2]["group_terminal"] = "1";
    EXPECT_EQ(takeCompleteStagedGroups(countAsText, 64, 0).size(), 2u);
    EXPECT_TRUE(takeCompleteStagedGroups(rowsOf({stagingTestChange(3, 10, 2, 2)}), 64, 0).empty());
}

TEST(ChangeStagingTest, CursorStateRows) {
    // A null row reads as a state with zero cursors and no times, not as an error.
    const ChangeCursorState missing = readChangeCursorState(Json());
    EXPECT_EQ(missing.serverHeadCursor + missing.deliveredCursor + missing.appliedCursor + missing.ackCursor, 0);
    EXPECT_FALSE(missing.lastPullAt || missing.enrolledAt);
    // Cursors may arrive as numbers or as text, and an unreadable time becomes an absent one
    // without failing the rest of the row.
    const ChangeCursorState state = readChangeCursorState(Json::parse(R"({
        "organization_id": "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", "device_id": "d",
        "server_head_cursor": 90, "delivered_cursor": "80", "applied_cursor": 70, "ack_cursor": 60,
        "last_pull_at": "not a date", "enrolled_at": "2025-03-01T13:00:00+03:00"})"));
    EXPECT_EQ(state.serverHeadCursor, 90);
    EXPECT_EQ(state.deliveredCursor, 80);
    EXPECT_EQ(state.ackCursor, 60);
    EXPECT_FALSE(state.lastPullAt.has_value());
    ASSERT_TRUE(state.enrolledAt.has_value());
    EXPECT_EQ(*state.enrolledAt, *Instant::parseIso8601("2025-03-01T10:00:00Z"));
    EXPECT_TRUE(state.enrolledAt->isUtc());
}

TEST(ChangeStagingTest, PilotCanonicalJson) {
    // Sorting reaches objects inside arrays, while the array keeps its own order: 2 stays ahead of
    // the object.
    EXPECT_EQ(encodePilotCanonicalJson(Json::parse(R"({"b":[2,{"d":1,"c":null}],"a":"x"})")),
              R"({"a":"x","b":[2,{"c":null,"d":1}]})");
    const Json sorted = canonicalizePilotJsonValue(Json::parse(R"({"b":1,"a":2})"));
    EXPECT_EQ(sorted.begin().key(), "a");
    try {
        encodePilotCanonicalJson(Json::object({{"n", std::numeric_limits<double>::quiet_NaN()}}));
        ADD_FAILURE();
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "Non-finite JSON number is forbidden.");
    }
    EXPECT_THROW(canonicalizePilotJsonValue(Json::binary({1, 2})), FormatError);
}

TEST(ChangeStagingTest, PagesReachTheStoreWithTheirGroupLimit) {
    testing::RecordingPilotStore store;
    PilotChangeStaging staging(store);
    V3ChangePullResponse page;
    page.schemaVersion = 1;
    page.cursor = 41;
    page.headCursor = 50;
    page.changes.push_back(parsePulledChange(stagingTestPulled(41, 10, 1, 1), false));
    // A page of version 1 is refused by the schema 2 entry before the store is called, which is
    // why the call list is still empty.
    EXPECT_EQ(stagingTestProblem([&] { testing::runTask(staging.stageSchema2ChangePage("o", "d", page, 3)); }),
              "large_wire_version_required: Large-group intake requires an explicitly validated wire2 response.");
    EXPECT_TRUE(store.calls.empty());
    testing::runTask(staging.stageSchema1ChangePage("o", "d", page, 3));
    page.schemaVersion = 2;
    testing::runTask(staging.stageSchema2ChangePage("o", "d", page, std::nullopt));
    // The page carries 41 and 50, so a delivered cursor of 9 can come only from the store's
    // answer.
    EXPECT_EQ(testing::runTask(staging.loadChangeCursorState("o", "d")).deliveredCursor, 9);
    testing::runTask(staging.applyStagedChangeGroups("o", "d", 3));
    // The two accepted pages, the cursor read and the apply make four calls; the refused page left
    // none.
    ASSERT_EQ(store.calls.size(), 4u);
    EXPECT_EQ(store.calls[0].limit, 64);
    EXPECT_EQ(store.calls[0].cursor, 41);
    EXPECT_EQ(store.calls[0].headCursor, 50);
    ASSERT_EQ(store.calls[0].changes.size(), 1u);
    EXPECT_EQ(store.calls[0].changes[0], pulledChangeToJson(page.changes[0]));
    EXPECT_EQ(store.calls[1].limit, 1024);
    EXPECT_EQ(store.calls[3].name, "apply");
    // The caller names no limit when applying; the staging class supplies 64 itself.
    EXPECT_EQ(store.calls[3].limit, 64);
}

}  // namespace
}  // namespace nurv
