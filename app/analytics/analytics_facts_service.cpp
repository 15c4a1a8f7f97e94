#include "analytics/analytics_facts_service.h"

namespace nurv {

std::int64_t AnalyticsFactsService::beginReportRequest(const std::string& key) {
    const std::int64_t number = ++requestCounter_;
    latestRequestByKey_[key] = number;
    return number;
}

std::optional<std::int64_t> AnalyticsFactsService::latestReportRequest(const std::string& key) const {
    const auto found = latestRequestByKey_.find(key);
    if (found == latestRequestByKey_.end()) return std::nullopt;
    return found->second;
}

void AnalyticsFactsService::finishReportRequest(const std::string& key, std::int64_t requestNumber) {
    const auto found = latestRequestByKey_.find(key);
    if (found != latestRequestByKey_.end() && found->second == requestNumber) latestRequestByKey_.erase(found);
}

}  // namespace nurv
