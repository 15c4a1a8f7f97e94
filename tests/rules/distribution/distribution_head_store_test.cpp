// The distribution head store over a temporary rule storage: the order of
// its writes, the re-delivery that writes nothing, the pending head a
// re-delivery completes, the refusals of a foreign folder and the bounds of
// a delivered head.

#include "rules/distribution/distribution_head_store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "rule_distribution_fixture.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

namespace fs = std::filesystem;

// Wires a head store to a fresh temporary folder, a fake clock and a free-space figure the tests
// can change. The helpers produce signed heads, pass them to the store and read back what lies in
// the folder.
class DistributionHeadStoreTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        // The base class comes first, because tempDir() is used from the next line on.
        TempDirTest::SetUp();
        testing::makeRuleStorageFolders(tempDir());
        store_.folder = tempDir() / "distribution_state";
        store_.siblingFolder = tempDir() / "verified_snapshots";
        store_.headKeyring = signer_.keyring();
        // The probe reads freeBytes_ when it is called, not now, so a test can change the free
        // space after this set-up. It ignores the path it is given.
        store_.freeSpaceProbe = [this](const fs::path&) { return freeBytes_; };
        // The store keeps only the address. clock_ is declared before store_ and so outlives it.
        store_.clock = &clock_;
    }

    // Signs anew on each call, and the tests compare the result with stored bytes. That works
    // because an Ed25519 signature over the same document with the same key is the same text.
    std::string head(int revision) const {
        return testing::signHead(
            signer_, testing::distributionHeadDocumentFor(signer_, chain_.at(static_cast<std::size_t>(revision - 1))));
    }
    // The same revision signed over another snapshot id.
    std::string otherHead(int revision) const {
        // Validly signed, unlike a damaged head, so a refusal of it comes from the store's rule of
        // one head per revision.
        Json document =
            testing::distributionHeadDocumentFor(signer_, chain_.at(static_cast<std::size_t>(revision - 1)));
        document["snapshot_id"] = "0f8e4a52-6d1b-4c3e-9a7f-999999999999";
        return testing::signHead(signer_, document);
    }
    RuleHeadStoreStatus accept(const std::string& bytes, Instant at = testing::freshRuleTime()) {
        return acceptDistributionHead(store_, bytes, at);
    }
    RuleHeadStoreStatus status() { return loadDistributionHeadStatus(store_, testing::freshRuleTime()); }

    // Gives the kind of a storage failure, or nullopt when the operation returned. Exceptions of
    // other types, such as ArgumentError, pass through.
    template <typename Operation>
    std::optional<RuleHeadStorageFailureKind> failureOf(Operation operation) {
        try {
            operation();
        } catch (const RuleHeadStorageFailure& failure) {
            return failure.code();
        }
        return std::nullopt;
    }

    // Names and contents of the folder's files, the lock file left out.
    std::map<std::string, std::string> folderFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(store_.folder)) {
            const std::string name = entry.path().filename().string();
            // The lock file is the store's tool, not its content; left in, it could upset the
            // comparisons of the folder before and after an operation.
            if (name == kHeadStoreLockFileName) continue;
            // Binary, so that the comparison covers the exact bytes on disk.
            std::ifstream stream(entry.path(), std::ios::binary);
            files[name] = std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        }
        return files;
    }
    // The first 12 characters of the envelope hash, which the file names carry after the revision.
    // Two different heads of one revision therefore get different names.
    std::string prefixOf(const std::string& text) const { return headEnvelopeSha256(text).substr(0, 12); }

    testing::RulePackageSigner signer_;
    std::vector<std::string> chain_ = testing::signedRuleChain(signer_, 3);
    testing::FakeClock clock_{testing::freshRuleTime()};
    RuleDistributionHeadStore store_;
    // 64 GiB. The cast comes before the shift, because 64 shifted by 30 does not fit in a 32-bit
    // int.
    std::uintmax_t freeBytes_ = std::uintmax_t(64) << 30;
};

