/*
 * Runs the demo data reset against a local fake HTTP server and a temporary folder, then checks
 * which files survive, which epoch is stored and which epoch the state reports. The fixture builds
 * settings that point at its own folder, clock and state; a typical test fills the folder, runs
 * the reset task to its end and compares listings and file texts. The timeout and endless-answer
 * tests start the task without waiting, because they act while the request is still open. The
 * state links the reset to the header watcher: the epoch the reset leaves there is what later
 * response headers are compared with.
 */
#include "core/async/async_completion.h"
#include "core/startup/demo_data_reset.h"
#include "core/startup/demo_epoch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

namespace fs = std::filesystem;
using testing::FakeClock;
using testing::FakeHttpServer;
using testing::FakeResponse;

// Both values have the accepted form of eight digits, a dash and eight lower-case hex digits. They
// differ, so a test can tell whether the stored or the served epoch won.
constexpr const char* kOldEpoch = "20260101-0123abcd";
constexpr const char* kNewEpoch = "20260102-89abcdef";

// Parent folders are made on the way, so callers can name nested files directly. Binary mode keeps
// "\r\n" and lone "\n" byte for byte, and the temporary stream closes at the end of the statement,
// so the text is on disk before the next step reads it.
void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// An absent file gives "<missing>", which keeps it apart from an empty one in a failed comparison.
std::string readText(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return "<missing>";
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// The names under `folder`, relative, sub-folders included.
std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> names;
    // The iterator's constructor throws on a missing folder, so that case is answered with an
    // empty set first.
    if (!fs::exists(folder)) return names;
    // By default this iterator does not descend into symlinked folders, so a link would show up as
    // one name and not as the contents of its target.
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        // The generic form uses forward slashes on every platform, which lets the tests expect
        // names such as "KaristoNext/karisto_next.db".
        names.insert(fs::relative(it->path(), folder).generic_string());
    }
    return names;
}

