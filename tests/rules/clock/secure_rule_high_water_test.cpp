// The secure high-water mark and its bootstrap marker against the
// in-memory credential store: bootstrap, advance, equal, rollback, fork,
// either credential missing, and the record's own checks.

#include "rules/clock/secure_rule_high_water.h"

#include "core/platform/memory_credential_store.h"
#include "rules/canonical/signed_rule_json.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Drives the high-water guard with made-up candidates and watches what it leaves in an in-memory
// credential store. Two entries matter: the record of the accepted head and a marker that the
// bootstrap was completed. A check succeeds when it may bootstrap an empty store, when the
// candidate equals the record, or when its lineage carries the recorded head forward. The helpers
// give a candidate one hash per revision, so revision 7 extends revision 5 as long as the tags
// agree. Tests plant or remove entries to imitate a lost, damaged or half-written state.
std::string highWaterTestHash(char tag, int position) {
    // One tag character, 63 digits and the terminating zero fill the 65 bytes exactly. Tag a at
    // position 5 gives an a, sixty-two zeros and a 5.
    char text[65];
    std::snprintf(text, sizeof text, "%c%063d", tag, position);
    return text;
}

// A candidate of `revision` over a lineage whose entries are tagged; the
// entry of `forkAt` carries another tag.
HighWaterCandidate highWaterTestCandidate(int revision, char tag = 'a', int forkAt = 0) {
    HighWaterCandidate candidate;
    candidate.revision = revision;
    char id[40];
    // Padding to twelve digits gives the last group of the UUID its proper length, so each
    // revision has a well-formed id of its own.
    std::snprintf(id, sizeof id, "0f8e4a52-6d1b-4c3e-9a7f-%012d", revision);
    candidate.snapshotId = id;
    candidate.product = "nurv_stable";
    candidate.channel = "stable";
    candidate.schemaVersion = 1;
    candidate.evaluatorMinVersion = 1;
    candidate.evaluatorMaxVersion = 1;
    candidate.contentSha256 = highWaterTestHash('c', revision);
    candidate.keyId = "test-key";
    for (int position = 1; position <= revision; ++position) {
        // The same tag and position give the same hash, so the lineage of revision 5 is a prefix
        // of that of revision 7. With forkAt 5 only the fifth entry differs.
        candidate.lineage.push_back(highWaterTestHash(position == forkAt ? 'f' : tag, position));
    }
    // The head is the last entry of the lineage, so revision must be at least 1; back() on an
    // empty vector is undefined.
    candidate.envelopeSha256 = candidate.lineage.back();
    // The entry just before the head: for revision 7 that is index 5, which holds position 6. A
    // first revision has no predecessor.
    if (revision > 1) candidate.previousEnvelopeSha256 = candidate.lineage[revision - 2];
    // Computed after the fork is in place, so a forked candidate is consistent in itself and has
    // to be refused for disagreeing with the record.
    candidate.lineageChainSha256 = envelopeLineageChainSha256(candidate.lineage);
    return candidate;
}

// The tests and the guard share one store, so a test can read, plant or remove the entries between
// two checks.
class SecureRuleHighWaterTest : public ::testing::Test {
protected:
    bool check(const HighWaterCandidate& candidate, bool allowBootstrap) {
        return testing::runTask(guard_.checkSecureRuleHighWater(candidate, allowBootstrap));
    }
    std::optional<std::string> record() { return credentials_->read(kSecureRuleHighWaterTarget); }
    std::optional<std::string> marker() { return credentials_->read(kSecureRuleBootstrapMarkerTarget); }
    // The record text expected for a candidate. It comes from the same conversion functions, so a
    // comparison shows which head is recorded and not whether the format is right.
    static std::string recordOf(const HighWaterCandidate& candidate) {
        return secureRuleHighWaterRecordJson(highWaterRecordFromCandidate(candidate));
    }

    // Must stay above guard_, which is initialised from it; members are initialised in the order
    // of their declaration.
    std::shared_ptr<MemoryCredentialStore> credentials_ = std::make_shared<MemoryCredentialStore>();
    SecureRuleHighWaterGuard guard_{credentials_};
};

// The refused offline check writes nothing, so the online check after it still finds an empty
// store. Once both entries exist, the same revision passes without permission to bootstrap.
TEST_F(SecureRuleHighWaterTest, OnlyAnOnlineStepBootstrapsTheMarkAndItsMarker) {
    EXPECT_FALSE(check(highWaterTestCandidate(1), false));
    EXPECT_FALSE(record());
    EXPECT_FALSE(marker());
    EXPECT_TRUE(check(highWaterTestCandidate(1), true));
    EXPECT_EQ(record(), recordOf(highWaterTestCandidate(1)));
    EXPECT_EQ(marker(), "nurv.secure_rule_high_water.initialized.v1");
    EXPECT_TRUE(check(highWaterTestCandidate(1), false));
}

