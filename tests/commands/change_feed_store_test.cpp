/*
 * Exercises the three writes of the change feed, which are staging a pulled page, applying staged
 * groups and storing an acknowledgement, and checks what each leaves in a test database. The
 * cursor row is compared as text in the order head/delivered/applied/acknowledged, so 5/4/0/0
 * means a page staged up to 4 of 5 with nothing applied yet. Tests run the writes in that order
 * because each later cursor is bounded by the one before it. Refusals are checked by comparing the
 * state of the file before and after the call.
 */
#include "commands/database/pilot_change_feed.h"

#include "staged_feed_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace nurv {
namespace {

using testing::FeedChange;
using testing::feedPulledChange;
using testing::feedSingleGroups;
using testing::kPilotDevice;
using testing::kPilotOrg;
using testing::runTask;

// The helpers fix the organisation and device and return the task itself, so a test picks runTask
// for the result or outcomeOf for a text that is either "ok" or the refusal.
class ChangeFeedStoreTest : public testing::StagedFeedTest {
protected:
    // Without a generation the call is accepted only while the file holds no directory scope; a
    // test that inserts one has to pass the number.
    QCoro::Task<ChangeCursorState> stage(std::int64_t head, std::int64_t cursor, std::vector<Json> changes,
                                         std::optional<std::int64_t> generation = std::nullopt) {
        return stageChangePage(holder.get(), kPilotOrg, kPilotDevice, head, cursor, std::move(changes), generation,
                               kStagedGroupLimitSchema1);
    }
    QCoro::Task<StagedApplyResult> apply(int maxGroups = 64, std::optional<std::int64_t> generation = std::nullopt) {
        return applyStagedChangeGroups(holder.get(), kPilotOrg, kPilotDevice, generation, maxGroups);
    }
    QCoro::Task<ChangeCursorState> acknowledge(std::int64_t cursor,
                                               std::optional<std::int64_t> generation = std::nullopt) {
        return storeChangeAcknowledgement(holder.get(), kPilotOrg, kPilotDevice, cursor, generation);
    }
    // Gives "pull time|enrolment time" of the first cursor row. COALESCE is needed because joining
    // NULL with || yields NULL in SQL, which would lose both halves. A missing row reads "none",
    // an existing row with empty columns "null|null".
    std::string lastPullAt() {
        const std::vector<std::string> lines = testing::feedTableLines(
            *db,
            "SELECT COALESCE(last_pull_at, 'null') || '|' || COALESCE(enrolled_at, 'null') FROM "
            "nurv_v3_cursor_state");
        return lines.empty() ? "none" : lines.front();
    }
};

// Equal operation numbers give equal operation ids, which is how several rows are made members of
// one group; index runs from 1 to count within it.
Json feedChangeWith(std::int64_t cursor, int operation, int index, int count, int entity) {
    FeedChange change;
    change.cursor = cursor;
    change.operationId = testing::pilotTestUuid(operation);
    change.index = index;
    change.count = count;
    change.entityId = testing::pilotTestUuid(entity);
    return feedPulledChange(change);
}

struct PageCase {
    const char* name;
    std::int64_t head;
    std::int64_t cursor;
    std::vector<Json> changes;
    // Either "ok" or the full refusal text, code and message together.
    const char* outcome;
    const char* cursors;  // after the page; a refusal leaves the file as it was
    // Row count of the staging table after the page, as text.
    const char* staged;
};

// Rows at or below the delivered cursor 4 are checked against staging, and rows above it are
// added. A page of 3, 4 and 5 therefore matches two rows and adds one, taking the count from 3 to
// 4.
TEST_F(ChangeFeedStoreTest, EachPageMovesTheDeliveredCursorOrChangesNothing) {
    // The durable state of every case: cursors 2, 3 and 4 staged, head 5.
    const std::vector<Json> first = feedSingleGroups(2, 3);
    // Covers 1 to 4, but cursor 1 was never staged although it lies below the delivered cursor.
    std::vector<Json> replayMissing = feedSingleGroups(1, 4);
    std::vector<Json> otherAtThree = feedSingleGroups(2, 3);
    // Element 1 is cursor 3, so only the middle row of the replay differs from what is stored.
    otherAtThree[1]["entity_id"] = testing::pilotTestUuid(777);
    // Cursor 5 is new, yet its operation and index repeat those already staged at cursor 2.
    std::vector<Json> collision = {feedChangeWith(5, 100002, 1, 1, 778)};
    const std::vector<PageCase> cases = {
        {"empty page at the delivered cursor", 6, 4, {}, "ok", "6/4/0/0", "3"},
        {"new groups", 7, 6, feedSingleGroups(5, 2), "ok", "7/6/0/0", "5"},
        {"replayed page", 6, 4, first, "ok", "6/4/0/0", "3"},
        {"replay running into new changes", 6, 5, feedSingleGroups(3, 3), "ok", "6/5/0/0", "4"},
        {"stale pull", 6, 3, feedSingleGroups(2, 2),
         "change_cursor_regression: A stale pull cannot move behind the durable delivered cursor.", "5/4/0/0", "3"},
        {"head below the stored head",
         4,
         4,
         {},
         "change_head_regression: Server change head cannot move backwards.",
         "5/4/0/0",
         "3"},
        {"cursor above the head", 6, 7, feedSingleGroups(5, 3),
         "change_cursor_invalid: Pull cursor must be between zero and the server head.", "5/4/0/0", "3"},
        {"negative cursor",
         6,
         -1,
         {},
         "change_cursor_invalid: Pull cursor must be between zero and the server head.",
         "5/4/0/0",
         "3"},
        {"replayed cursor of another change", 6, 4, otherAtThree,
         "change_identity_mismatch: A staged tenant cursor already belongs to another change.", "5/4/0/0", "3"},
        {"replayed cursor missing from staging", 6, 4, replayMissing,
         "change_replay_missing: A replayed durable cursor is missing from local staging.", "5/4/0/0", "3"},
        {"new changes not ending at the page cursor", 7, 7, feedSingleGroups(5, 2),
         "change_response_cursor_mismatch: Pull cursor must equal the final staged row.", "5/4/0/0", "3"},
        {"operation and index staged before", 6, 5, collision,
         "change_identity_collision: Change operation/index identity is already staged.", "5/4/0/0", "3"},
        {"group cut short",
         6,
         5,
         {feedChangeWith(5, 9, 1, 2, 779)},
         "incomplete_change_group: Pull ended before the operation group was complete.",
         "5/4/0/0",
         "3"},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a new file a case would start from the cursors its predecessor left, not from
        // 5/4/0/0.
        freshFile();
        ASSERT_EQ(outcomeOf(stage(5, 4, first)), "ok");
        // Separates the two pull times. At the same instant, an accepted page that left the time
        // alone would still pass, and a refused page that rewrote it would go unnoticed.
        clock.advance(std::chrono::seconds(1));
        const std::string before = fileState();
        EXPECT_EQ(outcomeOf(stage(c.head, c.cursor, c.changes)), c.outcome);
        EXPECT_EQ(cursors(), c.cursors);
        EXPECT_EQ(count("nurv_v3_change_staging"), c.staged);
        // Accepted pages renew the pull time even when empty or fully replayed; the enrolment time
        // stays null because nothing has been applied.
        if (std::string(c.outcome) == "ok") {
            EXPECT_EQ(lastPullAt(), nowText() + "|null");
        } else {
            EXPECT_EQ(fileState(), before);
        }
    }
}

// The first call uses the default of 64 groups. The second allows 256, so it takes the remaining
// 300 - 64 = 236 and stops at cursor 300.
TEST_F(ChangeFeedStoreTest, ThreeHundredSingleGroupsApplySixtyFourAtATime) {
    ASSERT_EQ(outcomeOf(stage(300, 300, feedSingleGroups(1, 300))), "ok");
    const StagedApplyResult first = runTask(apply());
    EXPECT_EQ(first.appliedCursor, 64);
    EXPECT_EQ(first.appliedGroups, 64);
    EXPECT_EQ(first.appliedChanges, 64);
    EXPECT_EQ(cursors(), "300/300/64/0");
    // Every staged change has its own entity here, so cached entities and applied changes can be
    // compared one to one.
    EXPECT_EQ(count("nurv_v3_entity_cache"), "64");
    const StagedApplyResult second = runTask(apply(256));
    EXPECT_EQ(second.appliedCursor, 300);
    EXPECT_EQ(second.appliedGroups, 236);
    EXPECT_EQ(count("nurv_v3_entity_cache"), "300");
    // Nothing left: the applied cursor stays.
    const StagedApplyResult third = runTask(apply());
    EXPECT_EQ(third.appliedCursor, 300);
    EXPECT_EQ(third.appliedGroups, 0);
    EXPECT_EQ(cursors(), "300/300/300/0");
}

TEST_F(ChangeFeedStoreTest, MaxGroupsOutsideOneTo256IsRefusedBeforeAnyWrite) {
    ASSERT_EQ(outcomeOf(stage(3, 3, feedSingleGroups(1, 3))), "ok");
    const std::string before = fileState();
    for (const int maxGroups : {0, 257, -1}) {
        EXPECT_EQ(outcomeOf(apply(maxGroups)), "argument: maxGroups must be between 1 and 256.") << maxGroups;
    }
    EXPECT_EQ(fileState(), before);
    // 256 itself is accepted, and the refused calls have left all three groups ready to apply.
    EXPECT_EQ(runTask(apply(256)).appliedGroups, 3);
}

// The applied cursor is a single mark, so moving it to 3 would also pass the unfinished group at
// 2. The complete group at 3 therefore waits, and a repeated call reports zero groups instead of
// an error.
TEST_F(ChangeFeedStoreTest, AGroupWaitsForItsTerminalRowAndHoldsBackLaterGroups) {
    // Staged straight into the table: group 2 lacks its second row.
    seed->stagedRows(testing::feedStagedRows(
        {feedChangeWith(1, 1, 1, 1, 11), feedChangeWith(2, 2, 1, 2, 12), feedChangeWith(3, 3, 1, 1, 13)}, kPilotOrg,
        kPilotDevice));
    seed->cursor(kPilotOrg, kPilotDevice, 3, 3, 0, 0);
    const StagedApplyResult result = runTask(apply());
    EXPECT_EQ(result.appliedCursor, 1);
    EXPECT_EQ(result.appliedGroups, 1);
    EXPECT_EQ(cursors(), "3/3/1/0");
    EXPECT_EQ(runTask(apply()).appliedGroups, 0);
}

// Rows 1 and 2 are staged but only 1 counts as delivered. The group at 1 would be allowed alone,
// yet it is undone together with the one at 2, since the call commits as a whole.
TEST_F(ChangeFeedStoreTest, ApplyingBeyondTheDeliveredCursorRollsEverythingBack) {
    seed->stagedRows(testing::feedStagedRows(feedSingleGroups(1, 2), kPilotOrg, kPilotDevice));
    // The numbers follow the cursor text: head 2, delivered 1, applied 0, acknowledged 0.
    seed->cursor(kPilotOrg, kPilotDevice, 2, 1, 0, 0);
    const std::string before = fileState();
    EXPECT_EQ(outcomeOf(apply()),
              "applied_cursor_not_delivered: Local cache cannot advance beyond the persisted pull.");
    EXPECT_EQ(fileState(), before);
    EXPECT_EQ(count("nurv_v3_entity_cache"), "0");
}

// Enrolment needs a recorded pull, not a change to apply: an empty page at 0/0 is enough. Once
// set, the enrolment time stays while later pulls keep moving the pull time.
TEST_F(ChangeFeedStoreTest, TheFirstApplicationAfterAPullEnrolsTheDevice) {
    // No pull yet: the application creates the row but enrols nothing.
    EXPECT_EQ(runTask(apply()).appliedGroups, 0);
    EXPECT_EQ(lastPullAt(), "null|null");
    ASSERT_EQ(outcomeOf(stage(0, 0, {})), "ok");
    const std::string pulledAt = nowText();
    EXPECT_EQ(lastPullAt(), pulledAt + "|null");
    // Keeps pull and enrolment times apart, so that a swapped or copied column would show.
    clock.advance(std::chrono::seconds(5));
    const std::string enrolledAt = nowText();
    EXPECT_EQ(runTask(apply()).appliedGroups, 0);
    EXPECT_EQ(lastPullAt(), pulledAt + "|" + enrolledAt);
    clock.advance(std::chrono::seconds(5));
    ASSERT_EQ(outcomeOf(stage(1, 1, feedSingleGroups(1, 1))), "ok");
    EXPECT_EQ(runTask(apply()).appliedGroups, 1);
    EXPECT_EQ(lastPullAt(), nowText() + "|" + enrolledAt);
}

// Steps share one file and run in sequence, so the expected cursors of a step depend on those
// before it.
struct AckStep {
    std::int64_t cursor;
    const char* outcome;
    const char* cursors;
};

TEST_F(ChangeFeedStoreTest, AcknowledgementsNeedAnAppliedBoundaryAndNeverFall) {
    // A group of three at 1 to 3, one at 4; the directory snapshot at 2.
    testing::setFeedLoginGeneration(*db, "1");
    testing::insertFeedDirectoryScope(*db, 2);
    std::vector<Json> page = {feedChangeWith(1, 1, 1, 3, 11), feedChangeWith(2, 1, 2, 3, 12),
                              feedChangeWith(3, 1, 3, 3, 13), feedChangeWith(4, 4, 1, 1, 14)};
    ASSERT_EQ(outcomeOf(stage(5, 4, page, 1)), "ok");
    ASSERT_EQ(runTask(apply(64, 1)).appliedCursor, 4);
    // Cursor 1 lies inside the group 1 to 3 and is refused. Cursor 2 does too, but the snapshot
    // there makes it a valid boundary. Repeating 2 after 3 succeeds and leaves 3 in place, so a
    // late acknowledgement is harmless to the stored value.
    const std::vector<AckStep> steps = {
        {5, "ack_cursor_not_applied: ACK is forbidden before the matching local apply commit.", "5/4/4/0"},
        {1, "ack_cursor_not_group_boundary: ACK cursor must end a complete operation group or snapshot.", "5/4/4/0"},
        {0, "ok", "5/4/4/0"},
        {2, "ok", "5/4/4/2"},
        {3, "ok", "5/4/4/3"},
        {2, "ok", "5/4/4/3"},
        {4, "ok", "5/4/4/4"},
        {-1, "argument: cursor must be at least 0.", "5/4/4/4"},
    };
    for (const AckStep& step : steps) {
        const std::string before = fileState();
        EXPECT_EQ(outcomeOf(acknowledge(step.cursor, 1)), step.outcome) << step.cursor;
        EXPECT_EQ(cursors(), step.cursors) << step.cursor;
        if (std::string(step.outcome) != "ok") {
            EXPECT_EQ(fileState(), before) << step.cursor;
        }
    }
    // The returned state is the stored one.
    const ChangeCursorState state = runTask(acknowledge(3, 1));
    EXPECT_EQ(state.ackCursor, 4);
    EXPECT_EQ(state.appliedCursor, 4);
    EXPECT_EQ(state.serverHeadCursor, 5);
}

struct GenerationCase {
    const char* name;
    // Whether a directory scope is inserted before the calls.
    bool scope;
    const char* stored;  // nullptr: no stored generation
    // Passed unchanged to all three writes.
    std::optional<std::int64_t> given;
    const char* outcome;
};

TEST_F(ChangeFeedStoreTest, OnlyTheLatestDurableLoginMovesTheFeed) {
    const char* required =
        "directory_login_generation_required: Tenant directory state requires its durable login generation.";
    const char* corrupt = "directory_login_generation_corrupt: Tenant directory login generation is invalid.";
    // The stored generation is text and must be in plain decimal form: "07" is refused although it
    // equals the given 7. The limit is 2147483647; one more is refused even when stored and given
    // values agree. Zero is refused as an argument even without a directory.
    const std::vector<GenerationCase> cases = {
        {"no directory, no generation", false, nullptr, std::nullopt, "ok"},
        {"directory without a generation", true, "1", std::nullopt, required},
        {"the stored generation", true, "7", 7, "ok"},
        {"a leading zero", true, "07", 7, corrupt},
        {"a blank", true, " 7", 7, corrupt},
        {"a sign", true, "+7", 7, corrupt},
        {"above the 32-bit range", true, "2147483648", 2147483648, corrupt},
        {"the largest generation", true, "2147483647", 2147483647, "ok"},
        {"no stored generation", true, nullptr, 1,
         "directory_login_generation_missing: Tenant directory login generation is missing."},
        {"an older login", true, "8", 7,
         "directory_login_generation_stale: Only the latest durable login may mutate tenant directory state."},
        {"generation zero", false, "1", 0, "argument: localLoginGeneration must be at least 1."},
    };
    for (const GenerationCase& c : cases) {
        SCOPED_TRACE(c.name);
        freshFile();
        if (c.scope) testing::insertFeedDirectoryScope(*db, 0);
        if (c.stored) testing::setFeedLoginGeneration(*db, c.stored);
        const std::string before = fileState();
        EXPECT_EQ(outcomeOf(stage(1, 1, feedSingleGroups(1, 1), c.given)), c.outcome);
        EXPECT_EQ(outcomeOf(apply(64, c.given)), c.outcome);
        // With a bad generation nothing has been applied, so cursor 1 would be refused for that
        // reason as well. Expecting the generation text shows that this check comes first.
        EXPECT_EQ(outcomeOf(acknowledge(1, c.given)), c.outcome);
        if (std::string(c.outcome) == "ok") {
            EXPECT_EQ(cursors(), "1/1/1/1");
        } else {
            EXPECT_EQ(fileState(), before);
        }
    }
}

// Calls the functions directly because the fixture helpers always pass valid identifiers.
TEST_F(ChangeFeedStoreTest, IdentifiersMustBeCanonicalUuids) {
    const std::string before = fileState();
    EXPECT_EQ(outcomeOf(stageChangePage(holder.get(), "not-a-uuid", kPilotDevice, 0, 0, {}, std::nullopt, 64)),
              "uuid_invalid: organizationId is not a canonical UUID.");
    EXPECT_EQ(outcomeOf(applyStagedChangeGroups(holder.get(), kPilotOrg, "", std::nullopt, 64)),
              "uuid_invalid: deviceId is not a canonical UUID.");
    EXPECT_EQ(outcomeOf(storeChangeAcknowledgement(holder.get(), kPilotOrg, "x", 0, std::nullopt)),
              "uuid_invalid: deviceId is not a canonical UUID.");
    EXPECT_EQ(fileState(), before);
    // Reading writes nothing either.
    EXPECT_EQ(runTask(loadChangeCursorState(holder.get(), kPilotOrg, kPilotDevice)).deliveredCursor, 0);
    // Loading reports zero cursors for an unknown device without creating its row, whereas
    // applying does create one.
    EXPECT_EQ(cursors(), "none");
}

}  // namespace
}  // namespace nurv
