// The planned shifts on both backends: one id per employee, point and day
// on every computer, the record rewritten with the next revision, taken out
// as a tombstone and revived; the legacy row found by its point name and
// written together with its queued operation.

#include "staff/schedule/planned_work_shifts.h"

#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "rentals/operations/inputs/rental_operation_inputs.h"
#include "rentals/operations/store/business_operation_store.h"

#include <gtest/gtest.h>

#include "golden/golden_payloads.h"
#include "support/sqlite3_cli.h"
#include "sync/sync_fixture.h"

namespace nurv {
namespace {

// Runs applyPlannedShiftNext and applyPlannedShiftLegacy against a SQLite database file and reads
// back what each one left in the cache tables and the outbox. The identity tests need no database:
// they pin the id, hash and time formulas, and the later tests use the same formulas to find their
// records. Each fixture sets the fake clock to 07:30 UTC on 1 March 2026, and its change() always
// names 10 March, so repeated calls meet the same shift unless a test varies the point or the
// employee. The last test writes through both backends into one database and compares the stored
// payloads with a recorded file.
constexpr const char* kPlannedAnnaId = "5a000000-0000-4000-8000-000000000001";
constexpr const char* kCentrePointId = "7c2e0000-0000-4000-8000-000000000001";

// The server id is kept in local_ref. Passing std::nullopt gives an employee without one, for whom
// the shift id falls back to the local id. The pay of 250000 kopecks is 2500 roubles.
EmployeeRecord anna(std::int64_t localId = 7, std::optional<std::string> serverId = std::string(kPlannedAnnaId)) {
    EmployeeRecord e;
    e.id = localId;
    e.name = "Анна Петрова";
    e.point_name = "Центральная";
    e.salary_per_shift = Money::fromKopecks(250000);
    e.local_ref = std::move(serverId);
    return e;
}

// This point has a server id, which planning on the new backend requires. Tests of a point without
// one build their own RentalPoint with std::nullopt.
RentalPoint centre() { return RentalPoint{3, "Центральная", std::string(kCentrePointId)}; }

TEST(PlannedShiftIdentityTest, TheSameEmployeePointAndDayGiveTheSameIdOnEveryComputer) {
    const QDate day(2026, 3, 10);
    // Another computer knows the same employee under another local id.
    EXPECT_EQ(plannedShiftEntityId(anna(7), kCentrePointId, day),
              plannedShiftEntityId(anna(4211), kCentrePointId, day));
    // Spells out the hashed text: a prefix, the employee's server id, the point's id and the ISO
    // day, joined by colons. Any change to this text would give an already stored shift a
    // different id, and planning it again would add a second record instead of a revision.
    EXPECT_EQ(plannedShiftEntityId(anna(7), kCentrePointId, day),
              uuidFromSha256(std::string("schedule-shift:") + kPlannedAnnaId + ":" + kCentrePointId + ":2026-03-10"));
    EXPECT_NE(plannedShiftEntityId(anna(7), kCentrePointId, day),
              plannedShiftEntityId(anna(7), kCentrePointId, day.addDays(1)));
    // Without a server id the local id 7 takes its place in the text, so here the id does depend
    // on the local number.
    EXPECT_EQ(plannedShiftEntityId(anna(7, std::nullopt), kCentrePointId, day),
              uuidFromSha256(std::string("schedule-shift:7:") + kCentrePointId + ":2026-03-10"));
}

TEST(PlannedShiftIdentityTest, NineAndEighteenOClockInMoscowAreSixAndFifteenUtc) {
    const PlannedShiftTimes times = plannedShiftTimes(QDate(2026, 3, 10));
    // The times are stored as UTC text with milliseconds, three hours behind Moscow: 9 − 3 = 6 and
    // 18 − 3 = 15.
    EXPECT_EQ(times.openedAt, "2026-03-10T06:00:00.000Z");
    EXPECT_EQ(times.closedAt, "2026-03-10T15:00:00.000Z");
}

TEST(PlannedShiftIdentityTest, TheLegacyLocalIdHashesThePointName) {
    const QDate day(2026, 3, 10);
    std::int64_t h = 0;
    // Recomputes the hash by hand over UTF-16 units, cutting it to 31 bits at each step so that it
    // stays non-negative. For the four letters 1087, 1072, 1088 and 1082 it runs 1087, 34769,
    // 1078927, 33447819.
    for (const char16_t unit : std::u16string(u"парк")) h = (h * 31 + unit) & 0x7FFFFFFF;
    // The name is trimmed and lower-cased before hashing, so spelling differences of this kind
    // still lead to the same row.
    EXPECT_EQ(schedulePointNameHash("  ПАРК "), h);
    // The id joins the employee's local id, the day and the decimal hash, here
    // schedule_shift_7_2026-03-10_33447819.
    EXPECT_EQ(legacyPlannedShiftLocalId(anna(), RentalPoint{1, "Парк", std::nullopt}, day),
              "schedule_shift_7_2026-03-10_" + std::to_string(h));
    // Without a point the employee's own point name decides.
    EXPECT_EQ(legacyPlannedShiftLocalId(anna(), std::nullopt, day),
              legacyPlannedShiftLocalId(anna(), RentalPoint{9, "центральная", std::nullopt}, day));
    // Only the name tells points apart: the point numbered 9 matched above by its name, and this
    // one differs because its name does.
    EXPECT_NE(legacyPlannedShiftLocalId(anna(), std::nullopt, day),
              legacyPlannedShiftLocalId(anna(), RentalPoint{1, "Парк", std::nullopt}, day));
}

class PlannedShiftNextTest : public testing::OutboxDatabaseTest {
protected:
    void SetUp() override {
        OutboxDatabaseTest::SetUp();
        // Set before any write, since created_at, updated_at and the legacy row ids come from this
        // clock.
        clock.setNow(*Instant::parseIso8601("2026-03-01T07:30:00Z"));
        // The store is built on the base fixture's database and clock, so the base SetUp has to
        // run first.
        store = std::make_unique<BusinessOperationStore>(
            *database, [] { return std::optional<std::string>("user-1"); }, []() -> QCoro::Task<void> { co_return; },
            clock);
        store->entityCache().openPrepared();
    }
    void TearDown() override {
        // The store was built on the fixture's database, so it is destroyed before the base class
        // tears that down.
        store.reset();
        OutboxDatabaseTest::TearDown();
    }
    // The defaults describe one shift: Анна at the central point. Tests override the point or the
    // employee to reach the other ways a shift is looked up.
    PlannedShiftChange change(bool planned, std::optional<RentalPoint> point = centre(),
                              EmployeeRecord employee = anna()) {
        return PlannedShiftChange{std::move(employee), QDate(2026, 3, 10), planned, std::move(point), "Егоров Павел"};
    }
    // Reads through the database file and not through the store, so it shows what was really
    // committed.
    std::vector<std::string> rows(const std::string& sql) { return testing::sqlite3Lines(*database->filePath(), sql); }

