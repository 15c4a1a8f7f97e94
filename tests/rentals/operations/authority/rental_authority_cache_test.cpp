/*
 * Checks how the inventory, rental context and tariff schedule documents are read from three
 * SQLite files for one runtime binding. The fixture writes files that fit its binding and signer,
 * and a test then spoils a file, the config or the moment of a change and compares the outcome as
 * one text, "ok" or the failure. Checksums before and after a read show whether it wrote anything.
 * Most of this goes through the bundle, which opens the three caches together; tests that need
 * control over the steps of a single read, or over its connection, open one cache directly.
 */
#include "commands/host/runtime/runtime_binding_access.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "rental_cache_files_fixture.h"
#include "rentals/operations/authority/nurv_v3_rental_authority_bundle.h"
#include "rentals/operations/authority/nurv_v3_rental_snapshot_cache.h"
#include "rentals/operations/authority/nurv_v3_rental_tariff_cache.h"
#include "support/async_test.h"
#include "support/sqlite3_cli.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::RentalCacheFiles;
using testing::runTask;
using testing::sqlite3Lines;
using testing::sqlite3Script;
using testing::sqlText;
using testing::SteppedProvider;
using testing::steppedProvider;
// Turns a call into a text, "ok" or the failure it raised, so that tables can hold success and
// refusal in the same column.
const auto outcomeOf = testing::cacheOutcomeOf;

// The fixture binding with another device key digest: another authority.
ClientPilotRuntimeBinding otherAuthorityBinding() {
    ClientPilotRuntimeBindingFields fields = testing::cacheBinding().fields();
    // Swapping the first digit always gives a different digest of the same length: one starting
    // with a then starts with b, and any other starts with a.
    fields.deviceKeySha256[0] = fields.deviceKeySha256[0] == 'a' ? 'b' : 'a';
    return ClientPilotRuntimeBinding::make(fields, testing::bindingFixtureSettings());
}

class RentalAuthorityCacheTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        // The base runs first because the lines below need its directory.
        TempDirTest::SetUp();
        files.directory = tempDir();
        files.write(binding, signer);
        config.cacheDirectory = tempDir().string();
        // The keyring comes from the signer that signed the written schedule. A keyring of another
        // signer makes the read fail at the signature.
        config.scheduleKeyring = signer.keyring();
        config.bindingRules = testing::validIntakeRules();
    }

    // The bundle is assigned only when the read returns. After a failure it still holds what an
    // earlier read left there, so look at the outcome before the bundle.
    std::string bundleOutcome() {
        return outcomeOf([&] { bundle = runTask(openRentalAuthorityCaches(config, binding)); });
    }

    const ClientPilotRuntimeBinding binding = testing::cacheBinding();
    const testing::TariffScheduleSigner signer;
    RentalCacheFiles files;
    RentalAuthorityCacheConfig config;
    RentalAuthorityBundle bundle;
};

TEST_F(RentalAuthorityCacheTest, ABundleReadGivesTheThreeDocumentsOfTheBinding) {
    EXPECT_EQ(bundleOutcome(), "ok");
    EXPECT_EQ(bundle.inventory, testing::cacheInventorySnapshot(binding));
    EXPECT_EQ(bundle.rentalContext, testing::cacheContextSnapshot(binding));
    // The schedule is compared as canonical JSON text, so a change in its encoding fails here even
    // if the values are equal.
    EXPECT_EQ(bundle.tariffSchedule.document, encodeCanonicalJson(testing::cacheScheduleJson(binding, signer)));
    // The files were read, not written.
    const std::string before = files.checksums();
    EXPECT_EQ(bundleOutcome(), "ok");
    EXPECT_EQ(files.checksums(), before);
}

// Without rules of its own a read asks the pipeline host: the fixture's
// binding, valid for intake there, reads its bundle.
TEST_F(RentalAuthorityCacheTest, TheHostsOwnRulesJudgeTheBindingByDefault) {
    // A precondition: if the host's rules did not accept the fixture's binding, the read below
    // would fail for a reason that has nothing to do with the defaults.
    ASSERT_EQ(runtimeBindingIntakeState(binding), OfflineGrantIntakeState::valid);
    // The binding rules are left at their default, which differs from setting them to empty
    // braces: the table of refusals has empty rules refused.
    RentalAuthorityCacheConfig defaults;
    defaults.cacheDirectory = config.cacheDirectory;
    defaults.scheduleKeyring = config.scheduleKeyring;
    EXPECT_EQ(outcomeOf([&] { bundle = runTask(openRentalAuthorityCaches(defaults, binding)); }), "ok");
    EXPECT_EQ(bundle.inventory, testing::cacheInventorySnapshot(binding));
}