TEST_F(SecureRuleHighWaterTest, TheMarkMovesForwardAlongOneLineageOnly) {
    ASSERT_TRUE(check(highWaterTestCandidate(5), true));
    // Taken after the bootstrap, so the difference below covers a single check.
    const std::size_t calls = credentials_->calls();
    EXPECT_TRUE(check(highWaterTestCandidate(5), false));  // equal: read twice, nothing written
    EXPECT_EQ(credentials_->calls(), calls + 2);
    struct Case {
        const char* name;
        HighWaterCandidate candidate;
        bool accepted;
    };
    // Each variant starts from the valid revision 7 and changes one field, so that field alone
    // accounts for the refusal.
    HighWaterCandidate otherProduct = highWaterTestCandidate(7);
    otherProduct.product = "nurv_canary";
    HighWaterCandidate badChain = highWaterTestCandidate(7);
    badChain.lineageChainSha256 = highWaterTestHash('e', 0);
    HighWaterCandidate badPrevious = highWaterTestCandidate(7);
    // The true predecessor is tag a at position 6. The wrong one has the same length and shape, so
    // it fails as a mismatch and not as malformed text.
    badPrevious.previousEnvelopeSha256 = highWaterTestHash('e', 6);
    // The accepted case must come last because it moves the mark. Placed earlier, it would have
    // the remaining cases judged against 7 instead of 5.
    const std::vector<Case> cases = {
        {"rolled back to 3", highWaterTestCandidate(3), false},
        {"a fork at position 5", highWaterTestCandidate(7, 'a', 5), false},
        {"another lineage", highWaterTestCandidate(7, 'b'), false},
        {"another product", otherProduct, false},
        {"a chain hash that is not the lineage's", badChain, false},
        {"a previous envelope that is not the lineage's", badPrevious, false},
        {"4097 entries", highWaterTestCandidate(4097), false},
        {"revision 7 over the recorded 5", highWaterTestCandidate(7), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bootstrap is allowed on each of these calls, which shows that the permission does not
        // help once a mark exists.
        EXPECT_EQ(check(c.candidate, true), c.accepted);
    }
    EXPECT_EQ(record(), recordOf(highWaterTestCandidate(7)));
    EXPECT_FALSE(check(highWaterTestCandidate(5), true));  // the store rolled back below the mark
}

// Damages one entry at a time and puts it back before the next step. The final check shows that
// restoring both entries is enough to be accepted again.
TEST_F(SecureRuleHighWaterTest, EitherCredentialMissingOrForeignRefusesEvenWithBootstrap) {
    ASSERT_TRUE(check(highWaterTestCandidate(2), true));
    const std::string stored = *record();
    // A record of another head without its marker stays refused.
    credentials_->remove(kSecureRuleBootstrapMarkerTarget);
    // Revisions 3 and 1 are chosen because the record holds 2. A candidate equal to the record
    // would complete the bootstrap, as the next test shows.
    EXPECT_FALSE(check(highWaterTestCandidate(3), true));
    EXPECT_FALSE(check(highWaterTestCandidate(1), true));
    EXPECT_FALSE(marker());
    credentials_->plant(kSecureRuleBootstrapMarkerTarget, "nurv.secure_rule_high_water.initialized.v1");
    credentials_->remove(kSecureRuleHighWaterTarget);
    EXPECT_FALSE(check(highWaterTestCandidate(2), true));
    // A marker without its record means the record was lost after a bootstrap, so the refusal must
    // not write a new one from the candidate.
    EXPECT_FALSE(record());
    credentials_->plant(kSecureRuleHighWaterTarget, stored);
    credentials_->plant(kSecureRuleBootstrapMarkerTarget, "initialized");
    EXPECT_FALSE(check(highWaterTestCandidate(2), true));
    credentials_->plant(kSecureRuleBootstrapMarkerTarget, "nurv.secure_rule_high_water.initialized.v1");
    // Drops the closing brace, so the record no longer parses. An unreadable record is refused and
    // not treated as absent.
    credentials_->plant(kSecureRuleHighWaterTarget, stored.substr(0, stored.size() - 1));
    EXPECT_FALSE(check(highWaterTestCandidate(2), true));
    credentials_->plant(kSecureRuleHighWaterTarget, stored);
    EXPECT_TRUE(check(highWaterTestCandidate(2), false));
}

// Mended: a stop between the bootstrap's two writes leaves the record of the
// head without its marker. The next online step at that head completes the
// bootstrap instead of refusing on every refresh for ever; an offline check
// does not.
TEST_F(SecureRuleHighWaterTest, ABootstrapCutShortBeforeItsMarkerIsCompletedOnline) {
    credentials_->plant(kSecureRuleHighWaterTarget, recordOf(highWaterTestCandidate(4)));
    EXPECT_FALSE(check(highWaterTestCandidate(4), false));
    EXPECT_FALSE(marker());
    EXPECT_TRUE(check(highWaterTestCandidate(4), true));
    EXPECT_EQ(marker(), "nurv.secure_rule_high_water.initialized.v1");
    EXPECT_EQ(record(), recordOf(highWaterTestCandidate(4)));
    // From then on the mark works as usual.
    EXPECT_TRUE(check(highWaterTestCandidate(4), false));
    // Revision 5 is skipped. The lineage of 6 holds the recorded head at position 4, which is
    // enough, and an advance needs no permission to bootstrap.
    EXPECT_TRUE(check(highWaterTestCandidate(6), false));
    EXPECT_EQ(record(), recordOf(highWaterTestCandidate(6)));
}

// Mended: the mark of one server and organisation never refuses the chain
// of another (a data folder set up afresh against it).
TEST_F(SecureRuleHighWaterTest, EachServerAndOrganisationKeepsAMarkOfItsOwn) {
    const std::string north = secureRuleHighWaterScope("https://north.example/", "org-1");
    EXPECT_EQ(north.size(), 32u);
    // Letter case, the default port 443, the trailing slash and blanks around the organisation do
    // not count. Otherwise the same server spelled differently would appear to have no mark.
    EXPECT_EQ(north, secureRuleHighWaterScope("HTTPS://North.Example:443", " ORG-1 "));
    EXPECT_NE(north, secureRuleHighWaterScope("https://south.example", "org-1"));
    EXPECT_NE(north, secureRuleHighWaterScope("https://north.example", "org-2"));
    EXPECT_NE(north, secureRuleHighWaterScope("https://north.example:8443", "org-1"));
    EXPECT_EQ(secureRuleHighWaterTarget(north), std::string(kSecureRuleHighWaterTarget) + "/" + north);
    // An empty scope gives the plain target name, which is also where the fixture's own guard
    // keeps its entries.
    EXPECT_EQ(secureRuleBootstrapMarkerTarget(""), kSecureRuleBootstrapMarkerTarget);

    // Both guards work on the same store, so only the scope in the target names keeps their marks
    // apart.
    SecureRuleHighWaterGuard first(credentials_, north);
    SecureRuleHighWaterGuard second(credentials_, secureRuleHighWaterScope("https://north.example", "org-2"));
    ASSERT_TRUE(testing::runTask(first.checkSecureRuleHighWater(highWaterTestCandidate(5), true)));
    // Another chain elsewhere bootstraps its own mark, lower revision and all.
    EXPECT_TRUE(testing::runTask(second.checkSecureRuleHighWater(highWaterTestCandidate(2, 'b'), true)));
    EXPECT_TRUE(testing::runTask(first.checkSecureRuleHighWater(highWaterTestCandidate(5), false)));
    // This is the candidate that the second guard has just accepted. The first still refuses it,
    // so a bootstrap in one scope does not loosen another.
    EXPECT_FALSE(testing::runTask(first.checkSecureRuleHighWater(highWaterTestCandidate(2, 'b'), true)));
    EXPECT_EQ(credentials_->read(secureRuleHighWaterTarget(north)), recordOf(highWaterTestCandidate(5)));
    EXPECT_FALSE(record());
}

TEST_F(SecureRuleHighWaterTest, TheRecordIsReadOnlyInItsCanonicalForm) {
    const std::string text = recordOf(highWaterTestCandidate(2));
    EXPECT_EQ(secureRuleHighWaterRecordJson(parseSecureRuleHighWaterRecord(text)), text);
    Json document = Json::parse(text);
    // The changed document is encoded canonically first, so a refusal is due to its content and
    // not its form. The result is the error message, or the word accepted when nothing was thrown.
    const auto refusedWith = [](const Json& changed) {
        try {
            parseSecureRuleHighWaterRecord(encodeSignedRuleCanonicalJson(changed));
        } catch (const FormatError& error) {
            return std::string(error.what());
        }
        return std::string("accepted");
    };
    const std::string rejected = "Secure rule high-water record rejected.";
    Json extra = document;
    extra["x"] = 1;
    // The record of revision 2 names a previous envelope. Setting the revision to 1 leaves that in
    // place, where a first revision has none.
    Json previousOnFirst = document;
    previousOnFirst["revision"] = 1;
    Json badKey = document;
    badKey["key_id"] = ".key";
    Json textRevision = document;
    textRevision["revision"] = "2";
    for (const Json& changed : {extra, previousOnFirst, badKey, textRevision})
        EXPECT_EQ(refusedWith(changed), rejected);
    // A single blank added to a valid record is enough to have it refused.
    EXPECT_THROW(parseSecureRuleHighWaterRecord(text.substr(0, 10) + " " + text.substr(10)), FormatError);
}

}  // namespace
}  // namespace nurv
