// Committing packages to the verified store on a real folder: the exact
// files, a crash between the two files, stray and foreign files, a lock
// held by another process, free space and the chain rules.

#include "rules/store/verified_rule_store_commit.h"

#include "rule_store_fixture.h"

#include "support/child_process.h"

#include <gtest/gtest.h>
#include <QProcess>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace nurv {
namespace {

// Commits signed packages to a folder on disk and checks both the store's answers and the files it
// leaves. A revision takes two files, the package first and then its marker, and it counts as
// committed only with both. Refusals are read through this helper, which turns a thrown
// RuleStorageFailure into its kind and gives nullopt when nothing was thrown; any other exception
// passes through and fails the test. After a refusal the tests look at the folder again, since a
// refused commit must leave nothing behind.
std::optional<RuleStorageFailureKind> storageFailureOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const RuleStorageFailure& failure) {
        return failure.code();
    }
    return std::nullopt;
}

class VerifiedRuleStoreCommitTest : public testing::RuleStoreTest {
protected:
    // Uses one fixed time for every commit, so the outcome depends on the files and the package
    // and not on the clock.
    RuleStoreAvailability commit(const std::string& text) {
        return commitRulePackage(store_, text, testing::freshRuleTime());
    }
    // Drops the availability, so nullopt here means that the commit went through.
    std::optional<RuleStorageFailureKind> commitFailure(const std::string& text) {
        return storageFailureOf([&] { commit(text); });
    }
};

TEST_F(VerifiedRuleStoreCommitTest, CommittingThreeRevisionsWritesSixFilesWithTheirNames) {
    const std::vector<std::string> chain = testing::signedRuleChain(signer_, 3);
    for (const std::string& text : chain) {
        const RuleStoreAvailability availability = commit(text);
        EXPECT_EQ(availability.availability, RuleSnapshotAvailability::exactFresh);
        EXPECT_EQ(availability.revision, parseSignedRulePackage(text).revision());
        EXPECT_FALSE(availability.incomplete);
    }
    // The expected names hold the revision and the first 12 characters of the content hash, so a
    // package and its marker share both parts. The lock file is not among the names that
    // folderNames gives.
    std::set<std::string> expected;
    for (int revision = 1; revision <= 3; ++revision) {
        const std::string prefix = parseSignedRulePackage(chain[revision - 1]).contentSha256.substr(0, 12);
        expected.insert("verified_rule_" + std::to_string(revision) + "_" + prefix + ".json");
        expected.insert("verified_rule_commit_" + std::to_string(revision) + "_" + prefix + ".json");
    }
    EXPECT_EQ(folderNames(), expected);
    // The text must come back byte for byte, because the next revision refers to a hash taken over
    // exactly this text.
    EXPECT_EQ(readFile(folder_ / packageName(chain[1])), chain[1]);
    const RuleStoreAvailability availability = readRuleStoreAvailability(store_, testing::freshRuleTime());
    EXPECT_EQ(availability.highestCommittedName, 3);
    EXPECT_EQ(availability.envelopeSha256, rulePackageExactEnvelopeSha256(chain[2]));
    EXPECT_EQ(availability.semanticSha256, ruleSemanticSha256(parseSignedRulePackage(chain[2]).snapshot));
}

TEST_F(VerifiedRuleStoreCommitTest, TheSamePackageAgainWritesNothingAndAnotherOfItsRevisionConflicts) {
    const std::vector<std::string> chain = testing::signedRuleChain(signer_, 2);
    commit(chain[0]);
    commit(chain[1]);
    // The write time shows that the marker was not rewritten with the same content, which a count
    // of files could not tell.
    const auto before = std::filesystem::last_write_time(folder_ / markerName(chain[1]));
    EXPECT_EQ(commit(chain[1]).revision, 2);
    EXPECT_EQ(std::filesystem::last_write_time(folder_ / markerName(chain[1])), before);
    EXPECT_EQ(folderNames().size(), 4U);

    // This package is properly signed and follows revision 1 correctly. It is refused only because
    // a different revision 2 is already committed.
    Json other = testing::rulePayloadOfRevision(2);
    other["reason"] = "Другая вторая ревизия";
    const std::string otherSecond = signer_.sign(signer_.envelopeFor(other, rulePackageExactEnvelopeSha256(chain[0])));
    EXPECT_EQ(commitFailure(otherSecond), RuleStorageFailureKind::conflict);
    EXPECT_EQ(folderNames().size(), 4U);
}