    std::unique_ptr<BusinessOperationStore> store;
};

TEST_F(PlannedShiftNextTest, PlanningTwiceKeepsOneRecordAtRevisionTwoWithItsCreationTime) {
    ASSERT_TRUE(applyPlannedShiftNext(*store, change(true)));
    // The five minutes separate the two timestamps: created_at must stay at 07:30 while updated_at
    // moves to 07:35.
    clock.advance(std::chrono::minutes(5));
    ASSERT_TRUE(applyPlannedShiftNext(*store, change(true)));
    // The id is computed from the formula and not read from the table, so a record stored under
    // another id fails the lookup.
    const std::string id = plannedShiftEntityId(anna(), kCentrePointId, QDate(2026, 3, 10));
    const std::optional<CachedEntityRecord> stored = store->entityCache().findCachedEntityById("cash_shifts", id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->revision, 2);
    // The keys are compared as a list and not as a set. The expected order is not alphabetical, so
    // a field that moves fails the test just as a missing one does.
    std::vector<std::string> keys;
    for (const auto& item : stored->payload.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "point_id", "opened_at", "closed_at", "opening_cash_amount",
                                              "closing_cash_amount", "status", "created_at", "updated_at", "revision",
                                              "employee_id", "employee_local_id", "employee_name", "salary_per_shift",
                                              "actor_name", "cash_expected", "date", "schedule_source"}));
    EXPECT_EQ(stored->payload["created_at"], "2026-03-01T07:30:00.000Z");
    EXPECT_EQ(stored->payload["updated_at"], "2026-03-01T07:35:00.000Z");
    // The record is stored as closed although its day is still ahead of the clock; schedule_source
    // is what tells it apart as a planned shift.
    EXPECT_EQ(stored->payload["status"], "closed");
    EXPECT_EQ(stored->payload["schedule_source"], "work_schedule");
    EXPECT_EQ(stored->payload["opened_at"], "2026-03-10T06:00:00.000Z");
    EXPECT_EQ(stored->payload["employee_id"], kPlannedAnnaId);
    EXPECT_EQ(stored->payload["actor_name"], "Егоров Павел");
    // The unsent event took the second change.
    EXPECT_EQ(rows("SELECT entity_type || '|' || entity_id || '|' || revision || '|' || status FROM "
                   "next_outbox_events"),
              std::vector<std::string>{"cash_shifts|" + id + "|2|Pending"});
}

