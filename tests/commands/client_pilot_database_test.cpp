/*
 * Opens the pilot database holder on files, in memory and behind gated path providers, and checks
 * what each open leaves behind. Files are read back through the sqlite3 command line, so the
 * result is judged apart from the connection under test. The path tests vary the options given to
 * the holder. The last two tests start several tasks before they release a gate, which places the
 * later callers inside an open that is still in flight. A gate that has been answered is replaced
 * by a new Completion before the next round.
 */
#include "commands/database/client_pilot_database.h"

#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "pilot_database_fixture.h"
#include "support/async_test.h"
#include "support/sqlite3_cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace nurv {
namespace {

using testing::PilotDatabaseTest;

class ClientPilotDatabaseTest : public PilotDatabaseTest {};

// The dump holds the schema and the rows as SQL text but not user_version, so a caller that cares
// about the version has to read it separately.
std::vector<std::string> pilotDbContent(const std::filesystem::path& path) {
    return testing::sqlite3Lines(path, ".dump");
}

// A provider that answers only when the test opens its gate, so that
// callers arrive while the open is in flight.
QCoro::Task<std::string> pilotDbGatedPath(int* asked, Completion<std::string> gate) {
    // Counted before the wait, so the number shows how many opens reached the provider even while
    // the gate is still shut. The gate comes in as a copy that shares its state with the test's
    // own, which is how a later setValue reaches this coroutine.
    ++*asked;
    co_return co_await gate;
}

TEST_F(ClientPilotDatabaseTest, ANewFileGetsTheWholeSchemaOnceAndMatchesTheGoldenDump) {
    const std::filesystem::path file = tempPath("created.db");
    {
        // The inner scope drops the holder and the connection before the file is read from outside
        // and copied below.
        std::unique_ptr<ClientPilotDatabase> holder = holderFor(file);
        std::shared_ptr<SqliteDatabase> db = testing::runTask(holder->openClientPilotDatabaseShared());
        // The version is kept twice, in user_version and in the meta table, and both places must
        // say 13.
        EXPECT_EQ(db->userVersion(), 13);
        EXPECT_EQ(db->queryValue("SELECT value FROM nurv_v3_meta WHERE key = 'schema_version'"), "13");
        EXPECT_EQ(db->queryValue("SELECT updated_at FROM nurv_v3_meta WHERE key = 'schema_version'"),
                  "2026-01-01T00:00:00.000Z");
    }
    EXPECT_EQ(testing::sqlite3Lines(file, "PRAGMA user_version; PRAGMA integrity_check; PRAGMA foreign_key_check"),
              (std::vector<std::string>{"13", "ok"}));
    const std::filesystem::path kept = testing::pilotFilesDirectory() / "created.db";
    std::filesystem::copy_file(file, kept, std::filesystem::copy_options::overwrite_existing);
    const std::string dump = testing::pilotSchemaDump(file);
    // Written before the comparison, so a mismatch leaves the actual dump on disk beside the
    // copied database.
    std::ofstream(testing::pilotFilesDirectory() / "created.dump") << dump;
    EXPECT_EQ(dump, testing::readPilotFixtureText("fixtures/pilot_schema/created.dump"));

    // A second open of the same file creates nothing and keeps the marker.
    clock.advance(std::chrono::hours(1));
    // The clock now stands an hour later, so an open that rewrote the marker row would show a
    // later updated_at than the one expected here.
    openFile(file);
    EXPECT_EQ(testing::sqlite3Lines(file, "SELECT updated_at FROM nurv_v3_meta"),
              std::vector<std::string>{"2026-01-01T00:00:00.000Z"});
}

TEST_F(ClientPilotDatabaseTest, AFileOfANewerOrNegativeVersionIsRefusedAndLeftUnchanged) {
    struct Case {
        int version;
        std::string message;
    };
    // 14 is one above the supported 13 and is refused as a downgrade; -1 lies below any real
    // version and takes the other message, which names both ends of the step.
    for (const Case& c : {Case{14, "NURV v3 pilot database downgrade is not supported."},
                          Case{-1, "Unsupported NURV v3 pilot database upgrade -1 -> 13."}}) {
        SCOPED_TRACE(c.version);
        const std::filesystem::path file = tempPath("version" + std::to_string(c.version) + ".db");
        // The file is made by the command line tool with one table of its own, so that any schema
        // statement run before the refusal would show up beside it.
        testing::sqlite3Lines(file, "CREATE TABLE keep (x); PRAGMA user_version = " + std::to_string(c.version));
        const std::vector<std::string> before = pilotDbContent(file);
        EXPECT_EQ(openFailure(file), c.message);
        EXPECT_EQ(pilotDbContent(file), before);
        // Covers the version, which the dump comparison above cannot see, and shows that "keep" is
        // still the sole schema entry.
        EXPECT_EQ(testing::sqlite3Lines(file, "PRAGMA user_version; SELECT name FROM sqlite_master"),
                  (std::vector<std::string>{std::to_string(c.version), "keep"}));
    }
}

TEST_F(ClientPilotDatabaseTest, PathsResolveFromTheTrimmedPathTheProviderOrTheDefaultLocation) {
    // A blank path falls back to the default location under the data folder.
    ClientPilotDatabaseOptions blank = optionsFor(tempDir());
    blank.databasePath = "   ";
    ClientPilotDatabase fallback(blank);
    testing::runTask(fallback.openClientPilotDatabaseShared());
    // Either data folder name passes; the subfolder and file name are the same in both.
    EXPECT_TRUE(std::filesystem::exists(tempDir() / "platform" / "KaristoNext" / "karisto_v3_client_pilot.db") ||
                std::filesystem::exists(tempDir() / "NURV Demo" / "KaristoNext" / "karisto_v3_client_pilot.db"));

    // Blanks around a path are trimmed; the folder is made with its parents.
    ClientPilotDatabaseOptions padded = optionsFor(tempDir());
    padded.databasePath = "  " + (tempDir() / "a" / "b" / "pilot.db").string() + " \t";
    ClientPilotDatabase trimmed(padded);
    testing::runTask(trimmed.openClientPilotDatabaseShared());
    EXPECT_TRUE(std::filesystem::exists(tempDir() / "a" / "b" / "pilot.db"));

    // A provider's blank answer is refused.
    ClientPilotDatabaseOptions provided = optionsFor(tempDir());
    // Cleared because a path and a provider together are refused at construction, as the end of
    // this test shows.
    provided.databasePath.reset();
    // Unlike a blank databasePath, a blank answer does not fall back to the default location: the
    // open fails.
    provided.databasePathProvider = []() -> QCoro::Task<std::string> { co_return " \n "; };
    ClientPilotDatabase empty(provided);
    // EXPECT_THROW checks the type alone, so the inner handler compares the text and throws the
    // same error on.
    EXPECT_THROW(
        {
            try {
                testing::runTask(empty.openClientPilotDatabaseShared());
            } catch (const StateError& error) {
                EXPECT_STREQ(error.what(), "NURV v3 pilot database path is empty.");
                throw;
            }
        },
        StateError);

    // Both a path and a provider are refused at construction.
    ClientPilotDatabaseOptions both = optionsFor(tempPath("x.db"));
    both.databasePathProvider = []() -> QCoro::Task<std::string> { co_return "y.db"; };
    EXPECT_THROW(
        {
            try {
                // Construction alone must throw; no open is started, so the provider is not asked.
                ClientPilotDatabase refused(both);
            } catch (const ArgumentError& error) {
                EXPECT_STREQ(error.what(), "Provide either databasePath or databasePathProvider, not both.");
                throw;
            }
        },
        ArgumentError);
}

TEST_F(ClientPilotDatabaseTest, MemoryDatabasesMakeNoFolderAndGetAFreshSchemaAtEveryOpen) {
    ClientPilotDatabaseOptions options = optionsFor(":memory:");
    ClientPilotDatabase holder(options);
    std::shared_ptr<SqliteDatabase> first = testing::runTask(holder.openClientPilotDatabaseShared());
    // The probe row marks the first database, so its absence later proves that the second open
    // began from an empty schema.
    first->execute("INSERT INTO nurv_v3_meta VALUES ('probe', 'x', 'y')");
    testing::runTask(closePilotDatabase(&holder));
    std::shared_ptr<SqliteDatabase> second = testing::runTask(holder.openClientPilotDatabaseShared());
    // `first` is still held here, so its address cannot have been reused and different pointers
    // mean different connections.
    EXPECT_NE(first.get(), second.get());
    EXPECT_FALSE(second->queryOne("SELECT 1 FROM nurv_v3_meta WHERE key = 'probe'"));
    // An empty folder shows that ":memory:" was not taken for a file name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tempDir()), std::filesystem::directory_iterator()), 0);
}

TEST_F(ClientPilotDatabaseTest, CallersBeforeTheFirstOpenShareItAndAFailedOpenIsTriedAgain) {
    int asked = 0;
    Completion<std::string> gate;
    ClientPilotDatabaseOptions options = optionsFor(tempDir());
    options.databasePath.reset();
    // The gate is captured by reference and copied at each call, so a Completion assigned later
    // serves the next open.
    options.databasePathProvider = [&asked, &gate] { return pilotDbGatedPath(&asked, gate); };
    ClientPilotDatabase holder(options);
    testing::StartedTask<std::shared_ptr<SqliteDatabase>> first(holder.openClientPilotDatabaseShared());
    testing::StartedTask<std::shared_ptr<SqliteDatabase>> second(holder.openClientPilotDatabaseShared());
    gate.setValue("  ");
    ASSERT_TRUE(testing::spinUntil([&] { return first.done() && second.done(); }));
    // One question for two callers: the second joined the open already in flight, and both receive
    // its failure below.
    EXPECT_EQ(asked, 1);
    EXPECT_THROW(first.result(), StateError);
    EXPECT_THROW(second.result(), StateError);
    // A failed open must not be cached, or the third and fourth callers would get the old error
    // again.
    EXPECT_FALSE(holder.hasCachedConnection());

    gate = Completion<std::string>();
    testing::StartedTask<std::shared_ptr<SqliteDatabase>> third(holder.openClientPilotDatabaseShared());
    testing::StartedTask<std::shared_ptr<SqliteDatabase>> fourth(holder.openClientPilotDatabaseShared());
    gate.setValue(tempPath("shared.db").string());
    ASSERT_TRUE(testing::spinUntil([&] { return third.done() && fourth.done(); }));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(third.result().get(), fourth.result().get());
    // Cached: a later call neither asks nor opens again.
    EXPECT_EQ(testing::runTask(holder.openClientPilotDatabaseShared()).get(), third.result().get());
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(holder.hasCachedConnection());

    // Closing drops the holder's reference only: the connection stays open
    // for the others that hold it, and the holder opens again afterwards,
    // running the whole sequence on the shared connection.
    std::shared_ptr<SqliteDatabase> kept = third.result();
    testing::runTask(closePilotDatabase(&holder));
    EXPECT_FALSE(holder.hasCachedConnection());
    EXPECT_TRUE(kept->isOpen());
    gate = Completion<std::string>();
    gate.setValue(tempPath("shared.db").string());
    // The path is asked for again, yet the same connection comes back, because `kept` still holds
    // the one open for that file.
    EXPECT_EQ(testing::runTask(holder.openClientPilotDatabaseShared()).get(), kept.get());
    EXPECT_EQ(asked, 3);
}

TEST_F(ClientPilotDatabaseTest, ACloseDuringAnOpenWaitsForItAndPassesOnItsFailure) {
    int asked = 0;
    Completion<std::string> gate;
    ClientPilotDatabaseOptions options = optionsFor(tempDir());
    options.databasePath.reset();
    options.databasePathProvider = [&asked, &gate] { return pilotDbGatedPath(&asked, gate); };
    ClientPilotDatabase holder(options);
    testing::StartedTask<std::shared_ptr<SqliteDatabase>> opening(holder.openClientPilotDatabaseShared());
    testing::StartedTask<void> closing(closePilotDatabase(&holder));
    // Runs whatever is ready, so a close that did not wait for the open would be finished by the
    // next line.
    testing::spinPending();
    EXPECT_FALSE(closing.done());
    gate.setValue("");
    ASSERT_TRUE(testing::spinUntil([&] { return opening.done() && closing.done(); }));
    // The failure of the open arrives through the close as well, and a count of one shows that the
    // close started no open of its own.
    EXPECT_THROW(closing.result(), StateError);
    EXPECT_FALSE(holder.hasCachedConnection());
    EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace nurv
