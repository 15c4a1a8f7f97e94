#pragma once
// The one server call of the rule distribution: GET
// "/api/nurv-rules/distribution" with the query and the device headers, and
// the checks that turn its answer (the delivery) into bounded byte strings.
// The signed documents inside are checked later by their own parsers.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "rules/distribution/distribution_query.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class ApiClient;

inline constexpr const char* kRuleDistributionPath = "/api/nurv-rules/distribution";
inline constexpr const char* kRuleDistributionDeliveryFormat = "nurv.rule_distribution_delivery.v1";
inline constexpr std::int64_t kRuleDistributionResponseLimit = 35651584;
inline constexpr std::size_t kRuleDistributionMaxPackages = 16;
inline constexpr std::size_t kDistributionPageMaxTextBytes = 65536;

struct RuleDistributionCredentials {
    std::string deviceId;
    std::string deviceKey;
};

struct RuleDistributionPayload {
    std::string headBytes;
    std::string pageBytes;
    std::shared_ptr<const std::vector<std::string>> packageBytes;  // unmodifiable, in delivered order
};

struct RuleDistributionDelivery {
    RuleDistributionPayload payload;
    Instant serverTime;
};

// ArgumentError "Invalid rule distribution delivery bounds." for a head or
// page out of bounds or a 17th package, "Invalid signed package bounds."
// for a package of 0 or more than 2097152 bytes.
RuleDistributionPayload boundRuleDistributionPayload(std::string headBytes, const std::vector<std::string>& packages,
                                                     std::string pageBytes);

// FormatError "Signed rule distribution response rejected." for any check
// that fails.
RuleDistributionDelivery parseRuleDistributionDelivery(const Json& answer, const std::string& requestId);

class RuleDistributionClient {
public:
    explicit RuleDistributionClient(ApiClient& api) : api_(&api) {}

    // ArgumentError "Invalid signed rule distribution query." before
    // anything is sent; the request's own failures as requestApiJson raises
    // them.
    QCoro::Task<Json> requestRuleDistribution(std::optional<std::string> afterEnvelopeSha256,
                                              std::int64_t afterRevision, std::string deviceId, std::string deviceKey,
                                              std::string requestId);
    QCoro::Task<RuleDistributionDelivery> fetchRuleDistribution(RuleDistributionQuery query,
                                                                RuleDistributionCredentials credentials);

private:
    ApiClient* api_;
};

}  // namespace nurv