TEST_F(PlannedShiftNextTest, TakingOutLeavesATombstoneAndPlanningAgainRevivesTheSameId) {
    ASSERT_TRUE(applyPlannedShiftNext(*store, change(true)));
    // The point is not known to the grid: the shift is found by its day.
    ASSERT_TRUE(applyPlannedShiftNext(*store, change(false, std::nullopt)));
    const std::string id = plannedShiftEntityId(anna(), kCentrePointId, QDate(2026, 3, 10));
    std::optional<CachedEntityRecord> stored = store->entityCache().findCachedEntityById("cash_shifts", id);
    ASSERT_TRUE(stored);
    // Taking out is a write of its own: the record stays in the cache, its revision goes from 1 to
    // 2 and its payload keeps schedule_source.
    EXPECT_EQ(stored->operation, "delete");
    EXPECT_EQ(stored->revision, 2);
    EXPECT_EQ(stored->payload["schedule_source"], "work_schedule");
    // Taking out a removed shift changes nothing.
    EXPECT_FALSE(applyPlannedShiftNext(*store, change(false)));
    // Planning again continues from the tombstone's revision, 2 to 3, and does not start over at
    // 1.
    ASSERT_TRUE(applyPlannedShiftNext(*store, change(true)));
    stored = store->entityCache().findCachedEntityById("cash_shifts", id);
    EXPECT_EQ(stored->operation, "upsert");
    EXPECT_EQ(stored->revision, 3);
}

