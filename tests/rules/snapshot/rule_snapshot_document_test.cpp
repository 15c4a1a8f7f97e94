// Reading a rule snapshot payload: every refusal with its one message, the
// model's normal form, the written-back document and the previous-revision
// binding.

#include "rules/snapshot/rule_snapshot_document.h"

#include "core/base/errors.h"
#include "rules/canonical/signed_rule_json.h"

#include "rule_snapshot_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace nurv::testing {
namespace {

// Follows a payload from JSON to RuleSnapshot and back, with the checks on each side. Reading
// reports a broken document with FormatError, while constructing the model from changed fields
// reports std::invalid_argument; refusalOf folds both, and success, into one text that a table row
// can compare. ruleSnapshotToJson writes the model back in normal form, and the encoded canonical
// texts show whether anything changed on the way. The last two tests alter the fields of a
// snapshot already read, to check its link to the previous revision and the comparison of rule
// content.
std::string refusalOf(const Json& payload) {
    try {
        parseRuleSnapshotPayload(payload);
    } catch (const FormatError& error) {
        return error.what();
    } catch (const std::invalid_argument& error) {
        // The prefix keeps the two exception types apart, so a row that expects a bare message
        // also checks that FormatError was thrown.
        return std::string("invalid: ") + error.what();
    }
    return "read";
}

TEST(RuleSnapshotDocumentTest, ASampleInNormalFormReadsAndWritesBackToItself) {
    const Json payload = sampleSnapshotPayload();
    const RuleSnapshot snapshot = parseRuleSnapshotPayload(payload);
    EXPECT_EQ(snapshot.ruleset_revision, 3);
    ASSERT_EQ(snapshot.rules.size(), 1u);
    EXPECT_EQ(snapshot.rules[0].effect, RuleEffect::deny);
    // The texts are equal only because the sample is already in normal form; a later test has a
    // payload that comes back different.
    EXPECT_EQ(encodeSignedRuleCanonicalJson(ruleSnapshotToJson(snapshot)), encodeSignedRuleCanonicalJson(payload));
}

TEST(RuleSnapshotDocumentTest, EachBrokenMemberIsRefusedWithItsMessage) {
    using Change = std::function<void(Json&)>;
    // One character over the 65536 that a later test reads without refusal. The row that uses it
    // captures it by reference, which std::function allows and a plain function pointer would not.
    const std::string description(65537, 'a');
    // Where a value breaks two rules, the expected text fixes which check answers: "a\nb" is both
    // unknown and unsafe, and the unsafe name wins; a 37-character id fails on length, not on its
    // UUID form. Numbers are judged by JSON type, so 3.0 is refused where 3 is read. Times are
    // judged by exact spelling, so six digits of zeros are refused although the instant is the
    // same.
    const struct {
        const char* what;
        Change change;
        std::string message;
    } cases[] = {
        {"no rollback_of", [](Json& p) { p.erase("rollback_of"); }, "snapshot payload is missing 1 required fields."},
        {"extra member", [](Json& p) { p["extra"] = 1; }, "snapshot payload contains 1 unknown fields."},
        {"unsafe member name", [](Json& p) { p["a\nb"] = 1; }, "snapshot payload contains an unsafe field name."},
        {"upper-case id", [](Json& p) { p["snapshot_id"] = "0F8E4A52-6D1B-4C3E-9A7F-2B5C8D9E0A11"; },
         "snapshot.snapshot_id must be an exact lowercase UUID."},
        {"long id", [](Json& p) { p["snapshot_id"] = std::string(37, 'a'); },
         "snapshot.snapshot_id exceeds its bounded safe scalar contract."},
        {"author number", [](Json& p) { p["author_id"] = 5; }, "snapshot.author_id must be a string."},
        {"reason over 500", [](Json& p) { p["reason"] = std::string(501, 'r'); },
         "snapshot.reason exceeds its bounded safe scalar contract."},
        {"real revision", [](Json& p) { p["ruleset_revision"] = 3.0; },
         "snapshot.ruleset_revision must be an integer."},
        {"no milliseconds", [](Json& p) { p["stale_at"] = "2025-03-08T10:00:00Z"; },
         "snapshot.stale_at must be canonical RFC3339 UTC."},
        {"six digits of zeros", [](Json& p) { p["stale_at"] = "2025-03-08T10:00:00.000000Z"; },
         "snapshot.stale_at must be canonical RFC3339 UTC."},
        {"an offset", [](Json& p) { p["published_at"] = "2025-03-01T13:00:00.000+03:00"; },
         "snapshot.published_at must be canonical RFC3339 UTC."},
        {"rules not a list", [](Json& p) { p["rules"] = Json::object(); }, "snapshot.rules must be an array."},
        {"2001 rules", [](Json& p) { p["rules"] = Json(std::vector<Json>(2001, sampleRulePayload())); },
         "snapshot.rules exceeds the rule count limit."},
        {"non-object rule", [](Json& p) { p["rules"] = Json::array({1}); },
         "snapshot.rules contains a non-object rule."},
        {"rule member missing", [](Json& p) { p["rules"][0].erase("enabled"); },
         "rule at index 0 is missing 1 required fields."},
        {"line feed in description", [](Json& p) { p["rules"][0]["description"] = "a\nb"; },
         "rule description at index 0 exceeds its bounded safe scalar contract."},
        {"65537 characters", [&](Json& p) { p["rules"][0]["description"] = description; },
         "rule description at index 0 exceeds its bounded safe scalar contract."},
        {"real priority", [](Json& p) { p["rules"][0]["priority"] = 5.0; }, "rule priority at index 0 is invalid."},
        {"text enabled", [](Json& p) { p["rules"][0]["enabled"] = "yes"; }, "rule enabled at index 0 is invalid."},
        {"condition list", [](Json& p) { p["rules"][0]["condition"] = Json::array(); },
         "rule condition at index 0 is invalid."},
        {"roles text", [](Json& p) { p["rules"][0]["condition"]["roles"] = "admin"; },
         "rule roles at index 0 must be an array."},
        {"role number", [](Json& p) { p["rules"][0]["condition"]["roles"] = Json::array({1}); },
         "rule roles at index 0 value at index 0 must be a string."},
        {"blank status", [](Json& p) { p["rules"][0]["condition"]["statuses"] = Json::array({" "}); },
         "statuses contains an empty string at index 0."},
        {"129 articles", [](Json& p) { p["rules"][0]["knowledge_article_ids"] = Json(std::vector<Json>(129, "a")); },
         "rule knowledge articles at index 0 exceeds its value count limit."},
        {"capital effect", [](Json& p) { p["rules"][0]["effect"] = "Deny"; }, "Unknown rule effect."},
        {"other domain", [](Json& p) { p["rules"][0]["domain"] = "shop"; }, "Unknown rule domain."},
        {"until with offset", [](Json& p) { p["rules"][0]["valid_until"] = "2025-03-01T10:00:00Z"; },
         "rule.valid_until must be canonical RFC3339 UTC."},
    };
    for (const auto& c : cases) {
        Json payload = sampleSnapshotPayload();
        c.change(payload);
        EXPECT_EQ(refusalOf(payload), c.message) << c.what;
    }
}

TEST(RuleSnapshotDocumentTest, TheLimitsThemselvesRead) {
    Json payload = sampleSnapshotPayload();
    payload["rules"][0]["description"] = std::string(65536, 'a');
    EXPECT_EQ(refusalOf(payload), "read");
    // Starts over, so the rule count is tried without the long description.
    payload = sampleSnapshotPayload();
    Json rules = Json::array();
    // Numbers from 1000 to 2999 keep the ids distinct and of one length. With the refusal of 2001
    // rules above, this sets the limit at exactly 2000.
    for (int i = 0; i < 2000; ++i) rules.push_back(sampleRulePayload("rule." + std::to_string(1000 + i)));
    payload["rules"] = rules;
    EXPECT_EQ(refusalOf(payload), "read");
}

TEST(RuleSnapshotDocumentTest, ValuesAreHeldAsReadAndWrittenBackInNormalForm) {
    Json payload = sampleSnapshotPayload();
    payload["rules"][0]["id"] = "Rule-1 ";
    payload["rules"][0]["condition"]["roles"] = Json::array({"admin", " Admin", "employee"});
    payload["rules"].push_back(sampleRulePayload("rental.a"));
    const RuleSnapshot snapshot = parseRuleSnapshotPayload(payload);
    // Sorted by id as held: "Rule-1 " sorts before "rental.a" by code units.
    ASSERT_EQ(snapshot.rules.size(), 2u);
    // The id keeps its capital and trailing space in the model. Compared in normal form,
    // "rental.a" would come before "rule-1" and the order would be the other way round.
    EXPECT_EQ(snapshot.rules[0].id, "Rule-1 ");
    // Roles, unlike ids, are normalised on reading: " Admin" becomes a second "admin", and three
    // values shrink to two.
    EXPECT_EQ(snapshot.rules[0].condition.roles, (std::vector<std::string>{"admin", "employee"}));
    const Json written = ruleSnapshotToJson(snapshot);
    // The id turns into "rule-1" on writing. It stays first although "rental.a" now sorts before
    // it, so writing keeps the held order.
    EXPECT_EQ(written["rules"][0]["id"], "rule-1");
    EXPECT_EQ(written["rules"][0]["condition"]["roles"], Json::array({"admin", "employee"}));
    EXPECT_NE(encodeSignedRuleCanonicalJson(written), encodeSignedRuleCanonicalJson(payload));

    Json unsorted = sampleSnapshotPayload();
    unsorted["rules"] = Json::array({sampleRulePayload("rental.b"), sampleRulePayload("rental.a", "allow")});
    const Json back = ruleSnapshotToJson(parseRuleSnapshotPayload(unsorted));
    EXPECT_EQ(back["rules"][0]["id"], "rental.a");
    EXPECT_EQ(back["rules"][1]["id"], "rental.b");
}

TEST(RuleSnapshotDocumentTest, ConstructionBoundsTheModelAsReadingBoundsTheDocument) {
    RuleSnapshot snapshot = parseRuleSnapshotPayload(sampleSnapshotPayload());
    // Setting a field checks nothing by itself; the bounds apply when the snapshot passes through
    // constructRuleSnapshot.
    snapshot.snapshot_id = "not-a-uuid";
    EXPECT_THROW(constructRuleSnapshot(snapshot), std::invalid_argument);
    // All 257 values are the same role and would collapse to one, so the refusal shows that the
    // count is checked before duplicates go.
    EXPECT_THROW(constructRuleCondition(std::vector<std::string>(257, "admin"), {}, {}, {}), std::invalid_argument);
    RuleItem rule = snapshot.rules[0];
    rule.title = "a\x7f";
    try {
        constructRuleItem(rule);
        // Reached only when nothing was thrown; without it a missing refusal would go unnoticed.
        ADD_FAILURE();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "rule title exceeds its bounded safe scalar contract.");
    }
}

