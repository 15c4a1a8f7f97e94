// Loading the verified store from files planted by the test: the chain walk
// stops at a gap, a doubled or misnamed file, a marker that does not match
// its package and a repeated snapshot id; a pending package is only the
// next revision at the top.

#include "rules/store/verified_rule_store.h"

#include "rule_store_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Writes package and marker files straight into the folder, without a commit, so that the loader
// meets states a commit would refuse to create. Each case then runs one locked pass and compares
// what it found: the accepted chain from revision 1 upwards, the highest revision present, whether
// everything fitted, and a package still waiting for its marker. The last test covers the file
// names that this reading relies on.
class VerifiedRuleStoreLoadTest : public testing::RuleStoreTest {
protected:
    // The marker is derived from a verified package, so the text must be signed by a key of the
    // given keyring. The stranger's package below is therefore planted without one.
    static std::string markerText(const std::string& packageText, const PinnedRuleKeyring& keyring) {
        const VerifiedRulePackage verified = verifySignedRulePackage(parseSignedRulePackage(packageText), keyring);
        return encodeSignedRuleCanonicalJson(verifiedRuleCommitToJson(verifiedRuleCommitForPackage(verified)));
    }
    void plantCommitted(const std::string& text) {
        writeFile(packageName(text), text);
        writeFile(markerName(text), markerText(text, store_.packageKeyring));
    }
    RuleStoreContents load() {
        RuleStoreContents contents;
        // The pass is only lent to the callback, so its contents are copied out for the checks
        // after the lock is released.
        runLockedRulePass(store_, testing::freshRuleTime(), [&](RuleStorePass& pass) { contents = pass.contents; });
        return contents;
    }
};

TEST_F(VerifiedRuleStoreLoadTest, TheChainWalkStopsAtTheFirstBrokenRevision) {
    const std::vector<std::string> chain = testing::signedRuleChain(signer_, 3);
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::size_t accepted;
        std::int64_t highestRevision;
        bool complete;
        std::optional<std::int64_t> pending;
    };
    const std::vector<Case> cases = {
        {"only the lock file", [] {}, 0, 0, true, std::nullopt},
        {"three committed",
         [&] {
             for (const auto& text : chain) plantCommitted(text);
         },
         3, 3, true, std::nullopt},
        {"1 and 3 without 2",
         [&] {
             // Revision 3 has both of its files but cannot be reached without 2. The walk accepts
             // one package, while the highest revision still counts 3.
             plantCommitted(chain[0]);
             plantCommitted(chain[2]);
         },
         1, 3, false, std::nullopt},
        {"2 pending at the top",
         [&] {
             // The package follows the last accepted revision and nothing lies above it, so it is
             // pending. The store still counts as incomplete.
             plantCommitted(chain[0]);
             writeFile(packageName(chain[1]), chain[1]);
         },
         1, 2, false, 2},
        {"2 without marker below 3",
         [&] {
             // The same missing marker as in the case before, but with revision 3 above it this is
             // no unfinished last commit, so nothing is pending.
             plantCommitted(chain[0]);
             writeFile(packageName(chain[1]), chain[1]);
             plantCommitted(chain[2]);
         },
         1, 3, false, std::nullopt},
        {"a misnamed hash prefix",
         [&] {
             plantCommitted(chain[0]);
             // The content is a proper revision 2 and its marker is right. Only the prefix in the
             // file name disagrees with the content hash, and that is enough to stop the walk.
             writeFile("verified_rule_2_000000000000.json", chain[1]);
             writeFile(markerName(chain[1]), markerText(chain[1], store_.packageKeyring));
         },
         1, 2, false, std::nullopt},
        {"two package files of one revision",
         [&] {
             plantCommitted(chain[0]);
             // Two files claim revision 1, so not even the properly committed one is accepted and
             // the chain is empty.
             writeFile("verified_rule_1_000000000000.json", chain[0]);
         },
         0, 1, false, std::nullopt},
        {"a marker of another envelope",
         [&] {
             plantCommitted(chain[0]);
             writeFile(packageName(chain[1]), chain[1]);
             // Name and format stay valid and one hash is changed. A marker that is present but
             // wrong also keeps the package from being pending.
             Json marker = Json::parse(markerText(chain[1], store_.packageKeyring));
             marker["envelope_sha256"] = std::string(64, 'e');
             writeFile(markerName(chain[1]), encodeSignedRuleCanonicalJson(marker));
         },
         1, 2, false, std::nullopt},
        {"a repeated snapshot id",
         [&] {
             plantCommitted(chain[0]);
             // Signature, previous hash and both files are in order; the repeated id alone breaks
             // the chain.
             Json payload = testing::rulePayloadOfRevision(2);
             payload["snapshot_id"] = testing::rulePayloadOfRevision(1).at("snapshot_id");
             plantCommitted(signer_.sign(signer_.envelopeFor(payload, rulePackageExactEnvelopeSha256(chain[0]))));
         },
         1, 2, false, std::nullopt},
        {"a package of a stranger's key",
         [&] {
             plantCommitted(chain[0]);
             const testing::RulePackageSigner stranger(99);
             // It names the real revision 1 as its predecessor, so only the key is wrong. A
             // package that does not verify is not offered as pending, though it lies at the top
             // without a marker.
             const std::string foreign = stranger.sign(
                 stranger.envelopeFor(testing::rulePayloadOfRevision(2), rulePackageExactEnvelopeSha256(chain[0])));
             writeFile(packageName(foreign), foreign);
         },
         1, 2, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one folder, so the files of the case before, its lock file included,
        // must go first.
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) std::filesystem::remove(entry.path());
        c.plant();
        const RuleStoreContents contents = load();
        EXPECT_EQ(contents.accepted.size(), c.accepted);
        EXPECT_EQ(contents.highestRevision, c.highestRevision);
        EXPECT_EQ(contents.complete, c.complete);
        EXPECT_EQ(contents.pending ? std::optional<std::int64_t>(contents.pending->revision()) : std::nullopt,
                  c.pending);
    }
}

