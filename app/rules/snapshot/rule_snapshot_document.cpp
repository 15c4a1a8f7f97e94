/*
 * Turns a decoded payload into a RuleSnapshot and back into its normal JSON form. Reading goes
 * from shape to content: parseRuleSnapshotPayload checks the member names, lets RuleStructureCheck
 * walk all raw rules, reads the snapshot's own fields, then reads each rule with parseRuleItem and
 * hands the result to the construct functions. The writers do the remaining normalisation of ids
 * and texts, which the model keeps as read. sameRuleContent relies on that written form.
 */
#include "rules/snapshot/rule_snapshot_document.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "rules/canonical/signed_rule_json.h"

#include <stdexcept>
#include <utility>

namespace nurv {

namespace {

// The largest member list below has 15 names, so this is no schema limit; it bounds the work spent
// on an oversized object before its keys are walked.
constexpr std::size_t kRuleDocumentMaxMembers = 64;

// requireExactMembers uses these lists both ways: a name added here becomes accepted and required
// at once. A value that may be missing is therefore sent as null, with its key present.
const std::vector<std::string> kRuleDocumentSnapshotMembers = {"snapshot_id",
                                                               "ruleset_revision",
                                                               "schema_version",
                                                               "evaluator_min_version",
                                                               "evaluator_max_version",
                                                               "published_at",
                                                               "effective_at",
                                                               "stale_at",
                                                               "expires_at",
                                                               "previous_revision",
                                                               "rollback_of",
                                                               "author_id",
                                                               "reviewer_id",
                                                               "reason",
                                                               "rules"};
const std::vector<std::string> kRuleDocumentRuleMembers = {
    "id",     "title",     "description", "domain",     "action",      "priority",
    "effect", "condition", "enabled",     "valid_from", "valid_until", "knowledge_article_ids"};
const std::vector<std::string> kRuleDocumentConditionMembers = {"roles", "statuses", "point_ids",
                                                                "required_permissions"};

// Marked noreturn so that code after a refusing test can rely on the test having passed.
[[noreturn]] void ruleDocumentRefuse(const std::string& message) { throw FormatError(message); }

// Returns a bool instead of throwing, so each caller can name the field, and the index where there
// is one, in its own message.
bool ruleDocumentBounded(const std::string& text, std::size_t maximum) {
    return utf16Length(text) <= maximum && !hasUnsafeRuleCharacter(text);
}

// Succeeds only when the keys are exactly the allowed set. Unknown keys are reported before
// missing ones: a condition with "role" in place of "roles" fails with 1 unknown field, and the
// missing one is not mentioned. Messages carry counts and never the offending key text.
void requireExactMembers(const Json& object, const std::vector<std::string>& allowed, const std::string& label) {
    if (object.size() > kRuleDocumentMaxMembers) ruleDocumentRefuse(label + " exceeds the bounded field count.");
    std::size_t unknown = 0;
    // All names are checked in a pass of their own, so an unsafe name is reported as such even
    // when other keys are unknown too.
    for (const auto& [key, value] : object.items()) {
        if (utf16Length(key) > 64 || hasUnsafeRuleCharacter(key)) {
            ruleDocumentRefuse(label + " contains an unsafe field name.");
        }
    }
    for (const auto& [key, value] : object.items()) {
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) ++unknown;
    }
    if (unknown > 0) ruleDocumentRefuse(label + " contains " + std::to_string(unknown) + " unknown fields.");
    std::size_t missing = 0;
    for (const std::string& key : allowed) {
        if (!object.contains(key)) ++missing;
    }
    if (missing > 0) ruleDocumentRefuse(label + " is missing " + std::to_string(missing) + " required fields.");
}

// The type test must precede get, which would otherwise throw the JSON library's own exception.
// Empty text is accepted.
std::string boundedString(const Json& value, std::size_t maximum, const std::string& label) {
    if (!value.is_string()) ruleDocumentRefuse(label + " must be a string.");
    const std::string text = value.get<std::string>();
    if (!ruleDocumentBounded(text, maximum)) ruleDocumentRefuse(label + " exceeds its bounded safe scalar contract.");
    return text;
}

std::int64_t integerOf(const Json& value, const std::string& label) {
    // A number written as 1.0 is held as floating point and is refused, even though its value is
    // whole.
    if (!value.is_number_integer()) ruleDocumentRefuse(label + " must be an integer.");
    return value.get<std::int64_t>();
}

// Only an explicit null gives an empty result; an absent key has already been refused by
// requireExactMembers.
std::optional<std::int64_t> optionalIntegerOf(const Json& value, const std::string& label) {
    if (value.is_null()) return std::nullopt;
    return integerOf(value, label);
}

// Accepts one spelling per instant: the text must parse and then print back to exactly the same
// characters. A time with an offset such as +03:00 fails at the 'Z' test even if it names the same
// instant. The length limit comes before parsing, so long text never reaches the parser.
bool isCanonicalUtcTimestamp(const Json& value) {
    if (!value.is_string()) return false;
    const std::string text = value.get<std::string>();
    if (utf16Length(text) > 32 || hasUnsafeRuleCharacter(text) || !text.ends_with('Z')) return false;
    const std::optional<Instant> parsed = Instant::parseIso8601(text);
    return parsed && parsed->toUtc().toIso8601() == text;
}

Instant canonicalTimestamp(const Json& value, const std::string& label) {
    if (!isCanonicalUtcTimestamp(value)) ruleDocumentRefuse(label + " must be canonical RFC3339 UTC.");
    // The dereference relies on the check above, which has already parsed this same text
    // successfully.
    return Instant::parseIso8601(value.get<std::string>())->toUtc();
}

std::optional<Instant> optionalTimestamp(const Json& value, const std::string& label) {
    if (value.is_null()) return std::nullopt;
    return canonicalTimestamp(value, label);
}

// Stricter than normalizedRuleValueSet: a blank entry is refused here, where the set form would
// silently drop it. Duplicates pass and are merged later by the construct functions. Indexes in
// the messages count from zero.
std::vector<std::string> stringList(const Json& value, const std::string& label,
                                    std::size_t maximum = kRuleConditionMaxValues) {
    if (!value.is_array()) ruleDocumentRefuse(label + " must be an array.");
    if (value.size() > maximum) ruleDocumentRefuse(label + " exceeds its value count limit.");
    std::vector<std::string> values;
    for (std::size_t k = 0; k < value.size(); ++k) {
        const Json& entry = value[k];
        const std::string at = " at index " + std::to_string(k) + ".";
        if (!entry.is_string()) ruleDocumentRefuse(label + " contains an invalid string" + at);
        const std::string text = entry.get<std::string>();
        if (!ruleDocumentBounded(text, kRuleScalarMaxLength))
            ruleDocumentRefuse(label + " contains an unsafe scalar" + at);
        if (isBlank(text)) ruleDocumentRefuse(label + " contains an empty string" + at);
        values.push_back(text);
    }
    return values;
}

// Called just before parseRuleItem so that a refusal can name the position, such as
// snapshot.rules[3]; the labels inside parseRuleItem carry no index.
void requireRuleObject(const Json& value, const std::string& label) {
    if (!value.is_object()) ruleDocumentRefuse(label + " must be an object.");
    if (value.size() > kRuleDocumentMaxMembers) ruleDocumentRefuse(label + " exceeds the bounded field count.");
    for (const auto& [key, member] : value.items()) {
        if (utf16Length(key) > 64 || hasUnsafeRuleCharacter(key)) {
            ruleDocumentRefuse(label + " must use bounded safe string keys.");
        }
    }
}

// One pass over the raw rules before any is read: counts, members, scalar
// bounds and the character budget over every accepted string.
class RuleStructureCheck {
public:
    // The running total is not reset here, so each payload needs a new object.
    void run(const Json& rules) {
        if (!rules.is_array()) ruleDocumentRefuse("snapshot.rules must be an array.");
        if (rules.size() > kRuleSnapshotMaxRules) ruleDocumentRefuse("snapshot.rules exceeds the rule count limit.");
        for (std::size_t i = 0; i < rules.size(); ++i) rule(rules[i], std::to_string(i));
    }

private:
    void scalar(const Json& value, std::size_t maximum, const std::string& label) {
        if (!value.is_string()) ruleDocumentRefuse(label + " must be a string.");
        const std::string text = value.get<std::string>();
        if (!ruleDocumentBounded(text, maximum))
            ruleDocumentRefuse(label + " exceeds its bounded safe scalar contract.");
        // Only text that met its own limit is added, and the walk stops at the first string that
        // passes the budget. Descriptions of 65536 units use it up at 32 rules, since 32 * 65536 =
        // 2097152; one more unit anywhere is refused.
        total_ += utf16Length(text);
        if (total_ > kRuleSnapshotCharacterBudget) {
            ruleDocumentRefuse("snapshot.rules exceeds the bounded structural character budget.");
        }
    }
    // Blank values pass this walk and count by their length; stringList refuses them later.
    void list(const Json& value, std::size_t maximum, const std::string& label) {
        if (!value.is_array()) ruleDocumentRefuse(label + " must be an array.");
        if (value.size() > maximum) ruleDocumentRefuse(label + " exceeds its value count limit.");
        for (std::size_t k = 0; k < value.size(); ++k) {
            scalar(value[k], kRuleScalarMaxLength, label + " value at index " + std::to_string(k));
        }
    }
    void rule(const Json& value, const std::string& i) {
        if (!value.is_object()) ruleDocumentRefuse("snapshot.rules contains a non-object rule.");
        // Must come before the at calls below, which throw the JSON library's exception for a
        // missing key instead of a FormatError.
        requireExactMembers(value, kRuleDocumentRuleMembers, "rule at index " + i);
        scalar(value.at("id"), kRuleScalarMaxLength, "rule id at index " + i);
        scalar(value.at("action"), kRuleScalarMaxLength, "rule action at index " + i);
        scalar(value.at("title"), kRuleTitleMaxLength, "rule title at index " + i);
        scalar(value.at("description"), kRuleDescriptionMaxLength, "rule description at index " + i);
        // Domain and effect are only bounded here, and their length counts towards the budget,
        // unlike in ruleStructuralCharacters. Whether the words are known is decided in
        // parseRuleItem.
        scalar(value.at("domain"), kRuleScalarMaxLength, "rule domain at index " + i);
        scalar(value.at("effect"), kRuleScalarMaxLength, "rule effect at index " + i);
        // A null bound costs nothing. The limit of 32 matches isCanonicalUtcTimestamp, which
        // checks the form later.
        if (!value.at("valid_from").is_null()) scalar(value.at("valid_from"), 32, "rule valid_from at index " + i);
        if (!value.at("valid_until").is_null()) scalar(value.at("valid_until"), 32, "rule valid_until at index " + i);
        if (!value.at("priority").is_number_integer())
            ruleDocumentRefuse("rule priority at index " + i + " is invalid.");
        if (!value.at("enabled").is_boolean()) ruleDocumentRefuse("rule enabled at index " + i + " is invalid.");
        const Json& condition = value.at("condition");
        if (!condition.is_object()) ruleDocumentRefuse("rule condition at index " + i + " is invalid.");
        requireExactMembers(condition, kRuleDocumentConditionMembers, "rule condition at index " + i);
        list(condition.at("roles"), kRuleConditionMaxValues, "rule roles at index " + i);
        list(condition.at("statuses"), kRuleConditionMaxValues, "rule statuses at index " + i);
        list(condition.at("point_ids"), kRuleConditionMaxValues, "rule point IDs at index " + i);
        list(condition.at("required_permissions"), kRuleConditionMaxValues, "rule permissions at index " + i);
        list(value.at("knowledge_article_ids"), kRuleKnowledgeArticleMaxCount, "rule knowledge articles at index " + i);
    }