TEST_F(RentalAuthorityCacheTest, EveryRefusalNamesItsCauseAndWritesNothing) {
    // The domain is part of the key, so one binding has different keys for its inventory and its
    // context. The case with a read block of another key relies on this.
    const std::string inventoryKey = snapshotAuthorityKey(kRentalInventoryAuthorityDomain, binding);
    const std::string contextKey = snapshotAuthorityKey(kRentalContextAuthorityDomain, binding);
    const auto unavailable = [](const std::string& message) {
        return "NurvV3ClientPilotMutationException(rental_runtime_models_unavailable): " + message;
    };
    // A case spoils the files, the config or neither. Both edits start from a freshly written,
    // readable state, so the outcome belongs to that one change.
    struct Case {
        const char* name;
        std::function<void(const RentalCacheFiles&)> edit;
        std::function<void(RentalAuthorityCacheConfig&)> configure;
        std::string outcome;
    };
    const auto noEdit = [](const RentalCacheFiles&) {};
    const auto noConfig = [](RentalAuthorityCacheConfig&) {};
    const std::vector<Case> cases = {
        {"no inventory row",
         [](const RentalCacheFiles& f) { sqlite3Script(f.inventory(), "DELETE FROM inventory_snapshot;"); }, noConfig,
         unavailable("Rental cache is incomplete.")},
        {"no schedule row",
         [](const RentalCacheFiles& f) { sqlite3Script(f.tariffs(), "DELETE FROM tariff_schedule;"); }, noConfig,
         unavailable("Rental cache is incomplete.")},
        {"schedule row without payload",
         [](const RentalCacheFiles& f) {
             // A row without payload counts as no row and gives the same refusal. With the payload
             // present, a missing observed value is a metadata mismatch instead, as a later case
             // shows.
             sqlite3Script(f.tariffs(), "UPDATE tariff_schedule SET payload=NULL, observed=NULL;");
         },
         noConfig, unavailable("Rental cache is incomplete.")},
        {"inventory digest of other text",
         [](const RentalCacheFiles& f) {
             // Here the payload is whole and the digest is wrong; the next case turns this round.
             sqlite3Script(f.inventory(),
                           "UPDATE inventory_snapshot SET digest=" + sqlText(std::string(64, '0')) + ";");
         },
         noConfig, "NurvV3SnapshotCacheException(inventory_cache_corrupt)"},
        {"context payload changed after its digest",
         [](const RentalCacheFiles& f) {
             // A trailing blank leaves the JSON as readable as before. The refusal shows that the
             // digest covers the stored text and not the parsed values.
             sqlite3Script(f.rentalContext(), "UPDATE inventory_snapshot SET payload=payload||' ';");
         },
         noConfig, "NurvV3SnapshotCacheException(rental_context_cache_corrupt)"},
        {"inventory read block",
         [&](const RentalCacheFiles& f) {
             // The snapshot itself is untouched, so the row in the block table is enough to refuse
             // the read.
             sqlite3Script(f.inventory(), "INSERT INTO inventory_read_block VALUES(" + sqlText(inventoryKey) + ");");
         },
         noConfig, "NurvV3SnapshotCacheException(inventory_read_blocked)"},
        {"read block of another key only",
         [&](const RentalCacheFiles& f) {
             // A block counts only for the key it names. The context file is read under the
             // context key, so the inventory's key in it stops nothing.
             sqlite3Script(f.rentalContext(),
                           "INSERT INTO inventory_read_block VALUES(" + sqlText(inventoryKey) + ");");
         },
         noConfig, "ok"},
        {"schedule blocked 1",
         [](const RentalCacheFiles& f) { sqlite3Script(f.tariffs(), "UPDATE tariff_schedule SET blocked=1;"); },
         noConfig, "NurvV3TariffCacheException(read_blocked)"},
        {"blocked schedule without payload",
         [](const RentalCacheFiles& f) {
             // The block is tested before the payload. In the other order this row would be
             // reported as an incomplete cache. The value 2 blocks as 1 does.
             sqlite3Script(f.tariffs(), "UPDATE tariff_schedule SET blocked=2, payload=NULL;");
         },
         noConfig, "NurvV3TariffCacheException(read_blocked)"},
        {"observed a microsecond off",
         [](const RentalCacheFiles& f) {
             // The observed column has to agree exactly with the schedule in the payload: one unit
             // more is refused just as NULL is.
             sqlite3Script(f.tariffs(), "UPDATE tariff_schedule SET observed=observed+1;");
         },
         noConfig, "NurvV3TariffCacheException(schedule_metadata_mismatch)"},
        {"observed missing",
         [](const RentalCacheFiles& f) { sqlite3Script(f.tariffs(), "UPDATE tariff_schedule SET observed=NULL;"); },
         noConfig, "NurvV3TariffCacheException(schedule_metadata_mismatch)"},
        {"session of another key",
         [](const RentalCacheFiles& f) {
             // The snapshot row still stands under the right key. The session row names the
             // authority the file currently serves, and that alone refuses the read.
             sqlite3Script(f.rentalContext(),
                           "UPDATE inventory_session SET authority=" + sqlText(std::string(64, 'a')) + ";");
         },
         noConfig, "NurvV3SnapshotCacheException(rental_context_session_changed)"},
        {"tariff session of another key",
         [](const RentalCacheFiles& f) {
             sqlite3Script(f.tariffs(), "UPDATE tariff_session SET authority=" + sqlText(std::string(64, 'a')) + ";");
         },
         noConfig, "NurvV3TariffCacheException(session_changed)"},
        {"inventory of another user",
         [&](const RentalCacheFiles& f) {
             RentalInventorySnapshot other = testing::cacheInventorySnapshot(binding);
             other.user_id = "00000000-0000-4000-8000-00000000dead";
             // The changed document is stored under the right key with a digest that fits it, so
             // the read gets past the key and the digest and fails on the user inside the
             // document.
             RentalCacheFiles::writeSnapshotFile(f.inventory(), inventoryKey, rentalInventorySnapshotToJson(other));
         },
         noConfig, "NurvV3SnapshotCacheException(inventory_snapshot_scope_mismatch)"},
        // Bad documents: the reader's own text.
        {"incomplete inventory document",
         [&](const RentalCacheFiles& f) {
             Json document = rentalInventorySnapshotToJson(testing::cacheInventorySnapshot(binding));
             // The document is stored with a matching digest, so the refusal comes from the
             // document reader, with a plain message and no cache error code.
             document["complete"] = false;
             RentalCacheFiles::writeSnapshotFile(f.inventory(), inventoryKey, document);
         },
         noConfig, "Incomplete inventory snapshot"},
        {"context document with an extra key",
         [&](const RentalCacheFiles& f) {
             Json document = rentalContextSnapshotToJson(testing::cacheContextSnapshot(binding));
             // The reader takes the exact set of keys: one unknown key is refused, not ignored.
             document["source"] = "x";
             RentalCacheFiles::writeSnapshotFile(f.rentalContext(), contextKey, document);
         },
         noConfig, "Invalid rental context snapshot"},
        {"schedule signed by another key", noEdit,
         [](RentalAuthorityCacheConfig& c) { c.scheduleKeyring = testing::TariffScheduleSigner(9).keyring(); },
         "Invalid schedule signature"},
        {"the build's pinned keys (none)", noEdit,
         [](RentalAuthorityCacheConfig& c) { c.scheduleKeyring = pinnedTariffScheduleKeyring(); },
         "Invalid schedule signer"},
        {"a drain-only intake", noEdit,
         [](RentalAuthorityCacheConfig& c) {
             // Draining is not enough to read the caches; the intake has to be valid.
             c.bindingRules.intakeState = [](const ClientPilotRuntimeBinding&) {
                 return OfflineGrantIntakeState::drainOnly;
             };
         },
         "NurvV3SnapshotCacheException(inventory_authority_unavailable)"},
        {"no intake rule", noEdit, [](RentalAuthorityCacheConfig& c) { c.bindingRules = {}; },
         "NurvV3SnapshotCacheException(inventory_authority_unavailable)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files and config are built anew for each case, since the previous one may have changed
        // either.
        files.write(binding, signer);
        config = RentalAuthorityCacheConfig();
        config.cacheDirectory = tempDir().string();
        config.scheduleKeyring = signer.keyring();
        config.bindingRules = testing::validIntakeRules();
        c.edit(files);
        c.configure(config);
        // Taken after the case's own edit, so a difference afterwards could only come from the
        // read.
        const std::string before = files.checksums();
        EXPECT_EQ(bundleOutcome(), c.outcome);
        EXPECT_EQ(files.checksums(), before);
    }
}

TEST_F(RentalAuthorityCacheTest, AMissingFileFailsBeforeAnyFileIsOpened) {
    int opens = 0;
    // Counts the opens and passes them on to the real one, so the bundle would still work if a
    // file were opened.
    config.databaseFactory.open = [&opens](const std::filesystem::path& path, const SqliteOpenOptions& options,
                                           const std::function<void(SqliteDatabase&)>& prepare) {
        ++opens;
        return SqliteDatabase::open(path, options, prepare);
    };
    // The inventory is opened first, so with the tariffs missing a check made file by file would
    // already have opened another one. The count of zero shows that all three are looked for up
    // front.
    for (const std::filesystem::path& missing : {files.tariffs(), files.rentalContext(), files.inventory()}) {
        SCOPED_TRACE(missing.filename().string());
        files.write(binding, signer);
        RentalCacheFiles::removeFile(missing);
        EXPECT_EQ(bundleOutcome(),
                  "NurvV3ClientPilotMutationException(rental_runtime_models_unavailable): Required rental cache is "
                  "missing.");
        // The counter is not reset between passes, so it has to stay at zero through all three.
        EXPECT_EQ(opens, 0);
        // SQLite can create a database that does not exist, so the read must not leave a new empty
        // file behind.
        EXPECT_FALSE(std::filesystem::exists(missing));
        for (const std::filesystem::path& file : {files.inventory(), files.rentalContext(), files.tariffs()}) {
            // Opening and reading a WAL database makes a shared memory file beside it. Its absence
            // is a second sign that the other files were left alone, independent of the counter.
            EXPECT_FALSE(std::filesystem::exists(file.string() + "-shm")) << file;
        }
    }
}

TEST_F(RentalAuthorityCacheTest, ARelativeDirectoryFailsAtTheInventoryOpen) {
    // The relative path leads to the same directory, where the files do exist. The read therefore
    // passes the test for missing files and fails on the form of the path.
    config.cacheDirectory = std::filesystem::relative(tempDir()).string();
    ASSERT_FALSE(std::filesystem::path(config.cacheDirectory).is_absolute());
    EXPECT_EQ(bundleOutcome(), "Inventory cache requires its dedicated absolute path");
    // This path is absolute, and the refusal is for the file name, which is not the one set aside
    // for the tariff cache.
    EXPECT_EQ(outcomeOf([&] { openTariffScheduleCache({}, files.directory / "tariffs.sqlite3", nullptr, {}, {}); }),
              "Tariff cache requires its dedicated absolute path");
    // An absolute path to an existing cache is refused too when the file belongs to the other kind
    // of snapshot.
    EXPECT_EQ(outcomeOf([&] { openRentalContextSnapshotCache({}, files.inventory(), nullptr, {}); }),
              "Inventory cache requires its dedicated absolute path");
}

TEST_F(RentalAuthorityCacheTest, EmptyFilesGetTheWholeLayoutAndServeNoAuthority) {
    for (const std::filesystem::path& file : {files.inventory(), files.rentalContext(), files.tariffs()}) {
        RentalCacheFiles::removeFile(file);
        // SQLite takes a file of zero length as an empty database, so this is neither a missing
        // file nor a damaged one.
        std::ofstream(file).close();
        ASSERT_EQ(std::filesystem::file_size(file), 0u);
    }
    // The new session row holds an empty authority, which does not match the binding's key. The
    // read therefore ends at the session and never gets as far as a missing snapshot.
    EXPECT_EQ(bundleOutcome(), "NurvV3SnapshotCacheException(inventory_session_changed)");
    const std::vector<std::string> snapshotSchema = {
        "CREATE TABLE inventory_session (id INTEGER PRIMARY KEY CHECK(id=1), generation INTEGER NOT NULL, requested "
        "INTEGER NOT NULL, applied INTEGER NOT NULL, authority TEXT NOT NULL);",
        "CREATE TABLE inventory_snapshot (authority TEXT PRIMARY KEY, payload TEXT NOT NULL, digest TEXT NOT NULL);",
        "CREATE TABLE inventory_read_block (authority TEXT PRIMARY KEY);"};
    // Both snapshot files have the same layout, down to the table names that say inventory. They
    // differ by file name and by the domain of their keys.
    for (const std::filesystem::path& file : {files.inventory(), files.rentalContext()}) {
        EXPECT_EQ(sqlite3Lines(file, ".schema"), snapshotSchema) << file;
        // The row is id 1, generation, requested and applied at 0, and an empty authority after
        // the last bar.
        EXPECT_EQ(sqlite3Lines(file, "PRAGMA user_version; SELECT * FROM inventory_session;"),
                  (std::vector<std::string>{"2", "1|0|0|0|"}));
        // The journal mode is stored in the database file, so the separate command line connection
        // sees what the cache has set.
        EXPECT_EQ(sqlite3Lines(file, "PRAGMA journal_mode;"), std::vector<std::string>{"wal"});
    }
    // The tariff file has no table of read blocks; its rows carry a blocked column instead. That
    // its layout exists although the inventory read failed shows that the three files are opened
    // before the first read.
    EXPECT_EQ(sqlite3Lines(files.tariffs(), ".schema"),
              (std::vector<std::string>{
                  "CREATE TABLE tariff_session (id INTEGER PRIMARY KEY CHECK(id=1), generation INTEGER NOT NULL, "
                  "authority TEXT NOT NULL);",
                  "CREATE TABLE tariff_fact (authority TEXT NOT NULL, tariff TEXT NOT NULL, version INTEGER NOT NULL, "
                  "requested INTEGER NOT NULL, blocked INTEGER NOT NULL, payload TEXT, "
                  "PRIMARY KEY(authority,tariff,version));",
                  "CREATE TABLE tariff_schedule (authority TEXT PRIMARY KEY, requested INTEGER NOT NULL, blocked "
                  "INTEGER NOT NULL, observed INTEGER, payload TEXT);"}));
    EXPECT_EQ(sqlite3Lines(files.tariffs(), "PRAGMA user_version; SELECT * FROM tariff_session;"),
              (std::vector<std::string>{"2", "1|0|"}));
    // A second read changes nothing more and fails the same way.
    const std::string before = files.checksums();
    EXPECT_EQ(bundleOutcome(), "NurvV3SnapshotCacheException(inventory_session_changed)");
    EXPECT_EQ(files.checksums(), before);
}

TEST_F(RentalAuthorityCacheTest, AVersionOneFileGetsOnlyTheReadBlockTable) {
    RentalCacheFiles::removeFile(files.inventory());
    // A version 1 file made by hand. The generation 5 and the authority are values that a newly
    // built session row would not have, so they show whether the row was kept.
    sqlite3Script(files.inventory(),
                  "CREATE TABLE inventory_session (id INTEGER PRIMARY KEY CHECK(id=1), generation INTEGER NOT NULL, "
                  "requested INTEGER NOT NULL, applied INTEGER NOT NULL, authority TEXT NOT NULL);"
                  "INSERT INTO inventory_session VALUES (1,5,0,0,'kept');"
                  "CREATE TABLE inventory_snapshot (authority TEXT PRIMARY KEY, payload TEXT NOT NULL, digest TEXT NOT "
                  "NULL);PRAGMA user_version=1;");
    // Opened without a provider and without a read: opening alone brings the layout up to date.
    InventorySnapshotCache cache = openInventorySnapshotCache({}, files.inventory(), nullptr, {});
    closeRentalAuthorityCache(cache);
    // The names come in order of creation, so the block table stands last, as the one added. The
    // automatic indexes belong to the text primary keys; an integer primary key such as that of
    // the session needs none.
    EXPECT_EQ(sqlite3Lines(files.inventory(),
                           "PRAGMA user_version; SELECT * FROM inventory_session; SELECT name FROM sqlite_master;"),
              (std::vector<std::string>{"2", "1|5|0|0|kept", "inventory_session", "inventory_snapshot",
                                        "sqlite_autoindex_inventory_snapshot_1", "inventory_read_block",
                                        "sqlite_autoindex_inventory_read_block_1"}));
}

TEST_F(RentalAuthorityCacheTest, ACommitBetweenTheDataVersionReadingsFailsTheBundle) {
    for (const std::filesystem::path& changed : {files.inventory(), files.rentalContext(), files.tariffs()}) {
        SCOPED_TRACE(changed.filename().string());
        files.write(binding, signer);
        const bool tariffs = changed == files.tariffs();
        // A commit that leaves every document as it was.
        config.afterFirstDataVersions = [changed, tariffs] {
            // SQLite's data version changes for a connection when another one commits, whatever
            // the commit touched. Raising the requested number leaves documents, digests and
            // generations as they were, so the comparison of versions is the only thing that can
            // notice it.
            sqlite3Script(changed, tariffs ? "UPDATE tariff_schedule SET requested=requested+1;"
                                           : "UPDATE inventory_session SET requested=requested+1;");
        };
        EXPECT_EQ(bundleOutcome(),
                  "NurvV3ClientPilotMutationException(rental_runtime_models_unavailable): Rental cache changed during "
                  "bundle read.");
    }
    // A commit that blocks the inventory: the second reads fail first.
    files.write(binding, signer);
    const std::string key = snapshotAuthorityKey(kRentalInventoryAuthorityDomain, binding);
    const std::filesystem::path inventory = files.inventory();
    // The last pass left its hook in the config. The empty one replaces it, and the "ok" shows
    // that the rewritten files are readable before the block is added.
    config.afterFirstDataVersions = [] {};
    EXPECT_EQ(bundleOutcome(), "ok");
    // The hook runs before the first reads; the block is seen by them.
    config.afterFirstDataVersions = [inventory, key] {
        sqlite3Script(inventory, "INSERT INTO inventory_read_block VALUES(" + sqlText(key) + ");");
    };
    // The block also changes the data version, but the reads come before the second comparison, so
    // their more exact cause is the one reported.
    EXPECT_EQ(bundleOutcome(), "NurvV3SnapshotCacheException(inventory_read_blocked)");
}

TEST_F(RentalAuthorityCacheTest, AFailingCloseStillClosesTheOtherFilesAndReplacesTheOutcome) {
    std::vector<std::string> closed;
    // The connection is closed first and the error raised after it, so the test leaves no handle
    // open while the bundle sees a failed close.
    config.databaseFactory.close = [&closed](SqliteDatabase& db) {
        closed.push_back(db.path().filename().string());
        db.close();
        if (db.path().filename() == kRentalTariffCacheFileName) throw StateError("tariff cache close failed");
    };
    // The tariff file is closed first and is the one that fails, so the two names after it prove
    // that the closing goes on after an error.
    const std::vector<std::string> order = {kRentalTariffCacheFileName, kRentalContextCacheFileName,
                                            kRentalInventoryCacheFileName};
    EXPECT_EQ(bundleOutcome(), "tariff cache close failed");
    EXPECT_EQ(closed, order);
    // It also replaces a read's own failure.
    closed.clear();
    // On its own this would give the incomplete cache refusal. The expected text below shows that
    // the error of the close takes its place.
    sqlite3Script(files.inventory(), "DELETE FROM inventory_snapshot;");
    EXPECT_EQ(bundleOutcome(), "tariff cache close failed");
    EXPECT_EQ(closed, order);
    // Every connection is gone: the last close of a WAL file removes its log.
    for (const std::filesystem::path& file : {files.inventory(), files.rentalContext(), files.tariffs()}) {
        // A log file still present would mean that a connection to that database was left open.
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal")) << file;
    }
}

TEST_F(RentalAuthorityCacheTest, AChangeBetweenTheStepsOfOneReadFailsIt) {
    struct Case {
        const char* name;
        // The bindings the provider gives, in order of asking. One entry is enough for both steps
        // of a read.
        std::vector<std::optional<ClientPilotRuntimeBinding>> answers;
        // Each step runs when the provider is asked: the first ahead of the read's first
        // transaction, the second between the two. This lets a test change a file in the middle of
        // a read without threads.
        std::function<void()> firstStep;
        std::function<void()> secondStep;
        std::string snapshotOutcome;
        std::string tariffOutcome;
    };
    const std::filesystem::path inventory = files.inventory();
    const std::filesystem::path tariffs = files.tariffs();
    // A bump ahead of the first transaction is refused as well, so the generation a read compares
    // with was taken earlier still. In the last case the added blank leaves the session alone, and
    // the schedule read fails because its text differs between the two transactions; the inventory
    // file is not touched there, so that read is "ok".
    const std::vector<Case> cases = {
        {"nothing changes", {binding}, nullptr, nullptr, "ok", "ok"},
        {"generation bumped before the first transaction",
         {binding},
         [&] {
             // The same steps serve both halves of the loop, so they change both files although
             // each half reads one of them.
             sqlite3Script(inventory, "UPDATE inventory_session SET generation=generation+1;");
             sqlite3Script(tariffs, "UPDATE tariff_session SET generation=generation+1;");
         },
         nullptr,
         "NurvV3SnapshotCacheException(inventory_session_changed)",
         "NurvV3TariffCacheException(session_changed)"},
        {"generation bumped before the second transaction",
         {binding},
         nullptr,
         [&] {
             sqlite3Script(inventory, "UPDATE inventory_session SET generation=generation+1;");
             sqlite3Script(tariffs, "UPDATE tariff_session SET generation=generation+1;");
         },
         "NurvV3SnapshotCacheException(inventory_session_changed)",
         "NurvV3TariffCacheException(session_changed)"},
        {"another authority answers second",
         {binding, otherAuthorityBinding()},
         nullptr,
         nullptr,
         "NurvV3SnapshotCacheException(inventory_authority_changed)",
         "NurvV3TariffCacheException(authority_changed)"},
        {"the schedule text replaced meanwhile",
         {binding},
         nullptr,
         [&] { sqlite3Script(tariffs, "UPDATE tariff_schedule SET payload=payload||' ';"); },
         "ok",
         "NurvV3TariffCacheException(read_changed)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files.write(binding, signer);
        // The cache reaches the provider through a pointer, so the provider has to live until the
        // cache is closed.
        SteppedProvider snapshotProvider{c.answers, {c.firstStep, c.secondStep}};
        InventorySnapshotCache snapshots =
            openInventorySnapshotCache({}, inventory, steppedProvider(&snapshotProvider), testing::validIntakeRules());
        EXPECT_EQ(outcomeOf([&] { runTask(readCachedSnapshot(snapshots.cache)); }), c.snapshotOutcome);
        closeRentalAuthorityCache(snapshots);
        // The steps of the first half have already changed both files. Without a rewrite the
        // tariff half would begin with the change in place and not meet it during its read.
        files.write(binding, signer);
        SteppedProvider tariffProvider{c.answers, {c.firstStep, c.secondStep}};
        TariffScheduleCache schedules = openTariffScheduleCache({}, tariffs, steppedProvider(&tariffProvider),
                                                                signer.keyring(), testing::validIntakeRules());
        EXPECT_EQ(outcomeOf([&] { runTask(readCachedTariffSchedule(schedules)); }), c.tariffOutcome);
        closeTariffScheduleCache(schedules);
    }
}

TEST_F(RentalAuthorityCacheTest, EachOpenHasAConnectionOfItsOwn) {
    InventorySnapshotCache first = openInventorySnapshotCache({}, files.inventory(), nullptr, {});
    InventorySnapshotCache second = openInventorySnapshotCache({}, files.inventory(), nullptr, {});
    EXPECT_NE(first.cache.database.get(), second.cache.database.get());
    // The data version does not move for a connection's own commits. That it differs after the
    // second cache's update shows two real connections, not one handle shared by two objects.
    const std::int64_t seen = readCacheDataVersion(*first.cache.database);
    second.cache.database->execute("UPDATE inventory_session SET requested=requested+1");
    EXPECT_NE(readCacheDataVersion(*first.cache.database), seen);
    // This setting belongs to the connection and is not stored in the file, so it has to be asked
    // through the cache's own connection.
    EXPECT_EQ(first.cache.database->queryValue("PRAGMA synchronous"), Json(2));  // FULL
    closeRentalAuthorityCache(first);
    closeRentalAuthorityCache(second);
}

}  // namespace
}  // namespace nurv