TEST(DemoEpochTest, OnlyDigitsDashAndLowerHexFormAnEpoch) {
    // The form is checked, not the calendar: all zeros pass. "2026010-10123abcd" has the right
    // length and only permitted characters, but its dash sits one place early. The last row starts
    // with non-ASCII digits, which must not count as digits.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"20260101-0123abcd", true},   {"00000000-00000000", true},
        {"20260101-0123ABCD", false},  {"20260101-0123abcd ", false},
        {"20260101-0123abcdx", false}, {"x20260101-0123abcd", false},
        {"2026010-10123abcd", false},  {"20260101_0123abcd", false},
        {"20260101-0123abcg", false},  {"", false},
        {"٢٠٢٦0101-0123abcd", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(isDemoEpoch(text), expected) << text;
}

TEST(DemoEpochTest, FirstHeaderSetsTheEpochAndADifferentLaterOneRaisesTheNotice) {
    DemoEpochState state;
    int raised = 0;
    // Only notifications carrying true are counted, so the count shows how often the notice was
    // raised and not merely that it is up.
    state.demoEpochChanged().addListener([&](const bool& value) { raised += value ? 1 : 0; });

    watchDemoEpochHeader({{"Content-Type", "application/json"}}, state);
    // This value is refused for its upper-case hex digits, so it does not become the first epoch.
    watchDemoEpochHeader({{"X-NURV-Demo-Epoch", "20260101-0123ABCD"}}, state);
    EXPECT_FALSE(state.currentDemoEpoch());

    // Header names match in any letter case and blanks around the value are trimmed; this is the
    // first value that sets the epoch.
    watchDemoEpochHeader({{"X-Nurv-Demo-Epoch", std::string("  ") + kOldEpoch + " "}}, state);
    EXPECT_EQ(state.currentDemoEpoch(), kOldEpoch);
    EXPECT_FALSE(state.demoEpochChanged().value());

    watchDemoEpochHeader({{"x-nurv-demo-epoch", kOldEpoch}}, state);
    EXPECT_FALSE(state.demoEpochChanged().value());

    watchDemoEpochHeader({{"x-nurv-demo-epoch", kNewEpoch}}, state);
    EXPECT_TRUE(state.demoEpochChanged().value());
    // A different epoch raises the notice but does not replace the current one, which stays what
    // this run began with.
    EXPECT_EQ(state.currentDemoEpoch(), kOldEpoch);
    EXPECT_EQ(raised, 1);

    // Once raised it stays, whatever later responses say.
    watchDemoEpochHeader({{"x-nurv-demo-epoch", kOldEpoch}}, state);
    EXPECT_TRUE(state.demoEpochChanged().value());
    EXPECT_EQ(raised, 1);
}

class DemoResetTest : public testing::TempDirTest {
protected:
    // The name matters: the reset only works on folders it recognises, and this one begins with
    // the accepted prefix "nurv_demo_test".
    fs::path folder() const { return tempPath("nurv_demo_test_data"); }

    // The clock and state are passed as raw pointers to fixture members, so the settings and any
    // task made from them must end before the fixture does. The deletion function is left unset
    // here; tests that need a failing deletion supply their own.
    DemoResetSettings settings(const std::string& baseUrl) {
        DemoResetSettings s;
        s.demoEdition = true;
        s.folder = folder();
        s.baseUrl = baseUrl;
        s.clock = &clock_;
        s.state = &state_;
        return s;
    }

    // A data folder as the application leaves it: the main database with its
    // journal files, a nested folder, loose files and the guide state.
    void fillFolder(const std::optional<std::string>& storedEpoch) {
        writeText(folder() / "nurv_guide.json", R"({"enabled":false})");
        writeText(folder() / "KaristoNext" / "karisto_next.db", "db");
        writeText(folder() / "KaristoNext" / "karisto_next.db-wal", "wal");
        writeText(folder() / "KaristoNext" / "karisto_next.db-shm", "shm");
        writeText(folder() / "KaristoNext" / "wheel_tick.wav", "RIFF");
        writeText(folder() / "karisto_v3_client_pilot.db", "pilot");
        writeText(folder() / "backups" / "deep" / "copy.db", "copy");
        writeText(folder() / "karisto_debug.log", "[t] x");
        // Without a value no epoch file is written, which is how a first start looks to the reset.
        if (storedEpoch) writeText(folder() / kDemoEpochFileName, *storedEpoch);
    }

    // Blocks until the task has ended. An exception from the task comes out here, which the
    // unreadable-file test relies on.
    void run(DemoResetSettings s) { testing::runTask(resetDemoDataOnNewEpoch(std::move(s))); }

    FakeClock clock_;
    DemoEpochState state_;
};

TEST_F(DemoResetTest, FirstStartWithAReachableServerEmptiesTheFolderButTheGuideState) {
    FakeHttpServer server;
    server.route("GET", "/health", FakeResponse::json(200, {{"status", "ok"}, {"demo_epoch", kNewEpoch}}));
    fillFolder(std::nullopt);
    // A link to a folder outside: the link goes, its target stays.
    writeText(tempPath("outside") / "keep.txt", "mine");
    fs::create_directory_symlink(tempPath("outside"), folder() / "linked");

    // The two extra slashes must not reach the request: the path is still expected to be exactly
    // "/health".
    run(settings(server.baseUrl() + "//"));

    // "linked" has to be gone from the listing as well; the later check of keep.txt shows that
    // deletion did not go through the link.
    EXPECT_EQ(listing(folder()), (std::set<std::string>{"demo_epoch.txt", "nurv_guide.json"}));
    EXPECT_EQ(readText(folder() / "nurv_guide.json"), R"({"enabled":false})");
    EXPECT_EQ(readText(folder() / kDemoEpochFileName), kNewEpoch);
    EXPECT_EQ(readText(tempPath("outside") / "keep.txt"), "mine");
    EXPECT_EQ(state_.currentDemoEpoch(), kNewEpoch);
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/health");
}

TEST_F(DemoResetTest, MissingFolderIsCreatedWithTheEpochFile) {
    FakeHttpServer server;
    server.route("GET", "/health", FakeResponse::json(200, {{"demo_epoch", kNewEpoch}}));
    run(settings(server.baseUrl()));
    EXPECT_EQ(readText(folder() / kDemoEpochFileName), kNewEpoch);
}

// Each case starts with an old stored epoch. An answer that counts leads to a wipe and the new
// epoch, while one that does not leaves files and stored epoch as they were.
TEST_F(DemoResetTest, HealthAnswersDecideWhetherTheServerNamedAnEpoch) {
    struct Case {
        const char* name;
        FakeResponse response;
        bool counts;
    };
    std::vector<Case> cases;
    // The HTTP status plays no part: a well-formed epoch in a 500 answer still counts.
    cases.push_back({"status 500 with an epoch", FakeResponse::json(500, {{"demo_epoch", kNewEpoch}}), true});
    cases.push_back({"upper-case hex", FakeResponse::json(200, {{"demo_epoch", "20260102-89ABCDEF"}}), false});
    cases.push_back({"suffix", FakeResponse::json(200, {{"demo_epoch", std::string(kNewEpoch) + "-x"}}), false});
    // Unlike the header value, the JSON value is not trimmed, so one leading blank is enough to
    // refuse it.
    cases.push_back({"padded", FakeResponse::json(200, {{"demo_epoch", std::string(" ") + kNewEpoch}}), false});
    cases.push_back({"number", FakeResponse::json(200, {{"demo_epoch", 20260102}}), false});
    cases.push_back({"no member", FakeResponse::json(200, {{"status", "ok"}}), false});
    cases.push_back({"array", FakeResponse::json(200, Json::array({kNewEpoch})), false});
    cases.push_back({"not json", FakeResponse::text(200, "demo_epoch=20260102-89abcdef"), false});
    // The epoch member itself is well formed here. The single byte 0xFF in another member makes
    // the whole body invalid UTF-8, and then nothing in it is used.
    cases.push_back({"malformed utf-8",
                     FakeResponse::text(200, std::string(R"({"demo_epoch":")") + kNewEpoch + "\",\"x\":\"\xff\"}"),
                     false});
    cases.push_back({"connection reset", FakeResponse::reset(), false});

    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server;
        server.route("GET", "/health", c.response);
        fillFolder(std::string(kOldEpoch) + "\n");
        // A state per case is needed, because the fixture's state would carry the epoch of an
        // earlier case into the next one.
        DemoEpochState state;
        auto s = settings(server.baseUrl());
        s.state = &state;
        run(s);
        if (c.counts) {
            EXPECT_EQ(listing(folder()), (std::set<std::string>{"demo_epoch.txt", "nurv_guide.json"}));
            EXPECT_EQ(state.currentDemoEpoch(), kNewEpoch);
        } else {
            EXPECT_TRUE(fs::exists(folder() / "KaristoNext" / "karisto_next.db-wal"));
            EXPECT_TRUE(fs::exists(folder() / "backups" / "deep" / "copy.db"));
            // With no usable answer the file is not even normalised: its trailing newline is still
            // there, although the state holds the epoch without it.
            EXPECT_EQ(readText(folder() / kDemoEpochFileName), std::string(kOldEpoch) + "\n");
            EXPECT_EQ(state.currentDemoEpoch(), kOldEpoch);
        }
        fs::remove_all(folder());
    }
}