    // Shared by all rules of one run, so the budget applies to the whole list and not to a single
    // rule.
    std::size_t total_ = 0;
};

// Writes null instead of leaving the key out, because the reader requires every member to be
// present.
Json optionalTimestampJson(const std::optional<Instant>& value) {
    return value ? Json(value->toUtc().toIso8601()) : Json(nullptr);
}

Json optionalIntegerJson(const std::optional<std::int64_t>& value) { return value ? Json(*value) : Json(nullptr); }

// Keeps the order of the snapshot, which constructRuleSnapshot has sorted by id. The order in
// which a payload listed rules with distinct ids therefore does not show in the output.
Json ruleListJson(const RuleSnapshot& snapshot) {
    Json rules = Json::array();
    for (const RuleItem& rule : snapshot.rules) rules.push_back(ruleItemToJson(rule));
    return rules;
}

}  // namespace

// Usable for a single rule as well, so it repeats the checks of RuleStructureCheck that it depends
// on, apart from the character budget. Its own refusals are FormatError; those of the construct
// functions are std::invalid_argument.
RuleItem parseRuleItem(const Json& value) {
    requireExactMembers(value, kRuleDocumentRuleMembers, "rule");
    if (!value.at("condition").is_object()) ruleDocumentRefuse("rule.condition must be an object.");
    RuleItem rule;
    rule.id = boundedString(value.at("id"), kRuleScalarMaxLength, "rule.id");
    rule.action = boundedString(value.at("action"), kRuleScalarMaxLength, "rule.action");
    rule.title = boundedString(value.at("title"), kRuleTitleMaxLength, "rule.title");
    rule.description = boundedString(value.at("description"), kRuleDescriptionMaxLength, "rule.description");
    // The limit is passed explicitly because the default of stringList is the one for condition
    // sets, 256 instead of 128.
    rule.knowledge_article_ids =
        stringList(value.at("knowledge_article_ids"), "rule.knowledge_article_ids", kRuleKnowledgeArticleMaxCount);
    // The comparison is with the raw JSON value, so "Rental" and " rental" are unknown domains,
    // and a value that is no string ends in the same refusal. The effect below is matched in the
    // same way.
    const Json& domain = value.at("domain");
    if (domain == "rental") {
        rule.domain = RuleDomain::rental;
    } else if (domain == "repair") {
        rule.domain = RuleDomain::repair;
    } else {
        ruleDocumentRefuse("Unknown rule domain.");
    }
    rule.priority = integerOf(value.at("priority"), "rule.priority");
    const Json& effect = value.at("effect");
    if (effect == "allow") {
        rule.effect = RuleEffect::allow;
    } else if (effect == "deny") {
        rule.effect = RuleEffect::deny;
    } else if (effect == "require_confirmation") {
        rule.effect = RuleEffect::requireConfirmation;
    } else {
        ruleDocumentRefuse("Unknown rule effect.");
    }
    const Json& condition = value.at("condition");
    requireExactMembers(condition, kRuleDocumentConditionMembers, "rule condition");
    // The four arguments have the same type, so a swapped pair would compile and put roles among
    // statuses. C++ leaves their evaluation order open: with two bad lists, either may be the one
    // reported.
    rule.condition = constructRuleCondition(stringList(condition.at("roles"), "roles"),
                                            stringList(condition.at("statuses"), "statuses"),
                                            stringList(condition.at("point_ids"), "point_ids"),
                                            stringList(condition.at("required_permissions"), "required_permissions"));
    if (!value.at("enabled").is_boolean()) ruleDocumentRefuse("rule.enabled must be a boolean.");
    rule.enabled = value.at("enabled").get<bool>();
    // Each bound is read alone, and null leaves that side empty. The two are not compared with
    // each other here.
    rule.valid_from = optionalTimestamp(value.at("valid_from"), "rule.valid_from");
    rule.valid_until = optionalTimestamp(value.at("valid_until"), "rule.valid_until");
    return constructRuleItem(std::move(rule));
}