TEST_F(DistributionHeadStoreTest, AcceptedHeadsAreWrittenHeadFirstAndReDeliveryWritesNothing) {
    EXPECT_EQ(status().state, RuleHeadStoreState::empty);
    // Creates an empty lock file. On its own it does not count as content, so the store is still
    // empty.
    std::ofstream(store_.folder / kHeadStoreLockFileName).flush();
    EXPECT_EQ(status().state, RuleHeadStoreState::empty);

    const RuleHeadStoreStatus first = accept(head(1));
    EXPECT_EQ(first.state, RuleHeadStoreState::exact);
    EXPECT_EQ(first.committedRevision, 1);
    ASSERT_TRUE(first.head);
    EXPECT_EQ(first.head->head.text, head(1));
    const std::string prefix = prefixOf(head(1));
    const std::map<std::string, std::string> files = folderFiles();
    // The root marker, the head and its commit; the lock file is not counted.
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(files.at("distribution_head_1_" + prefix + ".json"), head(1));
    EXPECT_EQ(files.at("distribution_head_commit_1_" + prefix + ".json"),
              encodeDistributionHeadCommit(commitForHead(*first.head)));

    // The same text again is a success, not a replay, and leaves names and contents of the files
    // as they were.
    const RuleHeadStoreStatus again = accept(head(1));
    EXPECT_EQ(again.committedRevision, 1);
    EXPECT_EQ(folderFiles(), files);

    EXPECT_EQ(accept(head(2)).committedRevision, 2);
    // Two ways to fall behind the committed revision 2: another text at the same revision is a
    // conflict, and an older revision is a replay, even though head(1) was itself accepted before.
    EXPECT_EQ(failureOf([&] { accept(otherHead(2)); }), RuleHeadStorageFailureKind::conflict);
    EXPECT_EQ(failureOf([&] { accept(head(1)); }), RuleHeadStorageFailureKind::replay);
    // Neither refusal moved the committed revision.
    EXPECT_EQ(status().committedRevision, 2);
}

TEST_F(DistributionHeadStoreTest, APendingHeadIsCompletedOnlyByItsOwnReDelivery) {
    accept(head(1));
    // An interruption between the two renames: the head file without its
    // commit.
    std::ofstream(store_.folder / ("distribution_head_2_" + prefixOf(head(2)) + ".json"), std::ios::binary) << head(2);
    // Reading reports the pending head as degraded and keeps to the last committed revision; it
    // does not complete the head by itself.
    const RuleHeadStoreStatus pending = status();
    EXPECT_EQ(pending.state, RuleHeadStoreState::degraded);
    EXPECT_EQ(pending.committedRevision, 1);
    // The pending head already holds revision 2, so another text there is a conflict, and revision
    // 3 cannot pass over it. Both refusals must leave the pending file in place, as the completion
    // below depends on it.
    EXPECT_EQ(failureOf([&] { accept(otherHead(2)); }), RuleHeadStorageFailureKind::conflict);
    EXPECT_EQ(failureOf([&] { accept(head(3)); }), RuleHeadStorageFailureKind::degraded);

    const std::size_t before = folderFiles().size();
    const RuleHeadStoreStatus completed = accept(head(2));
    EXPECT_EQ(completed.state, RuleHeadStoreState::exact);
    EXPECT_EQ(completed.committedRevision, 2);
    EXPECT_EQ(folderFiles().size(), before + 1);  // only the commit file
}

TEST_F(DistributionHeadStoreTest, AForeignEntryRefusesEveryOperation) {
    accept(head(1));
    // An unknown file name degrades the store, while a subfolder or a marker that is missing or
    // changed makes the folder itself unusable. Only a leftover temporary file is tolerated, and
    // then its full name must fit: the look-alike has the right beginning and ending but no
    // revision, hash prefix or numbers between them.
    const struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
        std::optional<RuleHeadStorageFailureKind> failure;
    } cases[] = {
        {"notes.txt", [](const fs::path& f) { std::ofstream(f / "notes.txt") << "x"; },
         RuleHeadStorageFailureKind::degraded},
        {"a subfolder", [](const fs::path& f) { fs::create_directory(f / "sub"); },
         RuleHeadStorageFailureKind::unsafeRoot},
        {"a look-alike temporary file", [](const fs::path& f) { std::ofstream(f / ".distribution_head_x.tmp") << "x"; },
         RuleHeadStorageFailureKind::degraded},
        {"a leftover temporary file",
         [](const fs::path& f) {
             // The name of a head file, with revision and 12-character prefix, followed by two
             // numbers and the ending. This is the form the store recognises as its own and
             // removes.
             std::ofstream(f / ".distribution_head_2_0123456789ab.json.77.1700000000.tmp") << "x";
         },
         std::nullopt},
        {"no marker", [](const fs::path& f) { fs::remove(f / kRuleStateRootMarkerName); },
         RuleHeadStorageFailureKind::unsafeRoot},
        {"a changed marker",
         [](const fs::path& f) {
             std::ofstream(f / kRuleStateRootMarkerName) << "NURV.rule_distribution_state_root.v1\n";
         },
         RuleHeadStorageFailureKind::unsafeRoot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before planting, it serves both as the expected folder after a leftover is removed
        // and as the list of files the repair keeps.
        const std::map<std::string, std::string> clean = folderFiles();
        c.plant(store_.folder);
        // Reading is refused in the same way as writing, and so is the re-delivery of a head that
        // is already committed.
        EXPECT_EQ(failureOf([&] { status(); }), c.failure);
        EXPECT_EQ(failureOf([&] { accept(head(1)); }), c.failure);
        if (!c.failure) {
            EXPECT_EQ(folderFiles(), clean);  // the leftover is gone
        }
        // Repair by other means for the next case.
        for (const auto& entry : fs::directory_iterator(store_.folder)) {
            // Removes what was not there before planting, whole folders included. The lock file is
            // spared because folderFiles() never lists it.
            if (!clean.contains(entry.path().filename().string()) &&
                entry.path().filename() != kHeadStoreLockFileName) {
                fs::remove_all(entry.path());
            }
        }
        // Written in each round, since two cases remove or change the marker; for the others it
        // puts back the same bytes.
        std::ofstream(store_.folder / kRuleStateRootMarkerName, std::ios::binary) << kRuleStateRootMarkerBytes;
    }
}