// A refusal is a StateError with a fixed message, unlike the plain false returned when a shift has
// already been taken out. The cases are planning at a point without a server id, and taking out
// without a point when no shift can be found by day.
TEST_F(PlannedShiftNextTest, RefusalsWriteNothing) {
    struct Case {
        bool planned;
        std::optional<RentalPoint> point;
        EmployeeRecord employee;
        const char* message;
    } cases[] = {
        {true, RentalPoint{3, "Центральная", std::nullopt}, anna(), kSchedulePointWithoutServerId},
        {false, std::nullopt, anna(), kSchedulePlannedShiftMissing},
        // Without the employee's server id the day search finds nothing.
        {false, std::nullopt, anna(7, std::nullopt), kSchedulePlannedShiftMissing},
    };
    for (const Case& c : cases) {
        try {
            applyPlannedShiftNext(*store, change(c.planned, c.point, c.employee));
            // Reached only when the call returns without throwing; the message tells which case it
            // was.
            ADD_FAILURE() << c.message;
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // Counted once after all the cases, so a write left by any of them shows up here.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM next_outbox_events"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'cash_shifts'"),
              std::vector<std::string>{"0"});
}

// Such a shift has to be taken out with its point given, because the search by day finds nothing
// for an employee without a server id.
TEST_F(PlannedShiftNextTest, AnEmployeeWithoutServerIdIsPlannedUnderItsLocalId) {
    ASSERT_TRUE(applyPlannedShiftNext(*store, change(true, centre(), anna(7, std::nullopt))));
    const std::string id = plannedShiftEntityId(anna(7, std::nullopt), kCentrePointId, QDate(2026, 3, 10));
    const std::optional<CachedEntityRecord> stored = store->entityCache().findCachedEntityById("cash_shifts", id);
    ASSERT_TRUE(stored);
    // The server id field stays null and is not filled with the local number, which has a field of
    // its own.
    EXPECT_TRUE(stored->payload["employee_id"].is_null());
    EXPECT_EQ(stored->payload["employee_local_id"], 7);
    // It comes out through its point.
    EXPECT_TRUE(applyPlannedShiftNext(*store, change(false, centre(), anna(7, std::nullopt))));
}

class PlannedShiftLegacyTest : public testing::OutboxDatabaseTest {
protected:
    void SetUp() override {
        OutboxDatabaseTest::SetUp();
        clock.setNow(*Instant::parseIso8601("2026-03-01T07:30:00Z"));
        // Holds plain pointers to the base fixture's database and clock, so it is filled in only
        // after the base SetUp has run.
        writes = LegacyScheduleWrites{database.get(), &clock, "desk-1"};
    }
    // The point has no server id on purpose: this backend finds its row by the point's name.
    PlannedShiftChange change(bool planned, const std::string& pointName) {
        return PlannedShiftChange{anna(), QDate(2026, 3, 10), planned, RentalPoint{1, pointName, std::nullopt}, ""};
    }
    std::vector<std::string> rows(const std::string& sql) { return testing::sqlite3Lines(*database->filePath(), sql); }
    LegacyScheduleWrites writes;
};

TEST_F(PlannedShiftLegacyTest, ThePointNameFindsTheRowAndItsQueuedCreate) {
    ASSERT_TRUE(applyPlannedShiftLegacy(writes, change(true, "Парк")));
    const std::string localId =
        legacyPlannedShiftLocalId(anna(), RentalPoint{1, "Парк", std::nullopt}, QDate(2026, 3, 10));
    // A row not yet delivered gets the negated clock time in milliseconds as its id, here
    // -1772350200000. The clock stands still during the test, so the expected value can be
    // computed after the write.
    EXPECT_EQ(rows("SELECT id || '|' || status || '|' || schedule_source || '|' || started_at || '|' || local_state "
                   "FROM shifts_cache"),
              std::vector<std::string>{std::to_string(-clock.now().millisSinceEpoch()) +
                                       "|completed|work_schedule|2026-03-10T06:00:00.000Z|pending_create"});
    // The queued create carries the same local id that the name formula gives, which ties it to
    // the shift.
    EXPECT_EQ(rows("SELECT operation_type || '|' || table_name || '|' || json_extract(payload_json, '$.local_ref') "
                   "FROM outbox_operations"),
              std::vector<std::string>{"table.create|shifts|" + localId});
    // Planned under another point name, the shift is another one.
    EXPECT_FALSE(applyPlannedShiftLegacy(writes, change(false, "Центральная")));
    ASSERT_TRUE(applyPlannedShiftLegacy(writes, change(false, "Парк")));
    // Taking out a shift whose create is still queued removes both the row and that create, and no
    // delete is queued in their place.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM shifts_cache"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM outbox_operations"), std::vector<std::string>{"0"});
}

TEST_F(PlannedShiftLegacyTest, ADeliveredRowIsPatchedAndItsDeletionQueued) {
    ASSERT_TRUE(applyPlannedShiftLegacy(writes, change(true, "Парк")));
    // Imitates delivery: the row gets a positive id and the queue is emptied. local_state is left
    // as it was, so the pending_patch seen below comes from the second call.
    db().execute("UPDATE shifts_cache SET id = 501");
    db().execute("DELETE FROM outbox_operations");
    ASSERT_TRUE(applyPlannedShiftLegacy(writes, change(true, "Парк")));
    EXPECT_EQ(rows("SELECT local_state FROM shifts_cache"), std::vector<std::string>{"pending_patch"});
    EXPECT_EQ(rows("SELECT operation_type || '|' || row_id FROM outbox_operations"),
              std::vector<std::string>{"table.patch|501"});
    ASSERT_TRUE(applyPlannedShiftLegacy(writes, change(false, "Парк")));
    // The delete takes the place of the patch still waiting for row 501, so one operation remains
    // and not two.
    EXPECT_EQ(rows("SELECT operation_type || '|' || row_id FROM outbox_operations"),
              std::vector<std::string>{"table.delete|501"});
}

// The queued operation and the cached row commit together: a row that cannot
// be written leaves no operation behind.
TEST_F(PlannedShiftLegacyTest, ARowThatCannotBeWrittenLeavesNoQueuedOperation) {
    // Only inserts into shifts_cache are refused. The outbox would still accept a row, so an
    // operation committed on its own would show in the count below.
    db().execute("CREATE TRIGGER refuse_shift BEFORE INSERT ON shifts_cache BEGIN SELECT RAISE(ABORT, 'full'); END");
    EXPECT_ANY_THROW(applyPlannedShiftLegacy(writes, change(true, "Парк")));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM outbox_operations"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM shifts_cache"), std::vector<std::string>{"0"});
}