// Either returns a complete snapshot or throws; no partly read one gets out. Callers have to
// expect both FormatError and std::invalid_argument.
RuleSnapshot parseRuleSnapshotPayload(const Json& payload) {
    if (!payload.is_object()) ruleDocumentRefuse("snapshot payload must be an object.");
    requireExactMembers(payload, kRuleDocumentSnapshotMembers, "snapshot payload");
    // Runs before any rule is copied into the model, so a list over its limits is refused before
    // that memory is spent.
    RuleStructureCheck().run(payload.at("rules"));
    RuleSnapshot snapshot;
    // A UUID written with its hyphens has 36 characters; the exact form is tested next.
    snapshot.snapshot_id = boundedString(payload.at("snapshot_id"), 36, "snapshot.snapshot_id");
    if (!isRuleUuidText(snapshot.snapshot_id))
        ruleDocumentRefuse("snapshot.snapshot_id must be an exact lowercase UUID.");
    snapshot.author_id = boundedString(payload.at("author_id"), 128, "snapshot.author_id");
    snapshot.reviewer_id = boundedString(payload.at("reviewer_id"), 128, "snapshot.reviewer_id");
    snapshot.reason = boundedString(payload.at("reason"), 500, "snapshot.reason");
    snapshot.ruleset_revision = integerOf(payload.at("ruleset_revision"), "snapshot.ruleset_revision");
    snapshot.schema_version = integerOf(payload.at("schema_version"), "snapshot.schema_version");
    snapshot.evaluator_min_version = integerOf(payload.at("evaluator_min_version"), "snapshot.evaluator_min_version");
    snapshot.evaluator_max_version = integerOf(payload.at("evaluator_max_version"), "snapshot.evaluator_max_version");
    // The four instants are read independently, and their order relative to each other is not
    // checked in this function.
    snapshot.published_at = canonicalTimestamp(payload.at("published_at"), "snapshot.published_at");
    snapshot.effective_at = canonicalTimestamp(payload.at("effective_at"), "snapshot.effective_at");
    snapshot.stale_at = canonicalTimestamp(payload.at("stale_at"), "snapshot.stale_at");
    snapshot.expires_at = canonicalTimestamp(payload.at("expires_at"), "snapshot.expires_at");
    snapshot.previous_revision = optionalIntegerOf(payload.at("previous_revision"), "snapshot.previous_revision");
    snapshot.rollback_of = optionalIntegerOf(payload.at("rollback_of"), "snapshot.rollback_of");
    const Json& rules = payload.at("rules");
    for (std::size_t i = 0; i < rules.size(); ++i) {
        requireRuleObject(rules[i], "snapshot.rules[" + std::to_string(i) + "]");
        snapshot.rules.push_back(parseRuleItem(rules[i]));
    }
    // Sorting happens only here, after all rules are read, so the indexes in earlier messages
    // match the positions in the payload.
    return constructRuleSnapshot(std::move(snapshot));
}

