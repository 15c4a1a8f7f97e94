// The canonical text of signed documents, the domain-separated digest and
// the shared text forms. Digests were taken with
// printf 'TAG\n%s' 'TEXT' | sha256sum.

#include "rules/canonical/signed_rule_json.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nurv::testing {
namespace {

// Pins, by tables of input and exact output, the text that signed rule documents are reduced to
// and the hashes taken over it. The encoder comes first because domainSeparatedSha256 hashes its
// output after a domain line, so a change in key order, number form or escaping would change
// digests as well. The last test covers the predicates for digests, signatures, identifiers, UUIDs
// and status words, which stand on their own.
TEST(SignedRuleJsonTest, CanonicalTextSortsKeysByCodeUnitsKeepsListsAndEscapesOnlyWhatItMust) {
    // B and Z sort before _ and a because their codes, 0x42 and 0x5A, are below 0x5F and 0x61. 1.0
    // keeps its fraction, so it never shares a text with the integer 1.
    const struct {
        Json value;
        std::string text;
    } cases[] = {
        {Json::parse(R"({"b":1,"a":[3,1,2]})"), R"({"a":[3,1,2],"b":1})"},
        {Json{{"a", 1}, {"B", 2}, {"_", 3}, {"Z", 4}}, R"({"B":2,"Z":4,"_":3,"a":1})"},
        {Json(1.0), "1.0"},
        {Json(1), "1"},
        {Json(0.0), "0.0"},
        {Json("a\tb"), R"("a\tb")"},
        {Json(std::string("\x01")), R"("\u0001")"},
        {Json("é/\x7f"), "\"é/\x7f\""},
        // A lone surrogate as its own three UTF-8 bytes.
        {Json(std::string("\xed\xa0\x80")), R"("\ud800")"},
    };
    for (const auto& c : cases) EXPECT_EQ(encodeSignedRuleCanonicalJson(c.value), c.text) << c.text;
}

// Negative zero compares equal to 0.0, so a plain comparison cannot find it and the sign has to be
// examined. Positive 0.0 is accepted, as the table above shows.
TEST(SignedRuleJsonTest, NonFiniteAndNegativeZeroNumbersAreRefusedAnywhereInTheValue) {
    for (const double bad : {-0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        try {
            // The bad number sits in a list inside an object, behind a valid 1, so the check has
            // to reach nested values.
            encodeSignedRuleCanonicalJson(Json{{"x", Json::array({1, bad})}});
            ADD_FAILURE() << bad;
        } catch (const FormatError& error) {
            EXPECT_STREQ(error.what(), "Canonical JSON rejects non-finite and negative-zero numbers.");
        }
    }
}

// For the domain X and the object with a set to 1, the hash covers nine bytes: the X, one line
// feed and the seven characters of the canonical text.
TEST(SignedRuleJsonTest, DigestsHashTheDomainALineFeedAndTheCanonicalText) {
    const struct {
        const char* domain;
        Json value;
        const char* digest;
    } cases[] = {
        {kRuleSnapshotDomain, Json::parse(R"({"b":1,"a":[3,1,2]})"),
         "1d9b72ba0c61f5849cd45ab78d12e9e8436c2c7bbc6277d281806dfd8bf9ff25"},
        {"X", Json{{"a", 1}}, "737172aa99f58e334ad94fa2701ccbe3f8d9e7cb8a30c3213c5e4de15fb7667b"},
        // The domain is used untrimmed.
        {" X", Json{{"a", 1}}, "fbc99cc7f6b19814104f4de4331a5917f2a6e2c8449b8abfd1773df9b7f91b86"},
        // A package's exact text is hashed as a JSON string.
        {kSignedRulePackageEnvelopeDomain, Json(std::string(R"({"k":"a\b"})")),
         "be18a9e2addd002d2bb2bff22f72c724df61e744ce0d0d98bc3c7d2bf54e42a0"},
        {kRuleSemanticDomain, Json::parse(R"([1.0,-2,"/",null,true])"),
         "42928db2de81acd47704eeece4767dabfa60a3b185398e51c0d966696f9b88b5"},
        {kSettingsProfileDomain, Json{{"name", "é\t"}},
         "1003ebc2161d3c03f5e4ffa90316309eebc34163c3cd69df2a8d1a47ba4906db"},
    };
    for (const auto& c : cases) EXPECT_EQ(domainSeparatedSha256(c.domain, c.value), c.digest) << c.domain;
}

// A line feed separates the domain from the text, so a domain with a line break of its own would
// blur where it ends. Blank domains are refused, yet a leading blank before other characters is
// kept.
TEST(SignedRuleJsonTest, ADomainThatIsNotOneNonEmptyLineIsRefused) {
    for (const char* domain : {"", "   ", "A\nB", "A\rB"}) {
        try {
            domainSeparatedSha256(domain, Json::object());
            ADD_FAILURE() << domain;
        } catch (const FormatError& error) {
            EXPECT_STREQ(error.what(), "Hash domain must be one non-empty line.");
        }
    }
}

// The rows sit at the edges of each form: an identifier of 64 characters passes and one of 65
// fails, and a UUID fails with version digit 6 or variant digit 7.
TEST(SignedRuleJsonTest, TextFormsMatchTheWholeText) {
    const std::string digest(64, 'a');
    const struct {
        bool (*form)(std::string_view);
        std::string text;
        bool matches;
    } cases[] = {
        {isDigestText, digest, true},
        {isDigestText, std::string(63, 'a'), false},
        {isDigestText, std::string(64, 'A'), false},
        {isSignatureText, std::string(128, '0'), true},
        {isSignatureText, digest, false},
        {isRuleIdentifierText, "rental.close-1_a", true},
        {isRuleIdentifierText, "ab", false},
        {isRuleIdentifierText, "1abc", false},
        {isRuleIdentifierText, "Rental", false},
        {isRuleIdentifierText, "a" + std::string(63, 'b'), true},
        {isRuleIdentifierText, "a" + std::string(64, 'b'), false},
        {isRuleUuidText, "0f8e4a52-6d1b-4c3e-9a7f-2b5c8d9e0a11", true},
        {isRuleUuidText, "0f8e4a52-6d1b-6c3e-9a7f-2b5c8d9e0a11", false},
        {isRuleUuidText, "0f8e4a52-6d1b-4c3e-7a7f-2b5c8d9e0a11", false},
        {isRuleUuidText, "0F8E4A52-6D1B-4C3E-9A7F-2B5C8D9E0A11", false},
        {isStatusWordText, "in_progress", true},
        {isStatusWordText, "in-progress", false},
        {isStatusWordText, "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.form(c.text), c.matches) << c.text;
}

}  // namespace
}  // namespace nurv::testing