// A later revision must name the one directly before it and bring a lowercase digest: from
// revision 3, a previous revision of 1 is refused even with a good digest. Revision 1 is the
// reverse case: it has no previous revision, and bringing a digest is what gets it refused.
TEST(RuleSnapshotDocumentTest, ThePreviousEnvelopeBindsTheRevisionBefore) {
    RuleSnapshot snapshot = parseRuleSnapshotPayload(sampleSnapshotPayload());
    const std::string digest(64, 'c');
    EXPECT_NO_THROW(checkPreviousEnvelopeBinding(snapshot, digest));
    EXPECT_THROW(checkPreviousEnvelopeBinding(snapshot, std::nullopt), std::invalid_argument);
    EXPECT_THROW(checkPreviousEnvelopeBinding(snapshot, std::string(64, 'C')), std::invalid_argument);
    snapshot.previous_revision = 1;
    EXPECT_THROW(checkPreviousEnvelopeBinding(snapshot, digest), std::invalid_argument);
    snapshot.ruleset_revision = 1;
    snapshot.previous_revision.reset();
    EXPECT_NO_THROW(checkPreviousEnvelopeBinding(snapshot, std::nullopt));
    EXPECT_THROW(checkPreviousEnvelopeBinding(snapshot, digest), std::invalid_argument);
}

TEST(RuleSnapshotDocumentTest, RuleContentComparesTheRulesOnly) {
    const RuleSnapshot a = parseRuleSnapshotPayload(sampleSnapshotPayload());
    RuleSnapshot b = a;
    // b is a full copy, so these changes leave a alone. Revision and reason do not count as rule
    // content, but one step of priority does.
    b.ruleset_revision = 9;
    b.reason = "Откат";
    EXPECT_TRUE(sameRuleContent(a, b));
    b.rules[0].priority = 11;
    EXPECT_FALSE(sameRuleContent(a, b));
}

}  // namespace
}  // namespace nurv::testing
