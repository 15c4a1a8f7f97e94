// Children close cash shifts on real files and are killed (SIGKILL) while
// they read the drawer, stage the close, have committed it or clear its
// intent. Reopened, each point's close is wholly there or wholly absent,
// its expected amount is the kopeck sum of the drawer and the undelivered
// income, and staging the same close again writes nothing.

#include "cash/shifts/drawer/cash_drawer_snapshot_writes.h"
#include "cash/shifts/intents/cash_command_intent.h"
#include "cash/shifts/intents/cash_shift_close_command.h"
#include "cash/shifts/intents/cash_shift_open_command.h"
#include "cash/shifts/intents/offline_cash_chain.h"
#include "core/database/main_database.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/store/stage_entity_cache_change.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/sqlite3_cli.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

// Carries the database folder from the parent to the child process. The child test skips itself
// when it is unset, so an ordinary run of the test binary never enters the endless loop.
const char* const kCrashFolder = "NURV_CASH_CLOSE_CRASH_FOLDER";
// In kopecks this is the 25055 written out in expectedOf; the two must change together.
constexpr double kIncome = 250.55;

// Parent and child both derive their ids from n, so the parent can look up a killed child's rows
// without being told any id. The head must be eight characters to give the UUID shape:
// ("c2c2c2c2", 3) gives c2c2c2c2-0000-4000-8000-000000000003.
std::string crashId(const char* head, int n) {
    char text[64];
    std::snprintf(text, sizeof text, "%s-0000-4000-8000-%012d", head, n);
    return text;
}

// The point's server drawer before the shift: 1000 ₽ plus n kopecks.
double openingOf(int n) { return 1000 + n / 100.0; }
// What the close expects: the opening and the undelivered cash income, in
// whole kopecks.
double expectedOf(int n) { return static_cast<double>(100000 + n + 25055) / 100.0; }

// A new point for each n gives each round a drawer with no earlier shift or income in it, so the
// expected sum depends on n alone.
RentalPoint crashPoint(int n) { return RentalPoint{n, "Точка " + std::to_string(n), crashId("a1a1a1a1", n)}; }

EmployeeRecord crashEmployee() {
    EmployeeRecord employee;
    employee.id = 41;
    employee.name = "Анна Петрова";
    employee.local_ref = "e4e4e4e4-0000-4000-8000-000000000001";
    return employee;
}

// Version and hash are both filled in because an opening without a complete server basis is
// refused. The observation time is midnight UTC on 2026-01-01, before the opening at 08:00.
CashDrawerSnapshot serverDrawerOf(int n) {
    CashDrawerSnapshot snapshot;
    snapshot.point_id = crashPoint(n).external_id.value();
    snapshot.initialized = true;
    snapshot.opening_amount = Money::fromRoubles(openingOf(n));
    snapshot.current_amount = Money::fromRoubles(openingOf(n));
    snapshot.drawer_version = 7;
    snapshot.drawer_hash = std::string(64, 'c');
    snapshot.observed_at = Instant::fromMillisSinceEpoch(1767225600000);
    return snapshot;
}

// The count is copied from the drawer passed in, so "matches" holds whatever was read. Time and
// ids are fixed for a given n, which lets the parent rebuild the very same close later and have it
// recognised as a repeat.
CashShiftCloseInput closeOf(int n, const CashDrawerSnapshot& drawer) {
    CashShiftCloseInput close;
    close.decision = "matches";
    close.drawer = drawer;
    close.employee = crashEmployee();
    close.at = *Instant::parseIso8601("2026-01-01T20:00:00Z");
    close.operationId = crashId("c2c2c2c2", n);
    close.countedAmount = Money::fromRoubles(drawer.current_amount.roubles());
    close.point = crashPoint(n);
    close.shiftId = crashId("b2b2b2b2", n);
    return close;
}

