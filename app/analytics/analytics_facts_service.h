#pragma once
// The analytics service of the shell. For now it keeps the bookkeeping of
// report requests: a counter and, per request key, the number of the latest
// request started under it, so that a newer request with the same key
// supersedes an older one.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace nurv {

class AnalyticsFactsService {
public:
    // Counts a new request and files its number under the key, replacing an
    // earlier request's number.
    std::int64_t beginReportRequest(const std::string& key);
    // The number filed under the key; none when no request runs under it.
    std::optional<std::int64_t> latestReportRequest(const std::string& key) const;
    // Drops the key, only while the filed number is still the request's own.
    void finishReportRequest(const std::string& key, std::int64_t requestNumber);

private:
    std::int64_t requestCounter_ = 0;
    std::map<std::string, std::int64_t> latestRequestByKey_;
};

}  // namespace nurv
