#pragma once
// The rule snapshot as a JSON document: read from the decoded payload of a
// signed rule package with every bound checked (FormatError with one
// message; construction bounds as std::invalid_argument), and written back
// in its normal form, members in ascending key order.

#include "core/base/json.h"
#include "rules/snapshot/rule_snapshot.h"

#include <optional>
#include <string>

namespace nurv {

// Reads and constructs; no semantic validation.
RuleSnapshot parseRuleSnapshotPayload(const Json& payload);
RuleItem parseRuleItem(const Json& value);

Json ruleConditionToJson(const RuleCondition& condition);
Json ruleItemToJson(const RuleItem& rule);
Json ruleSnapshotToJson(const RuleSnapshot& snapshot);

// Revision 1: no previous revision and no previous digest; any other: the
// previous revision one below and a digest of the digest form. Otherwise
// std::invalid_argument naming "previousEnvelopeSha256".
void checkPreviousEnvelopeBinding(const RuleSnapshot& snapshot, const std::optional<std::string>& previousEnvelope);

// True when the canonical texts of the two rule lists are equal.
bool sameRuleContent(const RuleSnapshot& a, const RuleSnapshot& b);

}  // namespace nurv
