/*
 * Numbers report requests and guards waits on running aggregations. A begun request files its
 * number under its key, and finishing removes the key only if no newer request has replaced it.
 * awaitAggregation keeps a shared completion in a map until it settles, and dispose() settles the
 * ones still there with an error.
 */
#include "analytics/analytics_facts_service.h"

#include "core/errors/errors_compute.h"

#include <exception>
#include <utility>

namespace nurv {

std::int64_t AnalyticsFactsService::beginReportRequest(const std::string& key) {
    const std::int64_t number = ++requestCounter_;
    // One counter serves all keys: begin a, b, a files 3 under a, so finishing a with number 1
    // leaves 3 in place.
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

QCoro::Task<ReportSnapshot> AnalyticsFactsService::awaitAggregation(std::function<QCoro::Task<ReportSnapshot>()> start,
                                                                    std::string key) {
    if (disposed_) throw ReportRequestSuperseded(key);
    const std::int64_t number = ++aggregationCounter_;
    Completion<ReportSnapshot> settled;
    aggregationWaits_.emplace(number, std::pair{key, settled});
    // Runs on by itself; once dispose() settled the wait its outcome is dropped.
    static_cast<void>(completeFrom(start(), settled));
    // Resumed by the aggregation while the service lives, or by dispose():
    // the service is whole either way.
    std::exception_ptr failure;
    std::optional<ReportSnapshot> snapshot;
    try {
        snapshot = co_await settled;
    } catch (...) {
        failure = std::current_exception();
    }
    aggregationWaits_.erase(number);
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*snapshot);
}

void AnalyticsFactsService::dispose() {
    disposed_ = true;
    std::map<std::int64_t, std::pair<std::string, Completion<ReportSnapshot>>> waits;
    // The map is emptied into a local one first, because a resumed wait erases its number from the
    // member, which would disturb a loop over it.
    waits.swap(aggregationWaits_);
    for (auto& [number, wait] : waits)
        wait.second.setError(std::make_exception_ptr(ReportRequestSuperseded(wait.first)));
}

}  // namespace nurv