TEST_F(DemoResetTest, SameEpochDeletesNothingButRewritesTheFile) {
    FakeHttpServer server;
    server.route("GET", "/health", FakeResponse::json(200, {{"demo_epoch", kOldEpoch}}));
    // The stored text is trimmed before it is compared, so blanks and "\r\n" do not make it a
    // different epoch. The rewrite then leaves the bare 17 characters.
    fillFolder(std::string("  ") + kOldEpoch + "\r\n");
    const auto before = listing(folder());
    run(settings(server.baseUrl()));
    EXPECT_EQ(listing(folder()), before);
    EXPECT_EQ(readText(folder() / kDemoEpochFileName), kOldEpoch);
    EXPECT_EQ(state_.currentDemoEpoch(), kOldEpoch);
}

TEST_F(DemoResetTest, UnreachableServerKeepsEverythingAndTheStoredEpoch) {
    fillFolder(kOldEpoch);
    const auto before = listing(folder());
    run(settings("http://127.0.0.1:" + std::to_string(FakeHttpServer::refusedPort())));
    EXPECT_EQ(listing(folder()), before);
    // The stored epoch becomes the current one even without an answer, so later response headers
    // still have something to differ from.
    EXPECT_EQ(state_.currentDemoEpoch(), kOldEpoch);
}

