#pragma once
// The rule snapshot: one revision of the signed rules that decide protected
// rental and repair actions. The construct functions check the bounds of a
// model read from a payload (std::invalid_argument with one message) and
// normalise it: condition sets and knowledge article ids lower-cased,
// trimmed, without empties or duplicates and sorted; rules sorted by id.

#include "core/base/instant.h"
#include "core/enums/enums_rules.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr std::size_t kRuleSnapshotMaxRules = 2000;
inline constexpr std::size_t kRuleSnapshotCharacterBudget = 2097152;
inline constexpr std::size_t kRuleConditionMaxValues = 256;
inline constexpr std::size_t kRuleScalarMaxLength = 256;
inline constexpr std::size_t kRuleTitleMaxLength = 4096;
inline constexpr std::size_t kRuleDescriptionMaxLength = 65536;
inline constexpr std::size_t kRuleKnowledgeArticleMaxCount = 128;

// The subject a rule applies to; every set sorted by UTF-16 code units.
struct RuleCondition {
    std::vector<std::string> roles;
    std::vector<std::string> statuses;
    std::vector<std::string> point_ids;
    std::vector<std::string> required_permissions;
};

struct RuleItem {
    std::string id;  // as read; written back lower-cased and trimmed
    std::string title;
    std::string description;
    RuleDomain domain = RuleDomain::rental;
    std::string action;  // as read
    std::int64_t priority = 0;
    RuleEffect effect = RuleEffect::allow;
    RuleCondition condition;
    bool enabled = true;
    std::optional<Instant> valid_from;
    std::optional<Instant> valid_until;
    std::vector<std::string> knowledge_article_ids;
};

struct RuleSnapshot {
    std::string snapshot_id;
    std::int64_t ruleset_revision = 0;
    std::int64_t schema_version = 0;
    std::int64_t evaluator_min_version = 0;
    std::int64_t evaluator_max_version = 0;
    Instant published_at;
    Instant effective_at;
    Instant stale_at;
    Instant expires_at;
    std::optional<std::int64_t> previous_revision;
    std::optional<std::int64_t> rollback_of;
    std::string author_id;
    std::string reviewer_id;
    std::string reason;
    std::vector<RuleItem> rules;  // sorted by id as held
};

// The set form of condition and knowledge article values: lower-cased,
// trimmed, empties dropped, duplicates removed, sorted.
std::vector<std::string> normalizedRuleValueSet(const std::vector<std::string>& values);

RuleCondition constructRuleCondition(std::vector<std::string> roles, std::vector<std::string> statuses,
                                     std::vector<std::string> pointIds, std::vector<std::string> requiredPermissions);
RuleItem constructRuleItem(RuleItem item);
RuleSnapshot constructRuleSnapshot(RuleSnapshot snapshot);

// The lengths of every rule's id, action, title and description and of every
// value of its condition sets and knowledge article ids, in UTF-16 units.
std::size_t ruleStructuralCharacters(const std::vector<RuleItem>& rules);

}  // namespace nurv