// The planned shift's record carries the employee's pay per shift as the JSON
// number it always was, on both backends, byte for byte against the file
// recorded before it became Money; recorded again once it did: the inexact sum
// 0.1 + 0.2 is 0.3 there, where it gave 0.30000000000000004.
TEST_F(PlannedShiftNextTest, ThePayPerShiftIsTheRecordedOneByteForByte) {
    // Uses the same database and clock as the store, so the payloads of both backends end up in
    // one comparison.
    const LegacyScheduleWrites legacy{database.get(), &clock, "desk-1"};
    int day = 0;
    // Covers a whole sum, a fraction, a single kopeck, a large sum, a sum that is inexact in
    // binary and zero.
    for (const double amount : {1500.0, 250.5, 0.01, 1234567.89, 0.1 + 0.2, 0.0}) {
        EmployeeRecord employee = anna();
        employee.salary_per_shift = Money::fromRoubles(amount);
        // Each amount gets its own day, 1 to 6 March. On a shared day the ids would be equal and
        // each amount would overwrite the one before.
        ++day;
        ASSERT_TRUE(applyPlannedShiftNext(
            *store, PlannedShiftChange{employee, QDate(2026, 3, day), true, centre(), "Егоров Павел"}));
        ASSERT_TRUE(applyPlannedShiftLegacy(
            legacy, PlannedShiftChange{employee, QDate(2026, 3, day), true, RentalPoint{1, "Парк", std::nullopt}, ""}));
        // Legacy row ids are taken from the clock, so moving it on gives each row its own id.
        clock.advance(std::chrono::seconds(1));
    }
    testing::RandomIds ids;
    testing::expectGoldenPayloads(testing::storedCashPayloads(db(), ids, "'cash_shifts'"),
                                  "staff/golden/planned_shift_pay.golden");
}

}  // namespace
}  // namespace nurv