TEST_F(VerifiedRuleStoreLoadTest, NamesAreRecognisedInAnyCaseAndWrittenInLowerCase) {
    EXPECT_EQ(verifiedRulePackageFileName(12, "abcdef0123456789"), "verified_rule_12_abcdef012345.json");
    EXPECT_EQ(verifiedRuleCommitFileName(12, "abcdef0123456789"), "verified_rule_commit_12_abcdef012345.json");
    EXPECT_EQ(matchPackageFileName("verified_rule_7_0123456789ab.json"), 7);
    // A revision has no leading zero, the prefix has exactly 12 digits, and a revision of 11
    // digits is too long.
    EXPECT_FALSE(matchPackageFileName("verified_rule_07_0123456789ab.json"));
    EXPECT_FALSE(matchPackageFileName("verified_rule_7_0123456789a.json"));
    EXPECT_FALSE(matchPackageFileName("verified_rule_12345678901_0123456789ab.json"));
    EXPECT_EQ(matchCommitFileName("verified_rule_commit_7_0123456789ab.json"), 7);
    EXPECT_TRUE(matchRuleTempFileName(".verified_rule_7_0123456789ab.json.42.1740000000000000.tmp"));
    EXPECT_TRUE(matchRuleTempFileName(".verified_rule_commit_7_0123456789ab.json.42.17.tmp"));
    EXPECT_FALSE(matchRuleTempFileName(".verified_rule_x.tmp"));
    // The numbers of a temporary name may not start with a zero either.
    EXPECT_FALSE(matchRuleTempFileName(".verified_rule_7_0123456789ab.json.042.17.tmp"));
    const std::vector<std::string> chain = testing::signedRuleChain(signer_, 1);
    std::string upper = packageName(chain[0]);
    // The cast is needed because toupper is undefined for negative char values. The extension and
    // the hash digits change too, while the marker keeps its lower-case name, and the two must
    // still be paired.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    writeFile(upper, chain[0]);
    writeFile(markerName(chain[0]), markerText(chain[0], store_.packageKeyring));
    EXPECT_EQ(load().accepted.size(), 1U);
}

}  // namespace
}  // namespace nurv
