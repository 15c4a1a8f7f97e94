/*
 * Drives retrySqliteWriteOnBusy against a real SQLite file and a fake clock, so that waits pass
 * only when a test advances the clock. Most tests use an action that inserts a row and then
 * throws, which shows both how often the write was tried and that a failed try leaves no row
 * behind. The last database test replaces the thrown errors with a lock held by a second
 * connection. The remaining tests check, without a database, which codes and texts count as busy
 * and how long a wait is.
 */
#include "commands/database/pilot_write_retry.h"

#include "commands/database/client_pilot_database.h"
#include "core/base/errors.h"
#include "core/sqlite/sqlite_error.h"
#include "pilot_database_fixture.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace nurv {
namespace {

using std::chrono::milliseconds;

// Adds an open pilot database with an extra one-column table, retry_probe, whose row count shows
// how many writes were committed.
class PilotWriteRetryTest : public testing::PilotDatabaseTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, because openFile and tempPath belong to the base
        // fixture.
        PilotDatabaseTest::SetUp();
        db = openFile(tempPath("retry.db"));
        db->execute("CREATE TABLE retry_probe (n INTEGER)");
    }
    int probeRows() { return db->queryValue("SELECT COUNT(*) FROM retry_probe").get<int>(); }

    std::shared_ptr<SqliteDatabase> db;
};

// Each attempt writes a row and then fails the way `failure` says, until
// `failures` attempts have failed.
struct RetryProbeAction {
    // A pointer, so that the count is shared with the test even if the action is copied.
    int* attempts;
    int failures;
    std::function<void()> failure;
    int operator()(SqliteDatabase& connection) const {
        connection.execute("INSERT INTO retry_probe VALUES (?)", {*attempts});
        // The counter goes up before the failure throws, so failed attempts are counted too. With
        // failures at 3, the attempts that see 0, 1 and 2 throw; the one that sees 3 commits and
        // returns 4.
        if ((*attempts)++ < failures) failure();
        return *attempts;
    }
};

TEST_F(PilotWriteRetryTest, BusyAndLockedCodesAreRepeatedAfterDoublingWaitsOnTheClock) {
    // 5 and 6 are SQLite's BUSY and LOCKED. The others are extended codes with one of these in the
    // low byte: 261 is 5 + 256, 262 is 6 + 256 and 517 is 5 + 2 * 256.
    for (const int code : {5, 6, 261, 262, 517}) {
        SCOPED_TRACE(code);
        db->execute("DELETE FROM retry_probe");
        int attempts = 0;
        RetryProbeAction action{&attempts, 3, [code] { throw SqliteError(code, "database is busy"); }};
        testing::StartedTask<int> write(retrySqliteWriteOnBusy(db, &clock, action));
        for (const int wait : {25, 50, 100}) {
            testing::spinPending();
            const int before = attempts;
            // Stops one millisecond short of the wait, where no new attempt may have been made.
            // The last millisecond is added only after that check.
            clock.advance(milliseconds(wait - 1));
            testing::spinPending();
            EXPECT_EQ(attempts, before) << "attempted before its wait of " << wait << " ms";
            clock.advance(milliseconds(1));
            testing::spinPending();
        }
        ASSERT_TRUE(testing::spinUntil([&] { return write.done(); }));
        EXPECT_EQ(write.result(), 4);
        // Only the committed attempt's row remains.
        EXPECT_EQ(probeRows(), 1);
    }
}

TEST_F(PilotWriteRetryTest, TheSeventhBusyFailureReachesTheWriterAfterSixWaits) {
    int attempts = 0;
    // A hundred failures are more than the retry will sit through, so the write can only end by
    // giving up. Code 0 leaves the message text to mark the error as busy.
    RetryProbeAction action{&attempts, 100, [] { throw SqliteError(0, "database is locked"); }};
    testing::StartedTask<int> write(retrySqliteWriteOnBusy(db, &clock, action));
    milliseconds waited{0};
    for (int round = 0; round < 100 && !write.done(); ++round) {
        testing::spinPending();
        // Leaves before the clock moves again, so that waited does not include a step taken after
        // the write had finished.
        if (write.done()) break;
        clock.advance(milliseconds(25));
        waited += milliseconds(25);
    }
    ASSERT_TRUE(write.done());
    EXPECT_EQ(attempts, 7);
    // Six doubling waits add up to 25 + 50 + 100 + 200 + 400 + 800 = 1575 ms. As the clock moves
    // in steps of 25, the two bounds together admit exactly 1575.
    EXPECT_GE(waited, milliseconds(1575));
    EXPECT_LT(waited, milliseconds(1575 + 25));
    try {
        write.result();
        ADD_FAILURE();
    } catch (const SqliteError& error) {
        EXPECT_STREQ(error.what(), "database is locked");
    }
    EXPECT_EQ(probeRows(), 0);
}