TEST_F(DemoResetTest, AnAnswerLaterThanFourSecondsCountsAsNone) {
    FakeHttpServer server;
    server.route("GET", "/health", FakeResponse::hang());
    fillFolder(std::nullopt);
    const auto before = listing(folder());

    Completion<void> done;
    auto driver = completeFrom(resetDemoDataOnNewEpoch(settings(server.baseUrl())), done);
    // The clock may move only after the request has arrived. Advancing it earlier could happen
    // before the time limit began to run.
    ASSERT_TRUE(testing::spinUntil([&] { return server.requestCount() == 1; }));
    // One millisecond short of the limit the task must still be waiting; the last millisecond then
    // ends it.
    clock_.advance(kDemoHealthTimeout - std::chrono::milliseconds(1));
    testing::spinPending();
    EXPECT_FALSE(done.isDone());
    clock_.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(testing::spinUntil([&] { return done.isDone(); }));
    testing::runTask(done.wait());

    EXPECT_EQ(listing(folder()), before);
    // Nothing was stored and nothing was answered, so there is no epoch to report.
    EXPECT_FALSE(state_.currentDemoEpoch());
}

// An answer that never ends is cut at the health answer's byte bound (plus
// what the loopback connection buffers) and counts as none.
TEST_F(DemoResetTest, AnEndlessAnswerIsCutAtItsBoundAndCountsAsNone) {
    FakeHttpServer server;
    // The body is sent in 64 KiB blocks of blanks. Blanks may precede any JSON value, so the
    // content alone never shows that the answer is useless.
    server.route("GET", "/health", FakeResponse::endless(200, QByteArray(64 * 1024, ' ')));
    fillFolder(std::nullopt);
    const auto before = listing(folder());
    // The allowance on top of the limit is 48 MiB, or 50331648 bytes, since the server counts what
    // it has sent and not what the client has read.
    const std::int64_t most = kDemoHealthByteLimit + 48 * 1024 * 1024;

    Completion<void> done;
    auto driver = completeFrom(resetDemoDataOnNewEpoch(settings(server.baseUrl())), done);
    // The wait ends on either outcome, so a reader without a bound fails with the message below
    // and does not just run out of time. The fake clock is not advanced here, so the time limit is
    // not what ends the request.
    ASSERT_TRUE(testing::spinUntil([&] { return done.isDone() || server.endlessBytesSent() > most; }));
    ASSERT_TRUE(done.isDone()) << "still reading after " << server.endlessBytesSent() << " bytes";
    testing::runTask(done.wait());
    EXPECT_LE(server.endlessBytesSent(), most);
    EXPECT_EQ(listing(folder()), before);
    EXPECT_FALSE(state_.currentDemoEpoch());
}

