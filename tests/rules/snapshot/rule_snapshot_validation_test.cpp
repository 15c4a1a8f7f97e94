// The semantic validation of rule snapshots: snapshot and rule checks, the
// conflict analysis and the redaction of every problem to a fixed text.

#include "rules/snapshot/rule_snapshot_validation.h"

#include "core/errors/errors_rules.h"
#include "rules/snapshot/rule_snapshot_document.h"

#include "rule_snapshot_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace nurv::testing {
namespace {

// Exercises the semantic checks on a snapshot that has already been read, in two views:
// ruleSnapshotProblems returns raw texts with indices and priorities, and validateRuleSnapshot
// throws an exception that carries the redacted ones. redactedOf turns the throw into a list,
// empty when the snapshot is valid. Cases parse a fresh sample and change its fields directly,
// which gets past the reader's bounds. Conflict cases build two rules with pairSnapshot, and the
// larger ones fill the snapshot in a loop to reach the limits on rules and problems.
std::vector<std::string> redactedOf(const RuleSnapshot& snapshot) {
    try {
        validateRuleSnapshot(snapshot);
    } catch (const RuleSnapshotValidationException& error) {
        return error.findings();
    }
    return {};
}

RuleSnapshot sampleSnapshot() { return parseRuleSnapshotPayload(sampleSnapshotPayload()); }

TEST(RuleSnapshotValidationTest, TheSampleIsValid) { EXPECT_TRUE(redactedOf(sampleSnapshot()).empty()); }

TEST(RuleSnapshotValidationTest, EachBrokenValueGivesItsRedactedProblem) {
    using Change = std::function<void(RuleSnapshot&)>;
    // The rows list the exact result, so a row with one text also shows that its change sets off
    // no second problem. Numbered texts count positions in the problem list, not rules: two empty
    // ids give index 0 and 1. "Anna" and " anna" count as the same id, since outer spaces and case
    // are ignored.
    const struct {
        const char* what;
        Change change;
        std::vector<std::string> redacted;
    } cases[] = {
        {"schema 2", [](RuleSnapshot& s) { s.schema_version = 2; }, {"Rule snapshot metadata is invalid."}},
        {"evaluator range",
         [](RuleSnapshot& s) { s.evaluator_max_version = 0; },
         {"Rule snapshot metadata is invalid."}},
        {"both ids empty",
         [](RuleSnapshot& s) { s.author_id = s.reviewer_id = ""; },
         {"Validation problem at index 0 was redacted.", "Validation problem at index 1 was redacted."}},
        {"same author and reviewer",
         [](RuleSnapshot& s) { s.author_id = "Anna", s.reviewer_id = " anna"; },
         {"Validation problem at index 0 was redacted."}},
        {"stale at effective", [](RuleSnapshot& s) { s.stale_at = s.effective_at; }, {"Rule schedule is invalid."}},
        {"rollback of itself",
         [](RuleSnapshot& s) { s.rollback_of = s.ruleset_revision; },
         {"Draft rollback metadata is invalid."}},
        {"previous revision too high",
         [](RuleSnapshot& s) { s.previous_revision = 3; },
         {"Validation problem at index 0 was redacted."}},
        {"bad id", [](RuleSnapshot& s) { s.rules[0].id = "ab"; }, {"Rule failed bounded semantic validation."}},
        {"long title",
         [](RuleSnapshot& s) { s.rules[0].title = std::string(121, 't'); },
         {"Rule title must contain a bounded non-empty value."}},
        {"other domain's action",
         [](RuleSnapshot& s) { s.rules[0].action = "repair.view"; },
         {"Rule failed bounded semantic validation."}},
        {"priority 1001",
         [](RuleSnapshot& s) { s.rules[0].priority = 1001; },
         {"Rule failed bounded semantic validation."}},
        {"unknown role",
         [](RuleSnapshot& s) { s.rules[0].condition.roles = {"owner"}; },
         {"Rule uses a non-canonical bounded value."}},
        {"repair status on a rental",
         [](RuleSnapshot& s) { s.rules[0].condition.statuses = {"in_work"}; },
         {"Rule uses a non-canonical bounded value."}},
        {"permission of repairs",
         [](RuleSnapshot& s) { s.rules[0].condition.required_permissions = {"repair.edit"}; },
         {"Rule permission contract is invalid."}},
        {"unknown permission",
         [](RuleSnapshot& s) { s.rules[0].condition.required_permissions = {"rental.fly"}; },
         {"Rule permission contract is invalid."}},
        {"point not a uuid",
         [](RuleSnapshot& s) { s.rules[0].condition.point_ids = {"pt-1"}; },
         {"Rule failed bounded semantic validation."}},
        {"window backwards",
         [](RuleSnapshot& s) {
             // Start and end are the same instant, which leaves a window without a single moment;
             // equality is already enough for refusal.
             s.rules[0].valid_from = ruleTime("2025-03-02T00:00:00Z");
             s.rules[0].valid_until = ruleTime("2025-03-02T00:00:00Z");
         },
         {"Rule failed bounded semantic validation."}},
        {"duplicate ids",
         [](RuleSnapshot& s) {
             RuleItem twin = s.rules[0];
             // The sample's id is lowercase, being in normal form, so the twin is a duplicate only
             // because ids are compared without regard to case.
             twin.id = "Rental.Close.Deny";
             // Another priority keeps the twin out of the first rule's decision bucket, so no
             // conflict can join the expected problem.
             twin.priority = 20;
             s.rules.insert(s.rules.begin(), twin);
         },
         {"Rule failed bounded semantic validation."}},
    };
    for (const auto& c : cases) {
        RuleSnapshot snapshot = sampleSnapshot();
        c.change(snapshot);
        EXPECT_EQ(redactedOf(snapshot), c.redacted) << c.what;
    }
}

TEST(RuleSnapshotValidationTest, StaleOneMicrosecondAfterEffectivePasses) {
    RuleSnapshot snapshot = sampleSnapshot();
    // The other side of the "stale at effective" row: equal times are refused, one microsecond
    // more is enough.
    snapshot.stale_at = snapshot.effective_at + Duration(1);
    EXPECT_TRUE(redactedOf(snapshot).empty());
}

// Two enabled rules for one action at one priority, allow and deny.
RuleSnapshot pairSnapshot(const std::function<void(RuleItem&, RuleItem&)>& change) {
    RuleSnapshot snapshot = sampleSnapshot();
    RuleItem a = snapshot.rules[0];
    RuleItem b = a;
    a.id = "rental.close.a";
    a.effect = RuleEffect::allow;
    a.condition.roles = {"admin"};
    b.id = "rental.close.b";
    // b keeps the sample's deny, so the pair starts out in conflict: admin and super_admin count
    // as overlapping roles.
    b.condition.roles = {"super_admin"};
    // Runs after the defaults, so a case can override them, and before the rules are stored, since
    // the list takes copies.
    change(a, b);
    snapshot.rules = {a, b};
    return snapshot;
}

TEST(RuleSnapshotValidationTest, RulesThatCouldDecideOneRequestDifferentlyConflict) {
    const std::vector<std::string> conflict = {"Rules overlap at one priority with different effects."};
    // A conflict needs all of these at once: both rules enabled, one priority, different effects,
    // and roles, statuses and times that overlap. Each row without a conflict takes one of them
    // away. Different permissions do not separate two rules. The end of validity is exclusive:
    // until 00:00:00 and from 00:00:00 share no moment, while until 00:00:01 shares one second.
    const struct {
        const char* what;
        std::function<void(RuleItem&, RuleItem&)> change;
        bool conflicts;
    } cases[] = {
        {"admin and super_admin", [](RuleItem&, RuleItem&) {}, true},
        {"only permissions differ", [](RuleItem&, RuleItem& b) { b.condition.required_permissions = {"rental.edit"}; },
         true},
        {"one disabled", [](RuleItem&, RuleItem& b) { b.enabled = false; }, false},
        {"priorities differ", [](RuleItem&, RuleItem& b) { b.priority = 11; }, false},
        {"same effect", [](RuleItem& a, RuleItem&) { a.effect = RuleEffect::deny; }, false},
        {"employee and super_admin", [](RuleItem& a, RuleItem&) { a.condition.roles = {"employee"}; }, false},
        {"other statuses",
         [](RuleItem& a, RuleItem& b) {
             a.condition.statuses = {"active"};
             b.condition.statuses = {"closed"};
         },
         false},
        {"a ends where b starts",
         [](RuleItem& a, RuleItem& b) {
             a.valid_until = ruleTime("2025-03-05T00:00:00Z");
             b.valid_from = ruleTime("2025-03-05T00:00:00Z");
         },
         false},
        {"a ends after b starts",
         [](RuleItem& a, RuleItem& b) {
             a.valid_until = ruleTime("2025-03-05T00:00:01Z");
             b.valid_from = ruleTime("2025-03-05T00:00:00Z");
         },
         true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(redactedOf(pairSnapshot(c.change)), c.conflicts ? conflict : std::vector<std::string>()) << c.what;
    }
    // The raw text names the indices and the priority; the redacted one above drops them.
    EXPECT_EQ(ruleSnapshotProblems(pairSnapshot([](RuleItem&, RuleItem&) {})),
              std::vector<std::string>{"Rules at indices 0 and 1 overlap at priority 10 with different effects."});
}

// 257 rules at priority 10 are one over the bucket limit. The effects alternate, 129 allow and 128
// deny, which taken as pairs would make 129 * 128 = 16512 conflicts; the bucket is reported once
// instead.
TEST(RuleSnapshotValidationTest, ABucketOverTheLimitIsOneProblemWithoutPairs) {
    RuleSnapshot snapshot = sampleSnapshot();
    const RuleItem base = snapshot.rules[0];
    snapshot.rules.clear();
    for (int i = 0; i < 257; ++i) {
        RuleItem rule = base;
        rule.id = "rental.rule." + std::to_string(1000 + i);
        rule.effect = i % 2 == 0 ? RuleEffect::allow : RuleEffect::deny;
        snapshot.rules.push_back(rule);
    }
    EXPECT_EQ(ruleSnapshotProblems(snapshot),
              std::vector<std::string>{"Decision bucket at priority 10 exceeds the 256 rule conflict-analysis limit."});
    EXPECT_EQ(redactedOf(snapshot), std::vector<std::string>{"Decision bucket exceeds the conflict-analysis limit."});
}

TEST(RuleSnapshotValidationTest, SeventyBadIdsGiveSixtyFourProblemsAndNoConflictAnalysis) {
    RuleSnapshot snapshot = sampleSnapshot();
    const RuleItem base = snapshot.rules[0];
    snapshot.rules.clear();
    for (int i = 0; i < 70; ++i) {
        RuleItem rule = base;
        // Two-letter ids are invalid, as in the "bad id" row, and 26 to a first letter keep all 70
        // distinct: index 0 gives "aa", 26 "ba" and 69 "cr". The first letter is made a string
        // because adding two chars would add their numbers.
        rule.id = std::string(1, static_cast<char>('a' + i / 26)) + static_cast<char>('a' + i % 26);
        rule.effect = i % 2 == 0 ? RuleEffect::allow : RuleEffect::deny;
        snapshot.rules.push_back(rule);
    }
    const std::vector<std::string> raw = ruleSnapshotProblems(snapshot);
    ASSERT_EQ(raw.size(), 64u);
    // The list stops at 64 entries, so rules 64 to 69 go unmentioned and no truncation notice is
    // added. The alternating effects would conflict as well, yet no such problem appears.
    EXPECT_EQ(raw.back(), "Rule at index 63 has an invalid id.");
    const std::vector<std::string> redacted = redactedOf(snapshot);
    ASSERT_EQ(redacted.size(), 64u);
    for (const std::string& text : redacted) EXPECT_EQ(text, "Rule failed bounded semantic validation.");
}

TEST(RuleSnapshotValidationTest, RedactionMapsRawTextsToTheFixedVocabulary) {
    // Text that is empty, 257 characters long, holds a control character or fits no known pattern
    // is replaced by its position in the list. The truncation notice passes through unchanged.
    const std::vector<std::string> raw = {"",
                                          std::string(257, 'a'),
                                          "bad\ttab",
                                          "Additional validation problems were truncated.",
                                          "Rule at index 2 uses a non-canonical role at index 0.",
                                          "expires_at must be after stale_at.",
                                          "something else"};
    EXPECT_EQ(redactValidationProblems(raw),
              (std::vector<std::string>{
                  "Validation problem at index 0 was redacted.", "Validation problem at index 1 was redacted.",
                  "Validation problem at index 2 was redacted.", "Additional validation problems were truncated.",
                  "Rule uses a non-canonical bounded value.", "Rule schedule is invalid.",
                  "Validation problem at index 6 was redacted."}));
    const std::vector<std::string> many(70, "Rule at index 1 has an invalid id.");
    const std::vector<std::string> cut = redactValidationProblems(many);
    // Of the 70 texts 63 are kept in redacted form and the last place goes to the notice, 63 + 1 =
    // 64. The 64 raw texts of the test above fit without one.
    ASSERT_EQ(cut.size(), 64u);
    EXPECT_EQ(cut.back(), "Additional validation problems were truncated.");
}

}  // namespace
}  // namespace nurv::testing
