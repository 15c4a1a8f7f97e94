/*
 * Turns the bytes of a signed distribution page into a DistributionPage, then decides whether that
 * page answers one query under one verified head. Parsing needs no key: it settles structure and
 * value ranges and stores the canonical unsigned text that the signature check reads later.
 * Verification compares the page with head and query, then with the time, and checks the signature
 * last; the first failure decides the rejection. No state is kept between calls.
 */
#include "rules/distribution/distribution_page.h"

#include "rules/canonical/signed_rule_json.h"
#include "rules/distribution/signed_distribution_document.h"

#include <chrono>
#include <exception>

namespace nurv {

namespace {

// The value reader below takes nothing from "algorithm", "format" and "hash_algorithm"; they are
// listed because the document parser receives the full set of names, "signature" included.
const std::vector<std::string> kDistributionPageMembers = {"algorithm",
                                                           "channel",
                                                           "environment",
                                                           "expires_at",
                                                           "format",
                                                           "hash_algorithm",
                                                           "head_claim_sha256",
                                                           "is_last_page",
                                                           "issued_at",
                                                           "items",
                                                           "key_id",
                                                           "product",
                                                           "query_after_envelope_sha256",
                                                           "query_after_revision",
                                                           "query_evaluator_version",
                                                           "query_limit",
                                                           "request_id",
                                                           "ruleset_key",
                                                           "signature"};

const std::vector<std::string> kDistributionPageItemMembers = {"content_sha256", "envelope_sha256", "revision"};

const char* const kPageValuesMessage = "Invalid signed distribution page values.";

constexpr auto kPageMaxWindow = std::chrono::seconds(900);
// Widens only the start of the window, for a local clock that runs behind the issuer's; expiry
// gets no allowance.
constexpr auto kPageIssueAllowance = std::chrono::seconds(300);

// While a page is parsed, the message is lost, because parseDistributionPage turns the
// ArgumentError into a binding rejection.
[[noreturn]] void pageValuesRefuse(const char* message = kPageValuesMessage) { throw ArgumentError(message); }

std::string pageText(const Json& document, const char* name) {
    const Json& value = document.at(name);
    if (!value.is_string()) pageValuesRefuse();
    return value.get<std::string>();
}

std::int64_t pageInteger(const Json& document, const char* name) {
    const std::optional<std::int64_t> value = jsonInteger(document.at(name));
    if (!value) pageValuesRefuse();
    return *value;
}

// Checks what the page can prove about itself. Agreement with the head and the actual query is
// left to verifyDistributionPage.
void validateDistributionPageValues(const DistributionPage& page) {
    const bool identity = isRuleIdentifierText(page.product) && isRuleIdentifierText(page.channel) &&
                          isRuleIdentifierText(page.environment) && isRuleIdentifierText(page.rulesetKey) &&
                          isRuleUuidText(page.requestId);
    // Revision 0 means the start of the chain, so it must come without a hash, and any later
    // revision must come with one. Revision 0 with a hash gives true == false and is refused, as
    // is revision 7 without one. The limit may be lower than kDistributionQueryLimit here;
    // verification demands the exact value.
    const bool query = page.queryAfterRevision >= 0 && page.queryAfterRevision <= kDistributionMaxRevision &&
                       page.queryEvaluatorVersion >= 1 && page.queryLimit >= 1 &&
                       page.queryLimit <= kDistributionQueryLimit &&
                       (page.queryAfterRevision == 0) == !page.queryAfterEnvelopeSha256.has_value() &&
                       (!page.queryAfterEnvelopeSha256 || isDigestText(*page.queryAfterEnvelopeSha256));
    // The window must be longer than zero and may be exactly 900 s: 12:00:00 to 12:15:00 passes,
    // one second more is refused.
    const bool window = page.issuedAt.isUtc() && page.expiresAt.isUtc() && page.issuedAt < page.expiresAt &&
                        page.expiresAt - page.issuedAt <= Duration(kPageMaxWindow);
    if (!identity || !query || !isDigestText(page.headClaimSha256) || page.items.size() > kDistributionPageMaxItems ||
        !window || !isRuleIdentifierText(page.keyId) || !isSignatureText(page.signature)) {
        pageValuesRefuse();
    }
    // Items must continue the chain without gap, repeat or reordering: after revision 7 the items
    // are 8, 9, 10. An empty page passes. The item count was limited above, so k stays small.
    for (std::size_t k = 0; k < page.items.size(); ++k) {
        if (page.items[k].revision != page.queryAfterRevision + static_cast<std::int64_t>(k) + 1) {
            pageValuesRefuse("Distribution page is not contiguous.");
        }
    }
}

// Expects the member names to be checked already, since a missing name would fail inside at() and
// not through pageValuesRefuse.
DistributionPage readDistributionPageValues(const Json& document) {
    DistributionPage page;
    const Json& items = document.at("items");
    if (!items.is_array()) pageValuesRefuse();
    for (const Json& item : items) page.items.push_back(parseDistributionPageItem(item));
    page.product = pageText(document, "product");
    page.channel = pageText(document, "channel");
    page.environment = pageText(document, "environment");
    page.rulesetKey = pageText(document, "ruleset_key");
    page.requestId = pageText(document, "request_id");
    page.queryAfterRevision = pageInteger(document, "query_after_revision");
    const Json& afterHash = document.at("query_after_envelope_sha256");
    // A JSON null leaves the optional empty, which validation accepts only with revision 0; a type
    // other than string or null is refused.
    if (afterHash.is_string()) {
        page.queryAfterEnvelopeSha256 = afterHash.get<std::string>();
    } else if (!afterHash.is_null()) {
        pageValuesRefuse();
    }
    page.queryEvaluatorVersion = pageInteger(document, "query_evaluator_version");
    page.queryLimit = pageInteger(document, "query_limit");
    page.headClaimSha256 = pageText(document, "head_claim_sha256");
    const Json& last = document.at("is_last_page");
    if (!last.is_boolean()) pageValuesRefuse();
    page.isLastPage = last.get<bool>();
    page.issuedAt = parseExactUtcText(document.at("issued_at"));
    page.expiresAt = parseExactUtcText(document.at("expires_at"));
    page.keyId = pageText(document, "key_id");
    page.signature = pageText(document, "signature");
    // Runs after all fields are filled, because the chain check needs both the items and the
    // revision they follow.
    validateDistributionPageValues(page);
    return page;
}

// Two absent values are equal, and one absent value differs from any text. Only the comparison of
// two texts runs in fixed time.
bool sameOptionalTextFixedTime(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return !a && !b;
    return sameTextFixedTime(*a, *b);
}

}  // namespace

DistributionPageItem parseDistributionPageItem(const Json& value) {
    const auto refuse = [] { throw ArgumentError("Invalid distribution page item."); };
    // Comes first so that the at() calls below find their members.
    if (!hasExactMemberNames(value, kDistributionPageItemMembers)) refuse();
    const std::optional<std::int64_t> revision = jsonInteger(value.at("revision"));
    const Json& content = value.at("content_sha256");
    const Json& envelope = value.at("envelope_sha256");
    // The order matters: each is_string test guards the get_ref after it, which throws a different
    // error on another type.
    if (!revision || *revision < 1 || *revision > kDistributionMaxRevision || !content.is_string() ||
        !isDigestText(content.get_ref<const std::string&>()) || !envelope.is_string() ||
        !isDigestText(envelope.get_ref<const std::string&>())) {
        refuse();
    }
    return DistributionPageItem{*revision, content.get<std::string>(), envelope.get<std::string>()};
}

DistributionPage parseDistributionPage(std::string_view bytes) {
    const Json document = parseSignedDistributionDocument<RulePageRejectedError, RulePageRejection>(
        bytes, {kDistributionPageMaxBytes, 512, 12}, kDistributionPageMembers, kDistributionPageFormat);
    DistributionPage page;
    try {
        page = readDistributionPageValues(document);
    } catch (const ArgumentError&) {
        // Value errors of page and items all become binding; other exception types pass through
        // unchanged.
        throw RulePageRejectedError(RulePageRejection::binding);
    }
    // Kept because the signature covers this text, not the received bytes.
    page.envelope = unsignedCanonicalText(document);
    return page;
}

// The leading domain line keeps a signature made for another kind of document from fitting a page.
// A page built by hand needs its envelope set first.
std::string pageSignatureInput(const DistributionPage& page) {
    return std::string(kDistributionPageSigningDomain) + "\n" + page.envelope;
}

VerifiedDistributionPage verifyDistributionPage(const VerifiedDistributionHead& verifiedHead,
                                                const DistributionPage& page, const RuleDistributionQuery& query,
                                                Instant evaluationTime, const PinnedRuleKeyring& keyring) {
    if (!evaluationTime.isUtc()) throw ArgumentError("trustedNow must be UTC.");
    const DistributionHead& head = verifiedHead.head;
    const auto binding = [] { throw RulePageRejectedError(RulePageRejection::binding); };
    // All four comparisons finish before the branch, so the time taken does not show which field
    // differed.
    const bool product = sameTextFixedTime(page.product, head.product);
    const bool channel = sameTextFixedTime(page.channel, head.channel);
    const bool environment = sameTextFixedTime(page.environment, head.environment);
    const bool rulesetKey = sameTextFixedTime(page.rulesetKey, head.rulesetKey);
    if (!product || !channel || !environment || !rulesetKey) binding();
    if (!sameTextFixedTime(page.requestId, query.requestId)) binding();
    if (page.queryAfterRevision != query.afterRevision ||
        !sameOptionalTextFixedTime(page.queryAfterEnvelopeSha256, query.afterEnvelopeSha256) ||
        page.queryEvaluatorVersion != kDistributionEvaluatorVersion || page.queryLimit != kDistributionQueryLimit) {
        binding();
    }
    // Ties the page to this exact head envelope; another head for the same product and channel
    // does not match.
    if (!sameTextFixedTime(page.headClaimSha256, verifiedHead.envelopeSha256)) binding();
    // The start is inclusive and the end exclusive: a page valid from 12:00:00 to 12:15:00 is
    // accepted from 11:55:00 and refused at 12:15:00 itself.
    if (evaluationTime < page.issuedAt - Duration(kPageIssueAllowance) || !(evaluationTime < page.expiresAt)) {
        throw RulePageRejectedError(RulePageRejection::notCurrent);
    }
    bool verified = false;
    try {
        verified = verifyEd25519Signature(keyring, page.keyId, pageSignatureInput(page), page.signature);
    } catch (const std::exception&) {
        // An error during the check, like a plain mismatch, ends as a signature rejection, so
        // callers handle one outcome.
        verified = false;
    }
    if (!verified) throw RulePageRejectedError(RulePageRejection::signature);
    return VerifiedDistributionPage{page};
}

}  // namespace nurv