TEST_F(VerifiedRuleStoreCommitTest, ChainRulesRefuseAGapAForkAndAnUnknownKey) {
    const std::vector<std::string> chain = testing::signedRuleChain(signer_, 3);
    commit(chain[0]);
    EXPECT_EQ(commitFailure(chain[2]), RuleStorageFailureKind::conflict);  // revision 3 onto 1
    // The revision number fits, but the previous envelope hash is 64 times 'c' and not the hash of
    // the committed revision 1.
    const std::string fork = signer_.sign(signer_.envelopeFor(testing::rulePayloadOfRevision(2), std::string(64, 'c')));
    EXPECT_EQ(commitFailure(fork), RuleStorageFailureKind::conflict);
    // Here the number and the previous hash are both right, and only the snapshot id repeats the
    // one of revision 1.
    Json sameId = testing::rulePayloadOfRevision(2);
    sameId["snapshot_id"] = testing::rulePayloadOfRevision(1).at("snapshot_id");
    EXPECT_EQ(commitFailure(signer_.sign(signer_.envelopeFor(sameId, rulePackageExactEnvelopeSha256(chain[0])))),
              RuleStorageFailureKind::conflict);
    // A package from a key outside the keyring is an integrity failure, not a conflict: it cannot
    // be verified, whatever its place in the chain.
    const testing::RulePackageSigner stranger(99, "stranger");
    EXPECT_EQ(commitFailure(testing::signedRuleChain(stranger, 2)[1]), RuleStorageFailureKind::integrity);
    // One byte over 2 MiB (2 * 1048576 + 1). Blanks are no package either, yet the answer is
    // capacity, so the size is judged before the content.
    EXPECT_EQ(commitFailure(std::string(2097153, ' ')), RuleStorageFailureKind::capacity);
    // None of the refusals left a file or blocked the chain: the right revision 2 still commits.
    EXPECT_EQ(folderNames().size(), 2U);
    EXPECT_EQ(commit(chain[1]).revision, 2);
}

TEST_F(VerifiedRuleStoreCommitTest, ACrashAfterThePackageFileLeavesItPendingAndTheRecommitWritesOnlyTheMarker) {
    const std::vector<std::string> chain = testing::signedRuleChain(signer_, 3);
    commit(chain[0]);
    writeFile(packageName(chain[1]), chain[1]);  // the marker was never written
    const RuleStoreAvailability pending = readRuleStoreAvailability(store_, testing::freshRuleTime());
    EXPECT_EQ(pending.availability, RuleSnapshotAvailability::degradedLastKnownGood);
    EXPECT_EQ(pending.revision, 1);
    EXPECT_TRUE(pending.incomplete);
    // Only the package that waits for its marker can be resumed. Revision 1 is already complete,
    // and revision 3 is refused as degraded until revision 2 is finished.
    EXPECT_TRUE(canResumePendingPackage(store_, chain[1], testing::freshRuleTime()));
    EXPECT_FALSE(canResumePendingPackage(store_, chain[0], testing::freshRuleTime()));
    EXPECT_EQ(commitFailure(chain[2]), RuleStorageFailureKind::degraded);

    const auto before = std::filesystem::last_write_time(folder_ / packageName(chain[1]));
    const RuleStoreAvailability after = commit(chain[1]);
    EXPECT_EQ(after.availability, RuleSnapshotAvailability::exactFresh);
    EXPECT_EQ(after.revision, 2);
    EXPECT_EQ(std::filesystem::last_write_time(folder_ / packageName(chain[1])), before);
    EXPECT_TRUE(folderNames().count(markerName(chain[1])));
    EXPECT_EQ(folderNames().size(), 4U);
    EXPECT_FALSE(canResumePendingPackage(store_, chain[1], testing::freshRuleTime()));  // complete now
}

// Unlike a pending revision 2, there is no committed revision below to fall back on, so the store
// reports no revision at all.
TEST_F(VerifiedRuleStoreCommitTest, APackageOfRevisionOneWithoutItsMarkerIsUnavailable) {
    const std::vector<std::string> chain = testing::signedRuleChain(signer_, 1);
    writeFile(packageName(chain[0]), chain[0]);
    const RuleStoreAvailability availability = readRuleStoreAvailability(store_, testing::freshRuleTime());
    EXPECT_EQ(availability.availability, RuleSnapshotAvailability::unavailable);
    EXPECT_TRUE(availability.incomplete);
    EXPECT_FALSE(availability.revision);
}

