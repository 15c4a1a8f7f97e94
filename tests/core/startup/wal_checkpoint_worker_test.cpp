// The application's checkpoints of the main database's write-ahead log: a
// commit on the window's thread that leaves the log past its size copies
// nothing back; a quiet second later the checkpoint runs on a worker thread
// and copies the whole log; a stream of commits postpones it 5 s at most.

#include "core/startup/wal_checkpoint_worker.h"

#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"

#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <vector>

namespace nurv::testing {
namespace {

using namespace std::chrono_literals;

class WalCheckpointWorkerTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        checkpointMainDatabaseInBackground(clock, [this](const std::filesystem::path& file) {
            const WalCheckpointResult result = checkpointWalFile(file);
            const std::lock_guard lock(mutex);
            runs.push_back({QThread::currentThread(), result});
        });
    }
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        setMainDatabaseCheckpointRequest({});
        TempDirTest::TearDown();
    }
    // The worker's checkpoints so far, once those started have ended.
    std::size_t finishedRuns() {
        QThreadPool::globalInstance()->waitForDone();
        const std::lock_guard lock(mutex);
        return runs.size();
    }
    static void insertBlobs(SqliteDatabase& db, int count) {
        db.transaction([&] {
            for (int i = 0; i < count; ++i) db.execute("INSERT INTO wal_rows (body) VALUES (zeroblob(4000))");
        });
    }

    struct Run {
        QThread* thread = nullptr;
        WalCheckpointResult result;
    };
    FakeClock clock;
    std::mutex mutex;
    std::vector<Run> runs;
};

TEST_F(WalCheckpointWorkerTest, AQuietSecondAfterALargeCommitCheckpointsOnAWorker) {
    MainDatabase database(dataLocationIn(tempDir()));
    const std::shared_ptr<SqliteDatabase> db = database.open();
    db->executeScript("CREATE TABLE wal_rows (id INTEGER PRIMARY KEY, body BLOB)");
    // Some 1200 pages in one commit on this, the window's, thread.
    insertBlobs(*db, 1200);
    EXPECT_EQ(finishedRuns(), 0u) << "the commit copied nothing back itself";
    clock.advance(999ms);
    EXPECT_EQ(finishedRuns(), 0u);
    clock.advance(1ms);
    ASSERT_EQ(finishedRuns(), 1u);
    EXPECT_NE(runs[0].thread, QCoreApplication::instance()->thread());
    EXPECT_FALSE(runs[0].result.busy);
    EXPECT_GE(runs[0].result.logFrames, kWalCheckpointPages);
    EXPECT_EQ(runs[0].result.checkpointedFrames, runs[0].result.logFrames);
    // Nothing more is asked for until the log grows past its size again.
    clock.advance(10s);
    EXPECT_EQ(finishedRuns(), 1u);
}

TEST_F(WalCheckpointWorkerTest, CommitsWithoutAQuietSecondPostponeTheCheckpointFiveSecondsAtMost) {
    MainDatabase database(dataLocationIn(tempDir()));
    const std::shared_ptr<SqliteDatabase> db = database.open();
    db->executeScript("CREATE TABLE wal_rows (id INTEGER PRIMARY KEY, body BLOB)");
    insertBlobs(*db, 1200);
    // A commit every 0.9 s, each leaving the log past its size: no quiet
    // second, and the one at 5.4 s is past the longest delay.
    for (int commit = 1; commit <= 5; ++commit) {
        clock.advance(900ms);
        insertBlobs(*db, 1);
        EXPECT_EQ(finishedRuns(), 0u) << "commit " << commit;
    }
    clock.advance(900ms);
    insertBlobs(*db, 1);
    ASSERT_EQ(finishedRuns(), 1u);
    EXPECT_NE(runs[0].thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(runs[0].result.checkpointedFrames, runs[0].result.logFrames);
}

}  // namespace
}  // namespace nurv::testing
