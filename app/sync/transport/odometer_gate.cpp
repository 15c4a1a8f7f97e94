#include "sync/transport/odometer_gate.h"

#include "core/net/api_client.h"
#include "sync/transport/odometer_support_error.h"

#include <algorithm>

namespace nurv {

QCoro::Task<void> requireOdometerSupport(ApiClient& api, std::vector<OutboxSubmission> submissions,
                                         std::string deviceId, std::string deviceKey) {
    if (std::none_of(submissions.begin(), submissions.end(), isOdometerBusinessOperation)) co_return;
    ApiRequestOptions options;
    options.deviceId = deviceId;
    options.deviceKey = deviceKey;
    options.attempts = 1;
    options.timeout = std::chrono::seconds(6);
    bool supported = false;
    try {
        const Json features = co_await api.requestApiJson("GET", "/api/sync/business-features", options);
        const Json* version = findMember(features, "odometer_version");
        supported = version != nullptr && version->is_number() && version->get<double>() == 1.0;
    } catch (const std::exception&) {
        supported = false;
    }
    if (!supported) throw OdometerSupportError();
}

}  // namespace nurv