// Goes by the file's path instead of the store's own connection. No output becomes an empty
// string, which fails the comparison with "ok".
std::string sqliteLine(const std::filesystem::path& file, const std::string& sql) {
    const std::vector<std::string> lines = testing::sqlite3Lines(file, sql);
    return lines.empty() ? std::string() : lines.front();
}

// The parent parses this "word number" form. The flush is needed because stdout is a pipe here and
// would be buffered in blocks: the parent would wait for steps the child had long passed.
void report(const char* step, int n) {
    std::printf("%s %d\n", step, n);
    std::fflush(stdout);
}

// Run only as the child of the test below.
TEST(CashShiftCloseCrashChild, ClosesShiftsUntilKilled) {
    const char* folder = std::getenv(kCrashFolder);
    if (folder == nullptr) GTEST_SKIP() << "runs only as the crash test's child";
    MainDatabase database(testing::dataLocationIn(folder));
    testing::FakeClock clock;
    BusinessOperationStore store(
        database, [] { return std::optional<std::string>("u-1"); }, {}, clock);
    const std::shared_ptr<SqliteDatabase> db = store.openPreparedDatabase();
    // The loop has no end of its own; the parent's SIGKILL stops it. Points are worked strictly in
    // order, so the parent may stop looking at the first n that has no opening.
    for (int n = 1;; ++n) {
        const RentalPoint point = crashPoint(n);
        saveAuthoritativeDrawerSnapshot(*db, serverDrawerOf(n));
        CashShiftOpenInput open;
        open.decision = "matches";
        open.drawer = serverDrawerOf(n);
        open.employee = crashEmployee();
        open.at = *Instant::parseIso8601("2026-01-01T08:00:00Z");
        open.operationId = crashId("c1c1c1c1", n);
        open.point = point;
        open.shiftId = crashId("b2b2b2b2", n);
        buildCashShiftOpenCommand(store, open);
        // Staged after the server drawer was saved and never merged into it, so the close has to
        // add it: for n = 1, 1000.01 + 250.55 = 1250.56.
        EntityCacheChange income;
        income.entityId = crashId("d1d1d1d1", n);
        income.entityType = "cash_operations";
        income.payload = {{"id", income.entityId},    {"point_id", point.external_id.value()},
                          {"type", "income"},         {"amount", kIncome},
                          {"payment_method", "cash"}, {"revision", 1}};
        stageEntityCacheChange(store, income);
        // "read" and "staging" are printed before their work, "committed" and "cleared" after it.
        // A kill after "staging" may therefore find the close there or not, while one after
        // "committed" must find it.
        report("read", n);
        const CashDrawerSnapshot drawer = readServerDrawerForCommand(store.entityCache(), point);
        report("staging", n);
        buildCashShiftCloseCommand(store, closeOf(n, drawer));
        report("committed", n);
        // The server applies the chain and answers its drawer; the intents
        // are then cleared one by one.
        db->execute("UPDATE next_outbox_events SET status = 'Applied' WHERE status = 'Pending'");
        // The answered drawer keeps the amount the close was computed from and takes a higher
        // version than the 7 it started with.
        CashDrawerSnapshot after = serverDrawerOf(n);
        after.current_amount = drawer.current_amount;
        after.drawer_version = 9;
        saveAuthoritativeDrawerSnapshot(*db, after);
        // Two intents, the opening's and the close's, give two "cleared" reports; with read,
        // staging and committed that makes the five steps a point.
        for (const std::string& operationId : {open.operationId, crashId("c2c2c2c2", n)}) {
            clearSettledCashCommandIntent(store.entityCache(), operationId);
            report("cleared", n);
        }
    }
}

// A pid of -1 means there is no process to kill: either none was started or it has been reaped.
struct CloseCrashChild {
    pid_t pid = -1;
    std::FILE* output = nullptr;
};

