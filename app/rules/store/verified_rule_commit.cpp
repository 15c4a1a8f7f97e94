/*
 * Turns the commit marker of a rule package between three forms: JSON, a plain record, and the
 * values a verified package implies. Parsing refuses with one fixed FormatError as soon as a check
 * fails, so a caller gets either a fully checked record or an exception. Writing performs no
 * checks of its own. Matching rebuilds the expected record from a package and compares the two,
 * which ties a stored marker to the exact envelope it was written for.
 */
#include "rules/store/verified_rule_commit.h"

#include "core/base/errors.h"
#include "rules/canonical/signed_rule_json.h"

#include <vector>

namespace nurv {

namespace {

// The exact member set of a marker. The parser compares the object's size with this list and then
// looks up each name, so a new member has to be added here, in the parser and in the writer
// together, or written markers no longer parse.
const std::vector<std::string> kVerifiedRuleCommitMembers = {"channel",
                                                             "content_sha256",
                                                             "envelope_sha256",
                                                             "evaluator_max_version",
                                                             "evaluator_min_version",
                                                             "format",
                                                             "key_id",
                                                             "previous_envelope_sha256",
                                                             "product",
                                                             "revision",
                                                             "schema_version",
                                                             "snapshot_id"};

[[noreturn]] void verifiedCommitRefuse() { throw FormatError("Invalid verified rule commit marker."); }

// The member must exist, because at() raises the JSON library's own exception for a missing name;
// the parser has checked presence before it calls this.
std::string verifiedCommitString(const Json& object, const char* name) {
    const Json& value = object.at(name);
    if (!value.is_string()) verifiedCommitRefuse();
    return value.get<std::string>();
}

std::int64_t verifiedCommitInteger(const Json& object, const char* name) {
    const Json& value = object.at(name);
    // An unsigned JSON number also counts as an integer, so values above INT64_MAX need their own
    // test. For example, 9223372036854775808 is refused here instead of turning negative in the
    // conversion below.
    if (!value.is_number_integer() ||
        (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))) {
        verifiedCommitRefuse();
    }
    return value.get<std::int64_t>();
}

}  // namespace

VerifiedRuleCommit parseVerifiedRuleCommit(const Json& object) {
    // Equal size plus the presence of the twelve distinct names leaves no room for an unknown
    // member: an object with the twelve and one extra has size 13 and is refused.
    if (!object.is_object() || object.size() != kVerifiedRuleCommitMembers.size()) verifiedCommitRefuse();
    for (const std::string& name : kVerifiedRuleCommitMembers) {
        if (!object.contains(name)) verifiedCommitRefuse();
    }
    if (verifiedCommitString(object, "format") != kVerifiedRuleCommitFormat) verifiedCommitRefuse();
    VerifiedRuleCommit commit;
    commit.revision = verifiedCommitInteger(object, "revision");
    if (commit.revision <= 0) verifiedCommitRefuse();
    commit.snapshotId = verifiedCommitString(object, "snapshot_id");
    if (!isRuleUuidText(commit.snapshotId)) verifiedCommitRefuse();
    commit.product = verifiedCommitString(object, "product");
    if (!isRuleIdentifierText(commit.product)) verifiedCommitRefuse();
    commit.channel = verifiedCommitString(object, "channel");
    if (!isRuleIdentifierText(commit.channel)) verifiedCommitRefuse();
    commit.schemaVersion = verifiedCommitInteger(object, "schema_version");
    if (commit.schemaVersion <= 0) verifiedCommitRefuse();
    commit.evaluatorMinVersion = verifiedCommitInteger(object, "evaluator_min_version");
    if (commit.evaluatorMinVersion <= 0) verifiedCommitRefuse();
    commit.evaluatorMaxVersion = verifiedCommitInteger(object, "evaluator_max_version");
    // The minimum is already known to be positive, so this also keeps the maximum positive. Equal
    // bounds, such as 3 and 3, are accepted.
    if (commit.evaluatorMaxVersion < commit.evaluatorMinVersion) verifiedCommitRefuse();
    commit.contentSha256 = verifiedCommitString(object, "content_sha256");
    if (!isDigestText(commit.contentSha256)) verifiedCommitRefuse();
    commit.envelopeSha256 = verifiedCommitString(object, "envelope_sha256");
    if (!isDigestText(commit.envelopeSha256)) verifiedCommitRefuse();
    // The first revision has no predecessor and must say so with an explicit null; from revision 2
    // on a digest is required. Revision 1 with a digest and revision 2 with null are both refused.
    const Json& previous = object.at("previous_envelope_sha256");
    if (commit.revision == 1) {
        if (!previous.is_null()) verifiedCommitRefuse();
    } else {
        if (!previous.is_string() || !isDigestText(previous.get<std::string>())) verifiedCommitRefuse();
        commit.previousEnvelopeSha256 = previous.get<std::string>();
    }
    commit.keyId = verifiedCommitString(object, "key_id");
    if (!isRuleIdentifierText(commit.keyId)) verifiedCommitRefuse();
    return commit;
}

// A missing previous hash is written as null and not left out, since the parser counts twelve
// members. A record of revision 2 without that hash can be written, but it will not parse again.
Json verifiedRuleCommitToJson(const VerifiedRuleCommit& commit) {
    return Json{{"channel", commit.channel},
                {"content_sha256", commit.contentSha256},
                {"envelope_sha256", commit.envelopeSha256},
                {"evaluator_max_version", commit.evaluatorMaxVersion},
                {"evaluator_min_version", commit.evaluatorMinVersion},
                {"format", kVerifiedRuleCommitFormat},
                {"key_id", commit.keyId},
                {"previous_envelope_sha256",
                 commit.previousEnvelopeSha256 ? Json(*commit.previousEnvelopeSha256) : Json(nullptr)},
                {"product", commit.product},
                {"revision", commit.revision},
                {"schema_version", commit.schemaVersion},
                {"snapshot_id", commit.snapshotId}};
}

VerifiedRuleCommit verifiedRuleCommitForPackage(const VerifiedRulePackage& verified) {
    const SignedRulePackage& package = verified.package;
    const RuleSnapshot& snapshot = package.snapshot;
    // The values are matched to fields by position. Several neighbours are strings, so a swapped
    // pair would still compile; keep this order the same as the field order of VerifiedRuleCommit.
    return VerifiedRuleCommit{snapshot.ruleset_revision,
                              snapshot.snapshot_id,
                              package.product,
                              package.channel,
                              snapshot.schema_version,
                              snapshot.evaluator_min_version,
                              snapshot.evaluator_max_version,
                              package.contentSha256,
                              verified.envelopeSha256,
                              package.previousEnvelopeSha256,
                              package.keyId};
}

bool commitMatchesPackage(const VerifiedRuleCommit& commit, const VerifiedRulePackage& verified) {
    // A verified package's envelope hash was computed from its text when it
    // was verified.
    return commit == verifiedRuleCommitForPackage(verified);
}

}  // namespace nurv
