/*
 * Checks how a drawer snapshot is read from and written to its stored JSON, and which stored
 * snapshots count as authoritative or as pending. storedDrawer gives a complete JSON form from
 * which each case changes one key, and completeDrawer decodes that form for the writing tests, so
 * these depend on decoding as well. The database tests save the drawer under an operation id and
 * then vary the outbox event of that operation, because the event's status, kind and point decide
 * whether the snapshot is pending.
 */
#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"

#include "cache/lists/cash_drawer_snapshot_store.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cash_shifts_fixture.h"

namespace nurv {
namespace {

const char* const kWritesPoint = "a0a0a0a0-0000-4000-8000-000000000001";
const char* const kWritesOperation = "c0c0c0c0-0000-4000-8000-000000000003";

// With no changes the form is complete. A change replaces a key of the base or adds a new one, as
// optimistic_operation_id does, so each case differs from a complete drawer by just what it names.
Json storedDrawer(const Json& changes = Json::object()) {
    Json value = {{"point_id", kWritesPoint},
                  {"initialized", true},
                  {"opening_amount", 1000.0},
                  {"current_amount", 1500.0},
                  {"drawer_version", 12},
                  {"drawer_hash", std::string(64, 'a')},
                  {"observed_at", "2024-05-01T10:00:00.000Z"},
                  {"open_shift_id", nullptr},
                  {"open_shift_revision", nullptr},
                  {"reset_at", nullptr},
                  {"initialized_at", nullptr}};
    for (const auto& [key, entry] : changes.items()) value[key] = entry;
    return value;
}

// Takes the decoded value without a check, relying on the unchanged form being readable for
// kWritesPoint; the table below has a row for exactly that.
CashDrawerSnapshot completeDrawer() { return *decodeStoredCashDrawerSnapshot(storedDrawer().dump(), kWritesPoint); }

TEST(CashDrawerStoredForm, LenientReadingTable) {
    // present says whether decoding gives a snapshot at all, complete whether that snapshot has
    // what an authoritative one needs. A damaged field costs completeness; text that is no object,
    // or another point's drawer, costs the snapshot itself.
    struct Case {
        std::string text;
        bool present;
        bool complete;
    };
    // The version may be text such as abc but not negative, empty or null. The hash has to be 64
    // hex digits in either case: 63 or 65 characters fail, and so does a g in the last place,
    // while 64 capital F pass. A blank operation id counts as none, but a real one makes the
    // drawer optimistic and so incomplete. A time that cannot be parsed leaves the drawer readable
    // but incomplete.
    for (const Case& c : std::vector<Case>{
             {"not json", false, false},
             {"[1,2]", false, false},
             {storedDrawer({{"point_id", "other"}}).dump(), false, false},
             {storedDrawer().dump(), true, true},
             {storedDrawer({{"drawer_version", -1}}).dump(), true, false},
             {storedDrawer({{"drawer_version", "abc"}}).dump(), true, true},
             {storedDrawer({{"drawer_version", ""}}).dump(), true, false},
             {storedDrawer({{"drawer_version", nullptr}}).dump(), true, false},
             {storedDrawer({{"drawer_hash", std::string(63, 'a')}}).dump(), true, false},
             {storedDrawer({{"drawer_hash", std::string(65, 'a')}}).dump(), true, false},
             {storedDrawer({{"drawer_hash", std::string(63, 'a') + "g"}}).dump(), true, false},
             {storedDrawer({{"drawer_hash", std::string(64, 'F')}}).dump(), true, true},
             {storedDrawer({{"optimistic_operation_id", "   "}}).dump(), true, true},
             {storedDrawer({{"optimistic_operation_id", kWritesOperation}}).dump(), true, false},
             {storedDrawer({{"observed_at", "yesterday"}}).dump(), true, false},
         }) {
        const std::optional<CashDrawerSnapshot> snapshot = decodeStoredCashDrawerSnapshot(c.text, kWritesPoint);
        ASSERT_EQ(snapshot.has_value(), c.present) << c.text;
        if (snapshot) {
            EXPECT_EQ(isCashDrawerSnapshotComplete(*snapshot), c.complete) << c.text;
        }
    }
    // A comma is taken as the decimal sign, so 1500,50 reads as 1500.5.
    EXPECT_DOUBLE_EQ(decodeStoredCashDrawerSnapshot(storedDrawer({{"current_amount", "1500,50"}}).dump(), kWritesPoint)
                         ->current_amount.roubles(),
                     1500.5);
    // A space inside the number is not skipped: the amount becomes 0, and the snapshot is still
    // returned.
    EXPECT_DOUBLE_EQ(decodeStoredCashDrawerSnapshot(storedDrawer({{"current_amount", "1 500"}}).dump(), kWritesPoint)
                         ->current_amount.roubles(),
                     0);
    // Missing text and valid JSON that is no object both end as an empty object, so a caller can
    // look up keys without a check of its own.
    EXPECT_EQ(decodeJsonObjectOrEmpty(std::nullopt), Json::object());
    EXPECT_EQ(decodeJsonObjectOrEmpty(std::string("\"text\"")), Json::object());
}

TEST(CashDrawerStoredForm, WrittenKeysInOrder) {
    CashDrawerSnapshot snapshot = completeDrawer();
    // 250 microseconds, below the millisecond the base form has, must come back unchanged in the
    // written text.
    snapshot.observed_at = *Instant::parseIso8601("2024-05-01T10:00:00.000250Z");
    const Json written = Json::parse(encodeStoredCashDrawerSnapshot(snapshot, std::string(kWritesOperation)));
    std::string keys;
    for (const auto& entry : written.items()) keys += entry.key() + ",";
    // The order is not alphabetical, so the comparison also needs Json to keep keys in the order
    // they were written.
    EXPECT_EQ(keys,
              "point_id,initialized,opening_amount,current_amount,drawer_version,drawer_hash,observed_at,open_shift_id,"
              "open_shift_revision,reset_at,initialized_at,optimistic_operation_id,");
    EXPECT_EQ(written.at("observed_at"), "2024-05-01T10:00:00.000250Z");
    // Searched in the raw text, because after parsing 1000 and 1000.0 would compare equal and the
    // lost fraction would go unseen.
    EXPECT_NE(encodeStoredCashDrawerSnapshot(snapshot, std::nullopt).find("\"opening_amount\":1000.0"),
              std::string::npos);
    // Without an operation the key is left out altogether, not written as null.
    EXPECT_FALSE(
        Json::parse(encodeStoredCashDrawerSnapshot(snapshot, std::nullopt)).contains("optimistic_operation_id"));
}

class CashDrawerWritesTest : public testing::CashShiftsDatabaseTest {
protected:
    // Emptying the outbox matters because the cases run in one database: an event left by the case
    // before could decide this one. Afterwards e-1 is the operation's single event.
    void storeOptimistic(const std::string& status, const Json& payload) {
        saveAuthoritativeDrawerSnapshot(db(), completeDrawer(), std::string(kWritesOperation));
        db().execute("DELETE FROM next_outbox_events");
        putEvent("e-1", "business_operations", kWritesOperation, payload, status, 1);
    }
    bool pending() { return readPendingOptimisticDrawerSnapshot(db(), kWritesPoint).has_value(); }
    // The space before the point id is deliberate input: the pending cases built on it hold only
    // if ids are trimmed before they are compared.
    Json shiftOpen() { return {{"kind", "cash_shift_open"}, {"point_id", std::string(" ") + kWritesPoint}}; }
};

TEST_F(CashDrawerWritesTest, SavingRefusesAnIncompleteSnapshotAndWritesNothing) {
    CashDrawerSnapshot snapshot = completeDrawer();
    snapshot.observed_at.reset();
    EXPECT_EQ(failureOf([&] { saveAuthoritativeDrawerSnapshot(db(), snapshot); }),
              "Нельзя сохранить неполный авторитетный снимок кассы.");
    // The check comes before the write, so a refused snapshot leaves no row behind.
    EXPECT_FALSE(meta(std::string(kCashDrawerSnapshotKeyPrefix) + kWritesPoint));
    // The same complete drawer saved with an operation id is stored but does not count as
    // authoritative; saving it again without one replaces it, and then it does.
    saveAuthoritativeDrawerSnapshot(db(), completeDrawer(), std::string(kWritesOperation));
    EXPECT_FALSE(hasCompleteAuthoritativeSnapshot(db(), kWritesPoint));
    saveAuthoritativeDrawerSnapshot(db(), completeDrawer());
    EXPECT_TRUE(hasCompleteAuthoritativeSnapshot(db(), kWritesPoint));
}

TEST_F(CashDrawerWritesTest, PendingRuleByStatusKindAndPoint) {
    struct Case {
        const char* status;
        bool pending;
    };
    // Everything not yet settled keeps the snapshot pending, a dead letter and both receipt states
    // included. The lower-case row shows that a status is matched with its case.
    for (const Case& c : std::vector<Case>{{"Pending", true},
                                           {"Sending", true},
                                           {"DeadLetter", true},
                                           {"ReceiptProbeInFlight", true},
                                           {"ReceiptVerifiedAbsent", true},
                                           {"Applied", false},
                                           {"Superseded", false},
                                           {"pending", false}}) {
        storeOptimistic(c.status, shiftOpen());
        EXPECT_EQ(pending(), c.pending) << c.status;
    }
    // A rejected event is not pending by itself; its task decides. All three tasks below belong to
    // e-1, and of their states only Blocked turns the answer to true.
    storeOptimistic("Rejected", shiftOpen());
    EXPECT_FALSE(pending());
    putTask("e-1", "Blocked", false);
    EXPECT_TRUE(pending());
    putTask("e-1", "PendingSnapshot", true);
    EXPECT_FALSE(pending());
    putTask("e-1", "Resolved", false);
    EXPECT_FALSE(pending());

    storeOptimistic("Pending", {{"kind", "cash_shift_open"}, {"point_id", "b0b0b0b0-0000-4000-8000-000000000009"}});
    EXPECT_FALSE(pending());
    // The point matches and the event is Pending, but an income is not among the kinds that count.
    storeOptimistic("Pending", {{"kind", "cash_income"}, {"point_id", kWritesPoint}});
    EXPECT_FALSE(pending());
    // An advance counts when it is paid in cash, and the method is compared without outer spaces
    // or case: " CASH " passes, card does not.
    storeOptimistic("Pending", {{"kind", "payroll_advance"}, {"payment_method", " CASH "}, {"point_id", kWritesPoint}});
    EXPECT_TRUE(pending());
    storeOptimistic("Pending", {{"kind", "payroll_advance"}, {"payment_method", "card"}, {"point_id", kWritesPoint}});
    EXPECT_FALSE(pending());
    // The newest event of the operation decides.
    storeOptimistic("Pending", shiftOpen());
    // e-1 is still Pending in the outbox; the later e-2 overrules it.
    putEvent("e-2", "business_operations", kWritesOperation, shiftOpen(), "Applied", 2);
    EXPECT_FALSE(pending());
}

TEST_F(CashDrawerWritesTest, AWorkScheduleShiftIsNoOpenShift) {
    CashDrawerSnapshot snapshot = completeDrawer();
    snapshot.open_shift_id = "d0d0d0d0-0000-4000-8000-000000000004";
    putRow("cash_shifts", "d0d0d0d0-0000-4000-8000-000000000004",
           {{"point_id", kWritesPoint}, {"schedule_source", " Work_Schedule "}});
    // The shift is in the cache, but its source, trimmed and lower-cased, is work_schedule, so it
    // is treated as if it were not cached.
    EXPECT_EQ(failureOf([&] { requireSnapshotOpenShiftCached(db(), snapshot); }), kOpenShiftNotCachedMessage);
    // The same row without a source passes; failureOf gives "none" when nothing is thrown.
    putRow("cash_shifts", "d0d0d0d0-0000-4000-8000-000000000004", {{"point_id", kWritesPoint}});
    EXPECT_EQ(failureOf([&] { requireSnapshotOpenShiftCached(db(), snapshot); }), "none");
}

}  // namespace
}  // namespace nurv