CloseCrashChild startCloseCrashChild(const std::string& folder) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    const pid_t pid = ::fork();
    // The child replaces itself with a fresh run of this same binary, filtered to the one child
    // test. The shard variables are dropped because a shard could leave that test out. If exec
    // fails, _exit ends the copy without running the parent's exit handlers.
    if (pid == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::setenv(kCrashFolder, folder.c_str(), 1);
        ::unsetenv("GTEST_TOTAL_SHARDS");
        ::unsetenv("GTEST_SHARD_INDEX");
        ::execl("/proc/self/exe", "crash-child", "--gtest_filter=CashShiftCloseCrashChild.*", nullptr);
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // The parent gave up its write end before any later fork, so no sibling holds it open and
    // reading ends at EOF once this child dies.
    return CloseCrashChild{pid, ::fdopen(pipeEnds[0], "r")};
}

class CashShiftCloseCrashTest : public testing::TempDirTest {};

TEST_F(CashShiftCloseCrashTest, EachCloseIsWhollyThereOrAbsentAfterAKill) {
    // Each child is killed once it has reported that many steps (five a
    // point), so the kill lands at each step and between them.
    const int killAfter[] = {1, 2, 3, 4, 5, 7, 9, 13, 18, 24};
    std::vector<std::pair<int, CloseCrashChild>> children;
    // A failed ASSERT returns from the test at once and would leave endless children running; this
    // destructor ends them. The pid check is vital: kill(-1, SIGKILL) would signal every process
    // the user may signal.
    struct KillLeftovers {
        std::vector<std::pair<int, CloseCrashChild>>& children;
        ~KillLeftovers() {
            for (auto& entry : children) {
                if (entry.second.pid <= 0) continue;
                ::kill(entry.second.pid, SIGKILL);
                ::waitpid(entry.second.pid, nullptr, 0);
            }
        }
    } leftovers{children};
    // Each run has its own folder named after its step count, so the counts must differ; the
    // checking loop finds the database again by that name.
    for (const int steps : killAfter) {
        const std::string folder = (tempDir() / ("run" + std::to_string(steps))).string();
        std::filesystem::create_directories(folder);
        children.emplace_back(steps, startCloseCrashChild(folder));
        ASSERT_GT(children.back().second.pid, 0);
    }
    for (auto& [steps, child] : children) {
        int reported = 0;
        char line[128];
        // Only the step lines count, not the test runner's own output.
        while (reported < steps && std::fgets(line, sizeof line, child.output) != nullptr) {
            // The width 15 leaves room for the terminating zero.
            char word[16];
            int n = 0;
            if (std::sscanf(line, "%15s %d", word, &n) != 2) continue;
            const std::string step = word;
            // Parsing alone is not enough: the runner's "[----------] 1 test from ..." also reads
            // as a word and a number.
            if (step == "read" || step == "staging" || step == "committed" || step == "cleared") ++reported;
        }
        ::kill(child.pid, SIGKILL);
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        // Cleared before the assertions below, since a failure there runs KillLeftovers, and a
        // reaped pid may already belong to another process.
        child.pid = -1;
        std::fclose(child.output);
        // The reading loop also ends at EOF, so a child that died early shows up here as too few
        // steps.
        ASSERT_EQ(reported, steps) << "the child stopped before its steps";
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    for (const int steps : killAfter) {
        const std::string folder = (tempDir() / ("run" + std::to_string(steps))).string();
        MainDatabase database(testing::dataLocationIn(folder));
        testing::FakeClock clock;
        BusinessOperationStore store(
            database, [] { return std::optional<std::string>("u-1"); }, {}, clock);
        SqliteDatabase& db = *store.openPreparedDatabase();
        const std::filesystem::path file = db.path();
        EXPECT_EQ(sqliteLine(file, "PRAGMA integrity_check"), "ok") << steps;
        const auto value = [&db](const std::string& sql, const std::string& id) {
            return jsonTextForm(db.queryValue(sql, {id}));
        };
        // Compared below as a minimum, because the child may commit more before the kill arrives.
        // For 13 steps it is (13 - 3) / 5 + 1 = 3: the commits at steps 3, 8 and 13.
        int closes = 0;
        // The child went on while the parent read its steps: every point it
        // started (its opening staged) is looked at.
        for (int n = 1;; ++n) {
            if (value("SELECT COUNT(*) FROM next_entity_cache WHERE entity_id = ?", crashId("c1c1c1c1", n)) == "0")
                break;
            const std::string operationId = crashId("c2c2c2c2", n);
            const std::string shiftId = crashId("b2b2b2b2", n);
            const std::string where = "run " + std::to_string(steps) + " point " + std::to_string(n);
            const std::string rows = value(
                "SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'business_operations' AND entity_id = ?",
                operationId);
            const std::string events =
                value("SELECT COUNT(*) FROM next_outbox_events WHERE entity_id = ?", operationId);
            const std::string shift = value(
                "SELECT json_extract(payload_json, '$.status') FROM next_entity_cache WHERE entity_type = "
                "'cash_shifts' AND entity_id = ?",
                shiftId);
            const std::string intent = value("SELECT COUNT(*) FROM app_meta WHERE key = ?",
                                             std::string(kCashCommandIntentKeyPrefix) + operationId);
            // Without the operation row, no other trace of the close may exist. The intent is
            // checked on this side only: after a commit the child may already have cleared it, so
            // either state is right.
            if (rows == "0") {
                EXPECT_EQ(events, "0") << where;
                EXPECT_EQ(intent, "0") << where;
                EXPECT_NE(shift, "closed") << where;
                continue;
            }
            ++closes;
            EXPECT_EQ(rows, "1") << where;
            EXPECT_EQ(events, "1") << where;
            EXPECT_EQ(shift, "closed") << where;
            // The stored count came from the drawer the child read, so this checks that sum. For n
            // = 3 it is 125058 / 100 = 1250.58, one division of whole kopecks instead of a sum of
            // inexact fractions.
            EXPECT_EQ(value("SELECT json_extract(payload_json, '$.observed_actual_amount') FROM next_entity_cache "
                            "WHERE entity_id = ?",
                            operationId),
                      jsonTextForm(Json(expectedOf(n))))
                << where;
            // The same close staged again (the drawer the child read) writes nothing.
            const std::string before =
                sqliteLine(file,
                           "SELECT COUNT(*) || '|' || (SELECT COUNT(*) FROM next_entity_cache) || '|' || (SELECT "
                           "COUNT(*) FROM app_meta) FROM next_outbox_events");
            // Rebuilt by hand instead of read again, since the saved drawer may by now be the
            // server's later answer. It has to match what the child saw: the income included and
            // the shift open at revision 1.
            CashDrawerSnapshot read = serverDrawerOf(n);
            read.current_amount = Money::fromRoubles(expectedOf(n));
            read.open_shift_id = shiftId;
            read.open_shift_revision = 1;
            // An exception is recorded as a failure of this point, and the remaining points and
            // runs are still checked.
            try {
                const StagedCashCommand repeat = buildCashShiftCloseCommand(store, closeOf(n, read));
                EXPECT_TRUE(repeat.alreadyStaged) << where;
            } catch (const std::exception& error) {
                ADD_FAILURE() << where << ": " << error.what();
            }
            // Events, cache rows and app_meta rows are counted together, so a repeat that wrote
            // back a cleared intent would be noticed too.
            EXPECT_EQ(sqliteLine(file,
                                 "SELECT COUNT(*) || '|' || (SELECT COUNT(*) FROM next_entity_cache) || '|' || "
                                 "(SELECT COUNT(*) FROM app_meta) FROM next_outbox_events"),
                      before)
                << where;
        }
        // Point n's close was reported committed at step 5 (n - 1) + 3.
        EXPECT_GE(closes, steps >= 3 ? (steps - 3) / 5 + 1 : 0) << steps;
        database.open()->close();
    }
}

}  // namespace
}  // namespace nurv
