/*
 * Prepares the distribution query, sends it through the API client and turns the JSON answer into
 * a bounded payload with a server time. fetchRuleDistribution ties the two halves together: it
 * awaits requestRuleDistribution, then hands the answer to parseRuleDistributionDelivery with the
 * same request id, so an answer carrying another id is refused. Bad arguments raise ArgumentError
 * before a request goes out, while a bad answer raises FormatError. No state is kept between calls
 * apart from the client pointer, which the caller must keep alive.
 */
#include "rules/distribution/distribution_delivery.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/net/api_client.h"
#include "rules/canonical/signed_rule_json.h"
#include "rules/distribution/distribution_head.h"
#include "rules/distribution/signed_distribution_document.h"
#include "rules/package/signed_rule_package.h"

#include <chrono>
#include <regex>
#include <utility>

namespace nurv {

namespace {

// The answer must carry exactly these names. The parser's later at() calls rely on that check
// having passed.
const std::vector<std::string> kDeliveryMembers = {"format",      "request_id",  "ruleset_key",    "server_time",
                                                   "signed_head", "signed_page", "signed_packages"};

[[noreturn]] void deliveryRefuse() { throw FormatError("Signed rule distribution response rejected."); }

// The UTF-8 bytes of a text of 1..limit UTF-16 code units and at most
// `limit` bytes.
std::string encodeBoundedDeliveryText(const std::string& text, std::size_t limit) {
    const std::size_t units = utf16Length(text);
    if (units == 0 || units > limit || text.size() > limit) deliveryRefuse();
    return text;
}

// Tests the shape alone, with exactly three fraction digits and a final Z. A text such as
// "2024-13-45T99:99:99.000Z" passes here, so the parser still has to turn the text into an
// Instant.
bool isDeliveryTimeText(const std::string& text) {
    static const std::regex pattern("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}Z$");
    return std::regex_match(text, pattern);
}

}  // namespace

// The revision and the hash go together: revision 0 means no starting point and must come without
// a hash, and a higher one must name the envelope it stands for. So (0, none) and (5, digest)
// pass, while (5, none) and (0, digest) fail.
bool isValidRuleDistributionQuery(const std::string& requestId, std::int64_t afterRevision,
                                  const std::optional<std::string>& afterEnvelopeSha256) {
    return isRuleUuidText(requestId) && afterRevision >= 0 && afterRevision <= kDistributionMaxRevision &&
           (afterRevision == 0) == !afterEnvelopeSha256.has_value() &&
           (!afterEnvelopeSha256 || isDigestText(*afterEnvelopeSha256));
}

RuleDistributionQuery buildRuleDistributionQuery(std::optional<std::string> afterEnvelopeSha256,
                                                 std::int64_t afterRevision, std::string requestId) {
    if (!isValidRuleDistributionQuery(requestId, afterRevision, afterEnvelopeSha256)) {
        throw ArgumentError("Invalid rule distribution query.");
    }
    return RuleDistributionQuery{std::move(requestId), afterRevision, std::move(afterEnvelopeSha256),
                                 kDistributionEvaluatorVersion, kDistributionQueryLimit};
}

// Copies the packages into one shared vector that the payload exposes as const, so copies of the
// payload share the package bytes instead of duplicating them.
RuleDistributionPayload boundRuleDistributionPayload(std::string headBytes, const std::vector<std::string>& packages,
                                                     std::string pageBytes) {
    if (headBytes.empty() || headBytes.size() > kDistributionHeadMaxBytes || pageBytes.empty() ||
        pageBytes.size() > kDistributionPageMaxTextBytes) {
        throw ArgumentError("Invalid rule distribution delivery bounds.");
    }
    auto copies = std::make_shared<std::vector<std::string>>();
    for (const std::string& package : packages) {
        // Tested before the copy, so 16 packages pass and the 17th is refused without being
        // stored.
        if (copies->size() == kRuleDistributionMaxPackages) {
            throw ArgumentError("Invalid rule distribution delivery bounds.");
        }
        if (package.empty() || package.size() > kSignedRulePackageMaxBytes) {
            throw ArgumentError("Invalid signed package bounds.");
        }
        copies->push_back(package);
    }
    return RuleDistributionPayload{std::move(headBytes), std::move(pageBytes), std::move(copies)};
}

// Goes from the outside in: member names, fixed values and request id, types, sizes, and last the
// time. The signed texts are handed on without being parsed.
RuleDistributionDelivery parseRuleDistributionDelivery(const Json& answer, const std::string& requestId) {
    if (!hasExactMemberNames(answer, kDeliveryMembers)) deliveryRefuse();
    if (answer.at("format") != kRuleDistributionDeliveryFormat || answer.at("ruleset_key") != kExpectedRuleSetKey ||
        answer.at("request_id") != requestId) {
        deliveryRefuse();
    }
    const Json& serverTime = answer.at("server_time");
    const Json& head = answer.at("signed_head");
    const Json& page = answer.at("signed_page");
    const Json& packages = answer.at("signed_packages");
    // The type tests come before the get calls below, which would otherwise raise the JSON
    // library's own type error instead of the FormatError promised to callers.
    if (!serverTime.is_string() || !isDeliveryTimeText(serverTime.get<std::string>()) || !head.is_string() ||
        !page.is_string() || !packages.is_array() || packages.size() > kRuleDistributionMaxPackages) {
        deliveryRefuse();
    }
    std::vector<std::string> packageBytes;
    for (const Json& package : packages) {
        if (!package.is_string()) deliveryRefuse();
        packageBytes.push_back(encodeBoundedDeliveryText(package.get<std::string>(), kSignedRulePackageMaxBytes));
    }
    std::string headBytes = encodeBoundedDeliveryText(head.get<std::string>(), kDistributionHeadMaxBytes);
    std::string pageBytes = encodeBoundedDeliveryText(page.get<std::string>(), kDistributionPageMaxTextBytes);
    // The text has the right shape by now but may still name no real date or time.
    const std::optional<Instant> time = Instant::parseIso8601(serverTime.get<std::string>());
    if (!time || !time->isUtc()) deliveryRefuse();
    // The bounds are checked a second time while the payload is built; an ArgumentError from there
    // is turned into the same FormatError as the other refusals.
    try {
        return RuleDistributionDelivery{
            boundRuleDistributionPayload(std::move(headBytes), packageBytes, std::move(pageBytes)), *time};
    } catch (const ArgumentError&) {
        deliveryRefuse();
    }
}

// Checks the query itself because it can be called without buildRuleDistributionQuery. The strings
// are taken by value so the coroutine owns them while it is suspended.
QCoro::Task<Json> RuleDistributionClient::requestRuleDistribution(std::optional<std::string> afterEnvelopeSha256,
                                                                  std::int64_t afterRevision, std::string deviceId,
                                                                  std::string deviceKey, std::string requestId) {
    if (!isValidRuleDistributionQuery(requestId, afterRevision, afterEnvelopeSha256)) {
        throw ArgumentError("Invalid signed rule distribution query.");
    }
    QueryParameters query{{"request_id", requestId}, {"after_revision", std::to_string(afterRevision)}};
    // By the query rule this parameter is present exactly when after_revision is above 0.
    if (afterEnvelopeSha256) query.emplace_back("after_envelope_sha256", *afterEnvelopeSha256);
    query.emplace_back("evaluator_version", std::to_string(kDistributionEvaluatorVersion));
    query.emplace_back("limit", std::to_string(kDistributionQueryLimit));
    ApiRequestOptions options;
    options.query = std::move(query);
    options.deviceId = std::move(deviceId);
    options.deviceKey = std::move(deviceKey);
    options.attempts = 1;
    options.timeout = std::chrono::seconds(20);
    // 35651584 bytes hold 16 packages of 2097152 bytes (33554432) and leave 2097152 for the head,
    // the page and the JSON around them.
    options.responseByteLimit = kRuleDistributionResponseLimit;
    co_return co_await api_->requestApiJson("GET", kRuleDistributionPath, std::move(options));
}

QCoro::Task<RuleDistributionDelivery> RuleDistributionClient::fetchRuleDistribution(
    RuleDistributionQuery query, RuleDistributionCredentials credentials) {
    // The request id is copied, not moved, because the parser needs it after the await.
    const Json answer = co_await requestRuleDistribution(query.afterEnvelopeSha256, query.afterRevision,
                                                         credentials.deviceId, credentials.deviceKey, query.requestId);
    co_return parseRuleDistributionDelivery(answer, query.requestId);
}

}  // namespace nurv
