// The signed distribution head and page: each refusal of the parsers with
// its reason, the bindings and signatures of verification, the page's
// window and the head commit record.

#include "rules/distribution/distribution_head.h"
#include "rules/distribution/distribution_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "rule_distribution_fixture.h"

namespace nurv {
namespace {

using testing::RulePackageSigner;

// Gives the code of the refusal, or nullopt when the call returned. Error and Code are named by
// the caller and only Parse is deduced. An exception of another type is not caught, so it fails
// the test instead of passing for a refusal.
template <typename Error, typename Code, typename Parse>
std::optional<Code> rejectionOf(Parse parse) {
    try {
        parse();
    } catch (const Error& error) {
        return error.code();
    }
    return std::nullopt;
}

class DistributionDocumentsTest : public ::testing::Test {
protected:
    // Runs both steps a head goes through, parsing and then verification against the keyring, and
    // gives the first refusal. The result does not tell which of the two steps refused.
    std::optional<RuleHeadRejection> headRejection(const std::string& bytes) const {
        return rejectionOf<RuleHeadRejectedError, RuleHeadRejection>(
            [&] { verifyDistributionHead(parseDistributionHead(bytes), signer_.keyring()); });
    }
    // Revisions count from 1 and the chain from 0, so revision 2 is built from chain_[1], the
    // package head_ is also made from. A revision outside 1 to 3 makes at() throw.
    Json headDocument(int revision = 2) const {
        return testing::distributionHeadDocumentFor(signer_, chain_.at(static_cast<std::size_t>(revision - 1)));
    }

    // A first page over packages 1 and 2, issued at 10:00:00.000Z.
    Json pageDocument() const {
        // The same request id, revision 0 and missing hash as in firstQuery(), so the unedited
        // page answers the default query. With 900 seconds from 10:00:00.000Z the page expires at
        // 10:15:00.000Z.
        testing::PageRequest request{kRequestId, 0, std::nullopt};
        return testing::distributionPageDocumentFor(signer_, request, head_, {chain_[0], chain_[1]}, true,
                                                    testing::ruleTime("2025-03-02T10:00:00.000Z"),
                                                    std::chrono::seconds(900));
    }
    // A page is verified against a head that has itself been verified, so head_ goes through its
    // own two steps first. The page is parsed before its verification begins, and the defaults are
    // the moment of its issue and the first query, under which the unedited page is accepted.
    std::optional<RulePageRejection> pageRejection(const std::string& bytes,
                                                   Instant at = testing::ruleTime("2025-03-02T10:00:00.000Z"),
                                                   RuleDistributionQuery query = firstQuery()) const {
        return rejectionOf<RulePageRejectedError, RulePageRejection>([&] {
            const VerifiedDistributionHead head =
                verifyDistributionHead(parseDistributionHead(head_), signer_.keyring());
            verifyDistributionPage(head, parseDistributionPage(bytes), query, at, signer_.keyring());
        });
    }
    // Static because it serves as a default argument above, where a call on the object is not
    // allowed.
    static RuleDistributionQuery firstQuery() { return buildRuleDistributionQuery(std::nullopt, 0, kRequestId); }