TEST_F(VerifiedRuleStoreCommitTest, ForeignFilesMakeEveryPassFail) {
    const std::vector<std::string> chain = testing::signedRuleChain(signer_, 1);
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::function<void()> remove;
        RuleStorageFailureKind kind;
    };
    // A file that looks like the store's own but fits none of its name patterns gives degraded,
    // while a sub-folder or a link makes the root itself unsafe.
    const std::vector<Case> cases = {
        {"unknown temporary file", [&] { writeFile(".verified_rule_x.tmp", "x"); },
         [&] { std::filesystem::remove(folder_ / ".verified_rule_x.tmp"); }, RuleStorageFailureKind::degraded},
        {"unknown package name", [&] { writeFile("verified_rule_backup.json", "{}"); },
         [&] { std::filesystem::remove(folder_ / "verified_rule_backup.json"); }, RuleStorageFailureKind::degraded},
        {"a sub-folder", [&] { std::filesystem::create_directory(folder_ / "old"); },
         [&] { std::filesystem::remove(folder_ / "old"); }, RuleStorageFailureKind::unsafeRoot},
        {"a link", [&] { std::filesystem::create_symlink(tempDir(), folder_ / "link"); },
         [&] { std::filesystem::remove(folder_ / "link"); }, RuleStorageFailureKind::unsafeRoot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        EXPECT_EQ(storageFailureOf([&] { readRuleStoreAvailability(store_, testing::freshRuleTime()); }), c.kind);
        EXPECT_EQ(commitFailure(chain[0]), c.kind);
        // Reads once more to show that the failed commit did not clear the foreign entry away.
        EXPECT_EQ(storageFailureOf([&] { readRuleStoreAvailability(store_, testing::freshRuleTime()); }), c.kind);
        c.remove();
    }
    // Once the entry is gone the folder works again, so the failures left no lasting state.
    EXPECT_EQ(commit(chain[0]).revision, 1);
}

TEST_F(VerifiedRuleStoreCommitTest, AStrayTemporaryFileOfACrashIsRemovedByTheNextPass) {
    const std::vector<std::string> chain = testing::signedRuleChain(signer_, 1);
    // A dot, the full package name, two numbers and ".tmp" form a name the store knows as its own,
    // unlike ".verified_rule_x.tmp" in the test above. The content stops after 100 bytes, like a
    // write that was cut off.
    const std::string stray = "." + packageName(chain[0]) + ".4242.1740000000000000.tmp";
    writeFile(stray, chain[0].substr(0, 100));
    EXPECT_EQ(commit(chain[0]).revision, 1);
    EXPECT_FALSE(folderNames().count(stray));
    EXPECT_EQ(folderNames().size(), 2U);
}

TEST_F(VerifiedRuleStoreCommitTest, AnotherProcessHoldingTheLockGivesIntegrity) {
    const std::vector<std::string> chain = testing::signedRuleChain(signer_, 1);
    QProcess holder;
    // The child prints its line only after it has the exclusive lock, so waiting for that line
    // rules out a race. It then blocks on its input and keeps the lock until the test closes it.
    holder.start("python3", {"-c",
                             "import fcntl, sys\n"
                             "f = open(sys.argv[1], 'a')\n"
                             "fcntl.flock(f, fcntl.LOCK_EX)\n"
                             "print('locked', flush=True)\n"
                             "sys.stdin.read()\n",
                             QString::fromStdString((folder_ / ".verified_rules.lock").string())});
    ASSERT_TRUE(testing::waitUntilStarted(holder));
    ASSERT_TRUE(testing::waitForLine(holder));
    EXPECT_EQ(holder.readLine().trimmed(), "locked");
    EXPECT_EQ(commitFailure(chain[0]), RuleStorageFailureKind::integrity);
    EXPECT_EQ(storageFailureOf([&] { readRuleStoreAvailability(store_, testing::freshRuleTime()); }),
              RuleStorageFailureKind::integrity);
    EXPECT_TRUE(folderNames().empty());
    // Closing the input ends the child's read, and the system drops the lock when the process
    // exits. The next commit must therefore wait for that end.
    holder.closeWriteChannel();
    ASSERT_TRUE(testing::waitUntilEnded(holder));
    EXPECT_EQ(commit(chain[0]).revision, 1);
}