// Sets are written as held, already normalised if the condition came from constructRuleCondition.
Json ruleConditionToJson(const RuleCondition& condition) {
    Json json = Json::object();
    json["point_ids"] = condition.point_ids;
    json["required_permissions"] = condition.required_permissions;
    json["roles"] = condition.roles;
    json["statuses"] = condition.statuses;
    return json;
}

// Ids and actions get their normal form only at this point, while title and description are
// trimmed but keep their case: id " R-7 " is written as "r-7", title " Late Return " as "Late
// Return".
Json ruleItemToJson(const RuleItem& rule) {
    Json json = Json::object();
    json["action"] = normalizedKey(rule.action);
    json["condition"] = ruleConditionToJson(rule.condition);
    json["description"] = trimText(rule.description);
    // Anything other than rental is written as repair, and the effect below falls back to
    // require_confirmation in the same way. A new enum value needs its own branch here and in
    // parseRuleItem.
    json["domain"] = rule.domain == RuleDomain::rental ? "rental" : "repair";
    json["effect"] = rule.effect == RuleEffect::allow  ? "allow"
                     : rule.effect == RuleEffect::deny ? "deny"
                                                       : "require_confirmation";
    json["enabled"] = rule.enabled;
    json["id"] = normalizedKey(rule.id);
    json["knowledge_article_ids"] = rule.knowledge_article_ids;
    json["priority"] = rule.priority;
    json["title"] = trimText(rule.title);
    json["valid_from"] = optionalTimestampJson(rule.valid_from);
    json["valid_until"] = optionalTimestampJson(rule.valid_until);
    return json;
}