TEST_F(PilotWriteRetryTest, OtherFailuresReachTheWriterAtOnce) {
    struct Case {
        const char* name;
        std::function<void()> failure;
    };
    // 1811 is 19 + 7 * 256, a constraint failure raised by a trigger. The StateError carries a
    // busy text but is not a SqliteError, so its text must not lead to a retry.
    for (const Case& c : {Case{"trigger abort", [] { throw SqliteError(1811, "NURV v3 commands are append-only"); }},
                          Case{"constraint", [] { throw SqliteError(19, "UNIQUE constraint failed"); }},
                          Case{"not the binding's error", [] { throw StateError("database is locked"); }}}) {
        SCOPED_TRACE(c.name);
        int attempts = 0;
        // Only the first attempt would fail, so a wrong retry would succeed and show up as a
        // second attempt and a committed row.
        RetryProbeAction action{&attempts, 1, c.failure};
        testing::StartedTask<int> write(retrySqliteWriteOnBusy(db, &clock, action));
        testing::spinPending();
        EXPECT_TRUE(write.done());
        EXPECT_ANY_THROW(write.result());
        EXPECT_EQ(attempts, 1);
        // No wait may be left on the clock, which rules out a retry that is merely scheduled.
        EXPECT_EQ(clock.pendingCalls(), 0u);
        EXPECT_EQ(probeRows(), 0);
    }
    // A real trigger abort of the pilot schema.
    int calls = 0;
    auto abort = [&calls](SqliteDatabase& connection) {
        ++calls;
        connection.execute("DELETE FROM nurv_v3_delivery_sequence_state");
        connection.execute("INSERT INTO nurv_v3_delivery_sequence_state VALUES ('x', 'y', 1, 'now')");
    };
    // Either statement may be the one the schema refuses. What counts is that a SqliteError
    // arrives after a single call.
    testing::StartedTask<void> refused(retrySqliteWriteOnBusy(db, &clock, abort));
    testing::spinPending();
    ASSERT_TRUE(refused.done());
    EXPECT_THROW(refused.result(), SqliteError);
    EXPECT_EQ(calls, 1);
}

TEST(PilotBusyErrorTest, CodesAndTextsThatCountAsBusy) {
    EXPECT_TRUE(isSqliteBusyError(SqliteError(5, "x")));
    EXPECT_TRUE(isSqliteBusyError(SqliteError(517, "x")));
    EXPECT_TRUE(isSqliteBusyError(SqliteError(262, "x")));
    // The code 19 settles it, although the text alone would count as busy.
    EXPECT_FALSE(isSqliteBusyError(SqliteError(19, "database is locked")));
    EXPECT_TRUE(isSqliteBusyError(SqliteError(0, "SQLITE_BUSY: try later")));
    EXPECT_TRUE(isSqliteBusyError(SqliteError(0, "Database Is Busy")));
    EXPECT_FALSE(isSqliteBusyError(SqliteError(0, "disk I/O error")));
    EXPECT_EQ(pilotBusyRetryDelay(0), milliseconds(25));
    EXPECT_EQ(pilotBusyRetryDelay(5), milliseconds(800));
}

TEST(SqliteBusyErrorTest, AResultCodeDecidesAndTheTextOnlyWithoutOne) {
    struct Row {
        int code;
        const char* text;
        bool busy;
    };
    const std::vector<Row> rows = {
        {5, "x", true},
        {6, "x", true},
        {261, "x", true},  // busy, recovery
        {1, "database is locked", false},
        {10, "database is busy", false},
        {0, "database is locked", true},
        {0, "Query failed: DATABASE IS LOCKED (retry)", true},
        {0, "SQLITE_LOCKED on table", true},
        {0, "sqlite_busy", true},
        {0, "disk I/O error", false},
        {0, "database disk image is malformed", false},
        {0, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.code) + " " + row.text);
        EXPECT_EQ(isSqliteBusyError(SqliteError(row.code, row.text)), row.busy);
    }
}

TEST_F(PilotWriteRetryTest, AWriteLockHeldByAnotherConnectionIsWaitedOut) {
    // A short busy timeout inside SQLite, so that the lock is reported at
    // once and the retry's own waits on the fake clock take over.
    db->executeScript("PRAGMA busy_timeout = 1");
    // locked tells the test that the other connection has written inside its transaction and so
    // holds the write lock. release lets that transaction end.
    std::atomic<bool> locked{false};
    std::atomic<bool> release{false};
    const std::filesystem::path path = tempPath("retry.db");
    std::thread holder([&] {
        std::shared_ptr<SqliteDatabase> other = SqliteDatabase::open(path);
        other->transaction([&] {
            other->execute("INSERT INTO retry_probe VALUES (100)");
            locked = true;
            while (!release) std::this_thread::yield();
        });
    });
    while (!locked) std::this_thread::yield();
    int calls = 0;
    auto write = [&calls](SqliteDatabase& connection) {
        ++calls;
        connection.execute("INSERT INTO retry_probe VALUES (1)");
    };
    testing::StartedTask<void> task(retrySqliteWriteOnBusy(db, &clock, write));
    testing::spinPending();
    // These checks are non-fatal on purpose of control flow: returning from the test here would
    // destroy a thread that has not been joined, which ends the process.
    EXPECT_FALSE(task.done());
    EXPECT_EQ(calls, 0);  // the lock was refused at BEGIN IMMEDIATE
    release = true;
    // Joining before the clock moves makes sure the other transaction has ended by the time the
    // retry runs.
    holder.join();
    clock.advance(milliseconds(25));
    ASSERT_TRUE(testing::spinUntil([&] { return task.done(); }));
    task.result();
    EXPECT_EQ(calls, 1);
    // One row is the holder's 100, the other is the retried write's 1.
    EXPECT_EQ(probeRows(), 2);
}

}  // namespace
}  // namespace nurv