    static constexpr const char* kRequestId = "7b0e3c1d-2a4f-4b6e-8c9d-0e1f2a3b4c5d";
    // The order of these members matters: the chain is signed with signer_, and head_ is built
    // from the chain, and members are initialised in the order of their declaration.
    RulePackageSigner signer_;
    std::vector<std::string> chain_ = testing::signedRuleChain(signer_, 3);
    std::string head_ = testing::signHead(signer_, testing::distributionHeadDocumentFor(signer_, chain_[1]));
};

TEST_F(DistributionDocumentsTest, HeadRefusalsNameTheirReason) {
    const std::string valid = testing::signHead(signer_, headDocument());
    std::string reordered = valid;
    // The removed text, with its quotes, colon and comma, is 22 characters long. The member goes
    // back in before the closing brace with its comma in front, so members and values stay the
    // same and only the order differs.
    reordered.replace(reordered.find("\"algorithm\":\"ed25519\","), 22, "");
    reordered.insert(reordered.size() - 1, ",\"algorithm\":\"ed25519\"");
    std::string spaced = valid;
    // Adds one space after the first colon. The text still parses to the same document, so only
    // the comparison with the canonical form can refuse it.
    spaced.replace(spaced.find("\":"), 2, "\": ");
    // The edit comes before the signing, so the signature covers the edited document and a refusal
    // comes from the changed member, not from a stale signature.
    const auto signedWith = [&](const std::function<void(Json&)>& edit) {
        Json document = headDocument();
        edit(document);
        return testing::signHead(signer_, document);
    };
    // The limit is 8192 bytes and is checked before the form: the valid head padded to 8193 bytes
    // is oversized, although its trailing spaces are not canonical either. Padded to 8192 it
    // passes the size check and is refused for the spaces. An unknown shape or format is
    // incompatible, while a known member with a value that does not fit is a binding refusal.
    const struct Case {
        const char* name;
        std::string bytes;
        std::optional<RuleHeadRejection> rejection;
    } cases[] = {
        {"valid", valid, std::nullopt},
        {"empty", "", RuleHeadRejection::oversized},
        {"8193 bytes", valid + std::string(8193 - valid.size(), ' '), RuleHeadRejection::oversized},
        {"8192 bytes of padding", valid + std::string(8192 - valid.size(), ' '), RuleHeadRejection::nonCanonical},
        {"bad UTF-8", "{\"a\":\"\xff\"}", RuleHeadRejection::malformedUtf8},
        {"not JSON", "{", RuleHeadRejection::malformedJson},
        {"a list", "[]", RuleHeadRejection::incompatible},
        {"members in another order", reordered, RuleHeadRejection::nonCanonical},
        {"a space after a colon", spaced, RuleHeadRejection::nonCanonical},
        {"an extra member", signedWith([](Json& d) { d["note"] = "x"; }), RuleHeadRejection::incompatible},
        {"a missing member", signedWith([](Json& d) { d.erase("environment"); }), RuleHeadRejection::incompatible},
        {"format v2", signedWith([](Json& d) { d["format"] = "nurv.signed_rule_distribution_head.v2"; }),
         RuleHeadRejection::incompatible},
        {"revision 1 with a parent", signedWith([](Json& d) {
             // Revision 1 starts the chain and must have no parent; each later revision must name
             // one. The two cases break this rule from either side.
             d["revision"] = 1;
             d["previous_package_envelope_sha256"] = std::string(64, 'a');
         }),
         RuleHeadRejection::binding},
        {"revision 2 without a parent", signedWith([](Json& d) { d["previous_package_envelope_sha256"] = nullptr; }),
         RuleHeadRejection::binding},
        {"revision as a float", signedWith([](Json& d) { d["revision"] = 2.5; }), RuleHeadRejection::binding},
        {"published without milliseconds", signedWith([](Json& d) { d["published_at"] = "2025-03-01T09:00:00Z"; }),
         RuleHeadRejection::binding},
        {"another product", signedWith([](Json& d) { d["product"] = "nurv_beta"; }), RuleHeadRejection::binding},
        {"another environment", signedWith([](Json& d) { d["environment"] = "staging"; }), RuleHeadRejection::binding},
        {"an unknown key id", signedWith([](Json& d) { d["key_id"] = "other-key"; }), RuleHeadRejection::signature},
        {"a changed value after signing",
         [&] {
             // Both texts are 18 characters long and only the digit differs, so the head stays
             // canonical and well-formed. It is the signature, made over the old value, that no
             // longer fits.
             std::string text = valid;
             text.replace(text.find("\"schema_version\":1"), 18, "\"schema_version\":2");
             return text;
         }(),
         RuleHeadRejection::signature},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(headRejection(c.bytes), c.rejection);
    }
}

TEST_F(DistributionDocumentsTest, AHeadIsNamedByItsExactTextAndCommittedWithItsHashes) {
    const VerifiedDistributionHead head = verifyDistributionHead(parseDistributionHead(head_), signer_.keyring());
    // The same document signed again with another key's signature text: same
    // members but another text, so another head.
    Json document = headDocument();
    // Another key under the same key id, so the two documents agree in all their members, key_id
    // included, and the signed texts differ in the signature alone.
    const RulePackageSigner other(9, signer_.keyId());
    const std::string otherText = testing::signHead(other, document);
    // Verified with the other signer's keyring, since the shared key id stands for a different key
    // there.
    const VerifiedDistributionHead otherHead =
        verifyDistributionHead(parseDistributionHead(otherText), other.keyring());
    EXPECT_NE(head.envelopeSha256, otherHead.envelopeSha256);
    EXPECT_FALSE(sameDistributionHead(head, otherHead));
    EXPECT_TRUE(sameDistributionHead(head, verifyDistributionHead(parseDistributionHead(head_), signer_.keyring())));
    // Json(head_) is a JSON string holding the whole signed text, not the parsed object. The hash
    // therefore covers the signature too, which is why a head signed with another key gets another
    // name.
    EXPECT_EQ(head.envelopeSha256,
              domainSeparatedSha256("NURV_SIGNED_RULE_DISTRIBUTION_HEAD_ENVELOPE_V1", Json(head_)));

    const DistributionHeadCommit commit = commitForHead(head);
    // The record must survive being written and read back with every field equal, as the head
    // store compares and reloads it in this form.
    const std::string text = encodeDistributionHeadCommit(commit);
    EXPECT_EQ(parseDistributionHeadCommit(Json::parse(text)), commit);
    EXPECT_TRUE(commitMatchesHead(commit, head));
    // The same revision and the same members are not enough: the commit belongs to one exact
    // signed text.
    EXPECT_FALSE(commitMatchesHead(commit, otherHead));

    // True only for a FormatError with this very message. Another message gives false, and an
    // exception of another type leaves the lambda and fails the test.
    const auto refused = [&](const std::function<void(Json&)>& edit) {
        Json value = Json::parse(text);
        edit(value);
        try {
            parseDistributionHeadCommit(value);
        } catch (const FormatError& error) {
            return std::string(error.what()) == "Invalid distribution head commit.";
        }
        return false;
    };
    // Each edit starts again from the valid record. Revisions begin at 1, hashes are lower-case,
    // and a member beyond the known ones is refused, not ignored.
    EXPECT_TRUE(refused([](Json& v) { v["revision"] = 0; }));
    EXPECT_TRUE(refused([](Json& v) { v["semantic_sha256"] = std::string(64, 'A'); }));
    EXPECT_TRUE(refused([](Json& v) { v["eighth"] = 1; }));
    EXPECT_TRUE(refused([](Json& v) { v["format"] = "nurv.rule_distribution_head_commit.v2"; }));
}

TEST_F(DistributionDocumentsTest, PageRefusalsNameTheirReason) {
    // Like signedWith for heads: the page is edited first and signed afterwards, so its signature
    // fits whatever the edit made of it.
    const auto page = [&](const std::function<void(Json&)>& edit) {
        Json document = pageDocument();
        edit(document);
        return testing::signPage(signer_, document);
    };
    const auto none = [](Json&) {};
    // Builds a page whose items are copies of the item for package 1, alike but for their
    // revision. items({1, 2, 4}) thus gives three items with a gap after 2, and items({0}) one
    // item below the first possible revision.
    const auto items = [&](std::vector<int> revisions) {
        return page([&, revisions](Json& d) {
            Json list = Json::array();
            for (int revision : revisions) {
                Json item = testing::pageItemFor(chain_[0]);
                item["revision"] = revision;
                list.push_back(item);
            }
            d["items"] = list;
        });
    };
    const std::string valid = page(none);
    // The page limit is 65536 bytes, tried with padding as for the head. A page must be valid for
    // more than no time and for at most 900 s: from 10:00:00 to 10:15:01 is 901 s and is refused.
    // An after hash is refused on a page that starts at revision 0. The other request, the other
    // head and the key id are well-formed values, so they show only when the page is held against
    // the query, the head and the keyring.
    const struct Case {
        const char* name;
        std::string bytes;
        std::optional<RulePageRejection> rejection;
    } cases[] = {
        {"valid", valid, std::nullopt},
        {"65537 bytes", valid + std::string(65537 - valid.size(), ' '), RulePageRejection::oversized},
        {"65536 bytes of padding", valid + std::string(65536 - valid.size(), ' '), RulePageRejection::nonCanonical},
        {"17 items", items({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}), RulePageRejection::binding},
        {"not contiguous", items({1, 2, 4}), RulePageRejection::binding},
        {"an item of revision 0", items({0}), RulePageRejection::binding},
        {"an item with a fourth member", page([](Json& d) { d["items"][0]["note"] = "x"; }),
         RulePageRejection::binding},
        {"expires when issued", page([](Json& d) { d["expires_at"] = d["issued_at"]; }), RulePageRejection::binding},
        {"valid for 901 s", page([](Json& d) { d["expires_at"] = "2025-03-02T10:15:01.000Z"; }),
         RulePageRejection::binding},
        {"a first page with an after hash",
         page([](Json& d) { d["query_after_envelope_sha256"] = std::string(64, 'a'); }), RulePageRejection::binding},
        {"another request", page([](Json& d) { d["request_id"] = "8b0e3c1d-2a4f-4b6e-8c9d-0e1f2a3b4c5d"; }),
         RulePageRejection::binding},
        {"another head", page([](Json& d) { d["head_claim_sha256"] = std::string(64, 'c'); }),
         RulePageRejection::binding},
        {"evaluator version 2", page([](Json& d) { d["query_evaluator_version"] = 2; }), RulePageRejection::binding},
        {"an unknown key id", page([](Json& d) { d["key_id"] = "other-key"; }), RulePageRejection::signature},
    };
    // Most refusals here share the code binding, so the trace with the case's name is what tells
    // them apart when one fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pageRejection(c.bytes), c.rejection);
    }
    // Version 2 parses; only verification refuses it.
    EXPECT_NO_THROW(parseDistributionPage(page([](Json& d) { d["query_evaluator_version"] = 2; })));
    // A window of exactly 900 s parses.
    EXPECT_NO_THROW(parseDistributionPage(page([](Json& d) { d["expires_at"] = "2025-03-02T10:15:00.000Z"; })));
}

// The window includes its start and excludes its end. Issued at 10:00:00.000, the page is accepted
// from 09:55:00.000, refused one millisecond earlier, still accepted at 10:14:59.999 and refused
// at 10:15:00.000, the moment of expiry itself. The five minutes allow for a local clock that runs
// behind the server's.
TEST_F(DistributionDocumentsTest, APageIsCurrentFromFiveMinutesBeforeItsIssueUntilItExpires) {
    const std::string page = testing::signPage(signer_, pageDocument());
    const struct Case {
        const char* at;
        std::optional<RulePageRejection> rejection;
    } cases[] = {
        {"2025-03-02T09:55:00.000Z", std::nullopt},
        {"2025-03-02T09:54:59.999Z", RulePageRejection::notCurrent},
        {"2025-03-02T10:14:59.999Z", std::nullopt},
        {"2025-03-02T10:15:00.000Z", RulePageRejection::notCurrent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        // The page text is the same for each moment, so the outcome turns on the clock alone.
        EXPECT_EQ(pageRejection(page, testing::ruleTime(c.at)), c.rejection);
    }
    // The query the page answers must be the one asked.
    EXPECT_EQ(pageRejection(page, testing::ruleTime("2025-03-02T10:00:00.000Z"),
                            buildRuleDistributionQuery(std::nullopt, 0, "9b0e3c1d-2a4f-4b6e-8c9d-0e1f2a3b4c5d")),
              RulePageRejection::binding);
}

}  // namespace
}  // namespace nurv
