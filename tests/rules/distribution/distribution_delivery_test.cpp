// The distribution call's query and the checks of the server's answer
// around the signed documents.

#include "rules/distribution/distribution_delivery.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "rule_distribution_fixture.h"

namespace nurv {
namespace {

// A lower-case UUID of version 4, the form the query builder accepts. The refused ids in the first
// test differ from it in one respect each: the letter case, or the version digit that opens the
// third group.
constexpr const char* kRequestId = "7b0e3c1d-2a4f-4b6e-8c9d-0e1f2a3b4c5d";

// Gives the text of what the action threw, or an empty text when it returned, so the tables below
// compare accepted and refused cases with one expectation. An exception not derived from
// std::exception passes through and fails the test.
std::string errorTextOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

TEST(RuleDistributionQueryTest, AQueryNamesWhereTheLocalChainEnds) {
    const std::string hash(64, 'a');
    // A hash and a revision come together or not at all: no hash goes with revision 0, and a hash
    // goes with a revision from 1 to 1000000000. The last accepted value and the one after it
    // stand side by side in the table.
    const struct Case {
        const char* name;
        std::optional<std::string> afterHash;
        std::int64_t afterRevision;
        std::string requestId;
        bool valid;
    } cases[] = {
        {"a first query", std::nullopt, 0, kRequestId, true},
        {"after revision 16", hash, 16, kRequestId, true},
        {"the largest revision", hash, 1000000000, kRequestId, true},
        {"past the largest revision", hash, 1000000001, kRequestId, false},
        {"a hash without a revision", hash, 0, kRequestId, false},
        {"a revision without a hash", std::nullopt, 3, kRequestId, false},
        {"an upper-case hash", std::string(64, 'A'), 3, kRequestId, false},
        {"an upper-case request id", std::nullopt, 0, "7B0E3C1D-2A4F-4B6E-8C9D-0E1F2A3B4C5D", false},
        {"a request id of version 6", std::nullopt, 0, "7b0e3c1d-2a4f-6b6e-8c9d-0e1f2a3b4c5d", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text =
            errorTextOf([&] { buildRuleDistributionQuery(c.afterHash, c.afterRevision, c.requestId); });
        EXPECT_EQ(text, c.valid ? "" : "Invalid rule distribution query.");
    }
    // The caller passes neither an evaluator version nor a limit; the builder sets both. The limit
    // of 16 equals the largest number of packages that a payload may carry.
    const RuleDistributionQuery query = buildRuleDistributionQuery(hash, 16, kRequestId);
    EXPECT_EQ(query.evaluatorVersion, 1);
    EXPECT_EQ(query.limit, 16);
}

TEST(RuleDistributionDeliveryTest, OnlyTheExactEnvelopeAroundBoundedDocumentsIsAccepted) {
    // The three documents are short JSON texts without a signature, and they are still accepted:
    // this parser checks the envelope and the bounds, and leaves the meaning of the signed texts
    // to the head and page parsers.
    const Json valid = testing::distributionDeliveryJson(kRequestId, testing::ruleTime("2025-03-01T08:00:00.000Z"),
                                                         "{\"head\":1}", "{\"page\":1}", {"{\"package\":1}"});
    // The pair shows that the package limit of 2097152 counts UTF-8 bytes. Counted in characters,
    // the second text would pass; counted at two bytes a character, the first would come to
    // 2097154 and be refused.
    const std::string wide(2097152 / 2 + 1, 'x');                  // 1048577 characters
    const std::string cyrillic = std::string(2097151, 'x') + "ж";  // 2097152 characters, 2097153 bytes
    const struct Case {
        const char* name;
        std::function<void(Json&)> edit;
        bool accepted;
    } cases[] = {
        {"as sent", [](Json&) {}, true},
        {"no packages", [](Json& d) { d["signed_packages"] = Json::array(); }, true},
        {"an extra member", [](Json& d) { d["note"] = "x"; }, false},
        {"a missing member", [](Json& d) { d.erase("signed_page"); }, false},
        {"another request", [](Json& d) { d["request_id"] = "8b0e3c1d-2a4f-4b6e-8c9d-0e1f2a3b4c5d"; }, false},
        {"another format", [](Json& d) { d["format"] = "nurv.rule_distribution_delivery.v2"; }, false},
        {"another rule set", [](Json& d) { d["ruleset_key"] = "other_rules"; }, false},
        {"a time without milliseconds", [](Json& d) { d["server_time"] = "2025-03-01T08:00:00Z"; }, false},
        {"a time with six fraction digits", [](Json& d) { d["server_time"] = "2025-03-01T08:00:00.000000Z"; }, false},
        {"a time with an offset", [](Json& d) { d["server_time"] = "2025-03-01T11:00:00.000+03:00"; }, false},
        {"a head given as an object",
         [](Json& d) {
             // The same member as in the valid head, but as an object. The head must arrive as
             // text because its hash is taken over that exact text.
             d["signed_head"] = Json{{"head", 1}};
         },
         false},
        {"an empty head", [](Json& d) { d["signed_head"] = ""; }, false},
        {"a head of 8193 characters", [](Json& d) { d["signed_head"] = std::string(8193, 'x'); }, false},
        {"a page of 65537 characters", [](Json& d) { d["signed_page"] = std::string(65537, 'x'); }, false},
        {"17 packages", [](Json& d) { d["signed_packages"] = std::vector<std::string>(17, "{}"); }, false},
        {"a package that is not text", [](Json& d) { d["signed_packages"] = Json::array({1}); }, false},
        {"an empty package", [](Json& d) { d["signed_packages"] = Json::array({""}); }, false},
        {"a package of 2097152 characters in more bytes",
         [&](Json& d) { d["signed_packages"] = Json::array({cyrillic}); }, false},
        {"a package of 1048577 one-byte characters", [&](Json& d) { d["signed_packages"] = Json::array({wide}); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each edit works on a fresh copy, so a case departs from the valid answer by its own
        // change alone.
        Json answer = valid;
        c.edit(answer);
        // The second argument is the id that was asked with; a well-formed answer to another id is
        // refused like a malformed one.
        const std::string text = errorTextOf([&] { parseRuleDistributionDelivery(answer, kRequestId); });
        EXPECT_EQ(text, c.accepted ? "" : "Signed rule distribution response rejected.");
    }
    // The documents come out as the very characters that were delivered, not as parsed and
    // rewritten JSON, so signatures and hashes can still be checked over them.
    const RuleDistributionDelivery delivery = parseRuleDistributionDelivery(valid, kRequestId);
    EXPECT_EQ(delivery.payload.headBytes, "{\"head\":1}");
    EXPECT_EQ(delivery.payload.pageBytes, "{\"page\":1}");
    EXPECT_EQ(*delivery.payload.packageBytes, std::vector<std::string>{"{\"package\":1}"});
    EXPECT_EQ(delivery.serverTime, testing::ruleTime("2025-03-01T08:00:00.000Z"));
}

TEST(RuleDistributionDeliveryTest, BoundingThePayloadNamesWhatIsOutOfBounds) {
    // The arguments are head, packages and page. An empty head, a page one byte over 65536 and a
    // seventeenth package share one message; a fault in a single package has its own.
    EXPECT_EQ(errorTextOf([] { boundRuleDistributionPayload("", {}, "p"); }),
              "Invalid rule distribution delivery bounds.");
    EXPECT_EQ(errorTextOf([] { boundRuleDistributionPayload("h", {}, std::string(65537, 'p')); }),
              "Invalid rule distribution delivery bounds.");
    EXPECT_EQ(errorTextOf([] { boundRuleDistributionPayload("h", std::vector<std::string>(17, "k"), "p"); }),
              "Invalid rule distribution delivery bounds.");
    // One good package before the empty one does not help: a single package out of bounds refuses
    // the whole payload.
    EXPECT_EQ(errorTextOf([] { boundRuleDistributionPayload("h", {"k", ""}, "p"); }), "Invalid signed package bounds.");
    EXPECT_EQ(errorTextOf([] { boundRuleDistributionPayload("h", {std::string(2097153, 'k')}, "p"); }),
              "Invalid signed package bounds.");
    // Sixteen is the last accepted count, next to the refused 17 above.
    EXPECT_EQ(boundRuleDistributionPayload("h", std::vector<std::string>(16, "k"), "p").packageBytes->size(), 16u);
}

}  // namespace
}  // namespace nurv