TEST_F(VerifiedRuleStoreCommitTest, TwoHundredMebibytesFreeRefuseAOneMebibytePackage) {
    Json payload = testing::rulePayloadOfRevision(1);
    Json rules = Json::array();
    // 850 rules of 500 two-byte characters of description, each at a
    // priority of its own.
    std::string description;
    // Each "я" takes two bytes in UTF-8, so a description has 1000 bytes and 850 rules carry
    // 850000. The other fields of the rules lift the text past 1 MiB.
    for (int i = 0; i < 500; ++i) description += "я";
    for (int i = 0; i < 850; ++i) {
        char id[32];
        // The longest id has 21 characters and a terminating null, so it fits the 32 bytes.
        std::snprintf(id, sizeof id, "rental.close.rule%04d", i);
        Json rule = testing::sampleRulePayload(id);
        rule["description"] = description;
        rule["priority"] = 10 + i;
        rules.push_back(rule);
    }
    payload["rules"] = rules;
    const std::string text = signer_.sign(signer_.envelopeFor(payload, std::nullopt));
    // The text must stay below the 2 MiB size limit, or the capacity failure below could come from
    // the package and not from the free space.
    ASSERT_GT(text.size(), 1048576U);
    ASSERT_LT(text.size(), 2097152U);
    freeBytes_ = std::uintmax_t(200) << 20;
    EXPECT_EQ(commitFailure(text), RuleStorageFailureKind::capacity);
    EXPECT_TRUE(folderNames().empty());
    // 256 MiB plus the package itself and 1024 bytes more is enough. The test does not fix where
    // the limit lies between 200 MiB and this sum.
    freeBytes_ = (std::uintmax_t(256) << 20) + text.size() + 1024;
    EXPECT_EQ(commit(text).revision, 1);
}

TEST_F(VerifiedRuleStoreCommitTest, AFinalFileIsNeverReplaced) {
    const std::filesystem::path finalPath = folder_ / "verified_rule_1_0123456789ab.json";
    const std::filesystem::path tempPath = folder_ / ".verified_rule_1_0123456789ab.json.42.17.tmp";
    writeFile(finalPath.filename().string(), "old");
    writeFile(tempPath.filename().string(), "new");
    EXPECT_EQ(storageFailureOf([&] { moveRuleStoreFileIntoPlace(store_, finalPath, tempPath); }),
              RuleStorageFailureKind::conflict);
    // Writing a temporary file also names its final path, and a taken final name is refused
    // already at this step, before any move.
    EXPECT_EQ(storageFailureOf([&] {
                  writeRuleStoreTempFile(
                      store_, "x", [] {}, finalPath, folder_ / ".t.tmp");
              }),
              RuleStorageFailureKind::conflict);
    EXPECT_EQ(readFile(finalPath), "old");
    deleteRuleStoreTempFile(store_, tempPath);
    EXPECT_FALSE(std::filesystem::exists(tempPath));
    // The delete accepts only temporary names, so a wrong argument cannot remove a final file.
    EXPECT_EQ(storageFailureOf([&] { deleteRuleStoreTempFile(store_, finalPath); }),
              RuleStorageFailureKind::unsafeRoot);
    EXPECT_EQ(readFile(finalPath), "old");
}

TEST_F(VerifiedRuleStoreCommitTest, TheRootCheckRefusesUnsafeFolders) {
    const std::vector<std::string> chain = testing::signedRuleChain(signer_, 1);
    const std::filesystem::path link = tempDir() / "linked";
    std::filesystem::create_directory_symlink(folder_, link);
    std::string deep = tempDir().string();
    while (deep.size() < 201) deep += "/d";
    // The loop grows the path by two characters at a time and may overshoot: from 20 it goes to
    // 200 and then 202. Cutting to 201 can leave a slash at the end, which is replaced because a
    // trailing slash is refused for a reason of its own and would hide the length rule.
    deep.resize(201);
    if (deep.back() == '/') deep.back() = 'e';
    std::filesystem::create_directories(deep);
    // One reason for each entry: a relative path, a link, 201 characters, a trailing slash, a
    // missing folder and a ".." segment.
    for (const std::filesystem::path& folder :
         {std::filesystem::path("verified_snapshots"), link, std::filesystem::path(deep),
          std::filesystem::path(folder_.string() + "/"), tempDir() / "absent", folder_ / ".." / "verified_snapshots"}) {
        SCOPED_TRACE(folder.string());
        VerifiedRuleStore store = store_;
        store.folder = folder;
        EXPECT_EQ(storageFailureOf([&] { commitRulePackage(store, chain[0], testing::freshRuleTime()); }),
                  RuleStorageFailureKind::unsafeRoot);
    }
    // Three of the paths lead to the real folder by another spelling or a link, and nothing may
    // have been written through them.
    EXPECT_TRUE(folderNames().empty());
}

}  // namespace
}  // namespace nurv