TEST_F(DistributionHeadStoreTest, ADeliveredHeadIsBoundedInSizeTimeAndSpace) {
    // The publication time of head(1). A head may lie at most 300 s ahead of the trusted time: at
    // 08:55:00 it is accepted, at 08:54:59 it is 301 s ahead and refused.
    const Instant published = testing::ruleTime("2025-03-01T09:00:00.000Z");
    const std::string valid = head(1);
    // The accepted case stands last, so each refused one meets a store without a head. 8192 bytes
    // pass the size check and fail in parsing, which turns the failure from capacity into
    // integrity. With 256 MiB free even a valid small head is refused.
    const struct Case {
        const char* name;
        std::string bytes;
        Instant trustedNow;
        std::uintmax_t freeBytes;
        std::optional<RuleHeadStorageFailureKind> failure;
    } cases[] = {
        {"empty", "", testing::freshRuleTime(), freeBytes_, RuleHeadStorageFailureKind::capacity},
        {"8193 bytes", std::string(8193, '{'), testing::freshRuleTime(), freeBytes_,
         RuleHeadStorageFailureKind::capacity},
        {"8192 bytes that do not parse", std::string(8192, '{'), testing::freshRuleTime(), freeBytes_,
         RuleHeadStorageFailureKind::integrity},
        {"signed by another key",
         testing::signHead(testing::RulePackageSigner(9), testing::distributionHeadDocumentFor(signer_, chain_[0])),
         testing::freshRuleTime(), freeBytes_, RuleHeadStorageFailureKind::integrity},
        {"published 301 s ahead", valid, published - std::chrono::seconds(301), freeBytes_,
         RuleHeadStorageFailureKind::integrity},
        {"too little free space", valid, testing::freshRuleTime(), std::uintmax_t(256) << 20,
         RuleHeadStorageFailureKind::capacity},
        {"published 300 s ahead", valid, published - std::chrono::seconds(300), freeBytes_, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table copied the original figure when it was built, so the cases after the low one
        // get their 64 GiB back.
        freeBytes_ = c.freeBytes;
        EXPECT_EQ(failureOf([&] { accept(c.bytes, c.trustedNow); }), c.failure);
    }
    EXPECT_EQ(status().committedRevision, 1);
    // The same moment as local time is refused as a wrong argument, not as a storage failure,
    // which is why failureOf is not used here.
    EXPECT_THROW(loadDistributionHeadStatus(store_, testing::freshRuleTime().toLocal()), ArgumentError);
}

TEST_F(DistributionHeadStoreTest, ALockHeldElsewhereIsAnIntegrityFailure) {
    const fs::path lock = store_.folder / kHeadStoreLockFileName;
    // Created if absent, because no store operation has run yet in this test.
    const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // An flock belongs to the open file description, so this one blocks the store's own opening of
    // the file even within one process. LOCK_NB makes the test fail at once instead of hanging if
    // the lock cannot be had.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(failureOf([&] { status(); }), RuleHeadStorageFailureKind::integrity);
    EXPECT_EQ(failureOf([&] { accept(head(1)); }), RuleHeadStorageFailureKind::integrity);
    ::close(fd);
    // Closing the descriptor released the lock, and the two failures left nothing behind that
    // would hinder a first head.
    EXPECT_EQ(accept(head(1)).committedRevision, 1);
}

}  // namespace
}  // namespace nurv