TEST_F(DemoResetTest, ForeignFoldersAndOtherEditionsAreNeverTouched) {
    FakeHttpServer server;
    server.route("GET", "/health", FakeResponse::json(200, {{"demo_epoch", kNewEpoch}}));
    struct Case {
        const char* name;
        std::string folderName;
        bool demoEdition;
    };
    // The name must match exactly: neither another letter case of the prefix nor a suffix after
    // "NURV Demo" is accepted. The last case has the right folder name and is refused for the
    // edition alone.
    const std::vector<Case> cases = {
        {"foreign name", "Documents", true},
        {"prefix in another case", "NURV_demo_test", true},
        {"demo name with suffix", "NURV Demo old", true},
        {"stable edition", "NURV Demo", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path foreign = tempPath(c.folderName);
        writeText(foreign / "KaristoNext" / "karisto_next.db", "db");
        writeText(foreign / "notes.txt", "mine");
        auto s = settings(server.baseUrl());
        s.folder = foreign;
        s.demoEdition = c.demoEdition;
        run(s);
        EXPECT_EQ(listing(foreign), (std::set<std::string>{"KaristoNext", "KaristoNext/karisto_next.db", "notes.txt"}));
        EXPECT_FALSE(state_.currentDemoEpoch());
        fs::remove_all(foreign);
    }
    // Edition and folder are judged before any request is made, so the server never hears from
    // these runs.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(DemoResetTest, TheDemoFolderNameItselfIsAccepted) {
    EXPECT_TRUE(isDemoResetFolder(tempPath("NURV Demo")));
    EXPECT_TRUE(isDemoResetFolder(tempPath("nurv_demo_test")));
    // Appending an empty component leaves a trailing separator, and the last component of such a
    // path is empty, so the name no longer matches.
    EXPECT_FALSE(isDemoResetFolder(tempPath("NURV Demo") / ""));
}

TEST_F(DemoResetTest, ADatabaseThatCannotBeDeletedKeepsItsJournalsAndTheOldEpoch) {
    FakeHttpServer server;
    server.route("GET", "/health", FakeResponse::json(200, {{"demo_epoch", kNewEpoch}}));
    fillFolder(kOldEpoch);
    auto s = settings(server.baseUrl());
    const fs::path database = folder() / "KaristoNext" / "karisto_next.db";
    // Stands in for a database held open by another process: just this path is refused, the others
    // are really deleted.
    s.removePath = [&](const fs::path& path) {
        if (path == database) return false;
        std::error_code error;
        fs::remove(path, error);
        // Removing a path that does not exist sets no error, so it counts as success.
        return !error;
    };
    run(s);

    // The journals stay because a WAL file can hold committed changes that are not yet in the
    // database file. Unrelated entries such as wheel_tick.wav and the backups are deleted all the
    // same.
    EXPECT_EQ(listing(folder()),
              (std::set<std::string>{"KaristoNext", "KaristoNext/karisto_next.db", "KaristoNext/karisto_next.db-shm",
                                     "KaristoNext/karisto_next.db-wal", "demo_epoch.txt", "nurv_guide.json"}));
    EXPECT_EQ(readText(folder() / "KaristoNext" / "karisto_next.db-wal"), "wal");
    // The next start wipes again; a response of the new epoch raises the notice.
    EXPECT_EQ(readText(folder() / kDemoEpochFileName), kOldEpoch);
    EXPECT_EQ(state_.currentDemoEpoch(), kOldEpoch);
    watchDemoEpochHeader({{"x-nurv-demo-epoch", kNewEpoch}}, state_);
    EXPECT_TRUE(state_.demoEpochChanged().value());
}

TEST_F(DemoResetTest, OtherEntriesThatCannotBeDeletedStayAndTheEpochIsStillWritten) {
    FakeHttpServer server;
    server.route("GET", "/health", FakeResponse::json(200, {{"demo_epoch", kNewEpoch}}));
    fillFolder(kOldEpoch);
    auto s = settings(server.baseUrl());
    // This is a database file too, yet keeping it does not hold back the new epoch, unlike
    // karisto_next.db in the test above.
    const fs::path held = folder() / "karisto_v3_client_pilot.db";
    s.removePath = [&](const fs::path& path) {
        if (path == held) return false;
        std::error_code error;
        fs::remove(path, error);
        return !error;
    };
    run(s);
    EXPECT_EQ(listing(folder()),
              (std::set<std::string>{"demo_epoch.txt", "karisto_v3_client_pilot.db", "nurv_guide.json"}));
    EXPECT_EQ(readText(folder() / kDemoEpochFileName), kNewEpoch);
    EXPECT_EQ(state_.currentDemoEpoch(), kNewEpoch);
}

TEST_F(DemoResetTest, JournalsOfADeletedDatabaseGoAndLoneJournalsToo) {
    writeText(folder() / "a.db", "a");
    writeText(folder() / "a.db-wal", "wal");
    writeText(folder() / "b.db", "b");
    writeText(folder() / "b.db-shm", "shm");
    writeText(folder() / "orphan.db-wal", "wal");
    std::vector<std::string> order;
    // The wipe is called directly, without server or epoch, so that the order of the deletion
    // attempts can be recorded.
    wipeFolderEntries(folder(), std::nullopt, [&](const fs::path& path) {
        order.push_back(path.filename().string());
        if (path.filename() == "b.db") return false;
        std::error_code error;
        fs::remove(path, error);
        return !error;
    });
    EXPECT_EQ(listing(folder()), (std::set<std::string>{"b.db", "b.db-shm"}));
    // A name that was never tried gets the position order.size(), past every real one. The listing
    // above is what proves that a.db-wal is gone.
    const auto position = [&](const std::string& name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    // The database must go first: only when its deletion has succeeded is it known that the
    // journal may follow.
    EXPECT_LT(position("a.db"), position("a.db-wal"));
    // The journal of the kept database is not even attempted.
    EXPECT_EQ(std::count(order.begin(), order.end(), "b.db-shm"), 0);
}

TEST_F(DemoResetTest, AnUnreadableEpochFileFailsTheStart) {
    fs::create_directories(folder() / kDemoEpochFileName);  // a folder where the file should be
    FakeHttpServer server;
    server.route("GET", "/health", FakeResponse::json(200, {{"demo_epoch", kNewEpoch}}));
    // The failure reaches the caller. Taking the unreadable entry for a missing one would look
    // like a first start, which empties the folder.
    EXPECT_ANY_THROW(run(settings(server.baseUrl())));
}

}  // namespace
}  // namespace nurv