// Writes every name in kRuleDocumentSnapshotMembers, which the reader demands in full; a member
// added to one has to be added to the other.
Json ruleSnapshotToJson(const RuleSnapshot& snapshot) {
    Json json = Json::object();
    json["author_id"] = normalizedKey(snapshot.author_id);
    // Conversion to UTC gives the form that isCanonicalUtcTimestamp compares against when the
    // document is read again.
    json["effective_at"] = snapshot.effective_at.toUtc().toIso8601();
    json["evaluator_max_version"] = snapshot.evaluator_max_version;
    json["evaluator_min_version"] = snapshot.evaluator_min_version;
    json["expires_at"] = snapshot.expires_at.toUtc().toIso8601();
    json["previous_revision"] = optionalIntegerJson(snapshot.previous_revision);
    json["published_at"] = snapshot.published_at.toUtc().toIso8601();
    json["reason"] = trimText(snapshot.reason);
    json["reviewer_id"] = normalizedKey(snapshot.reviewer_id);
    json["rollback_of"] = optionalIntegerJson(snapshot.rollback_of);
    json["rules"] = ruleListJson(snapshot);
    json["ruleset_revision"] = snapshot.ruleset_revision;
    json["schema_version"] = snapshot.schema_version;
    json["snapshot_id"] = normalizedKey(snapshot.snapshot_id);
    json["stale_at"] = snapshot.stale_at.toUtc().toIso8601();
    return json;
}

void checkPreviousEnvelopeBinding(const RuleSnapshot& snapshot, const std::optional<std::string>& previousEnvelope) {
    // Revision 7 needs previous_revision 6 and a digest; revision 1 must have neither. An empty
    // previous_revision never equals a number, so leaving it out fails for later revisions. Only
    // the form of the digest is tested, not which envelope it belongs to.
    const bool bound = snapshot.ruleset_revision == 1 ? !snapshot.previous_revision && !previousEnvelope
                                                      : snapshot.previous_revision == snapshot.ruleset_revision - 1 &&
                                                            previousEnvelope && isDigestText(*previousEnvelope);
    if (!bound) throw std::invalid_argument("previousEnvelopeSha256 does not bind the previous revision.");
}

// Compares the rules alone: snapshot id, revisions, times and author play no part. Because the
// written form is compared, titles that differ only in outer spaces count as equal.
bool sameRuleContent(const RuleSnapshot& a, const RuleSnapshot& b) {
    return encodeSignedRuleCanonicalJson(ruleListJson(a)) == encodeSignedRuleCanonicalJson(ruleListJson(b));
}

}  // namespace nurv
