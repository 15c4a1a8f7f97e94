#include "rentals/operations/promotions/rental_promotions_client.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "rentals/operations/inputs/uuid_path_segment.h"

#include <chrono>
#include <utility>

namespace nurv {

namespace {
const char* const kPrefix = "/api/rental-promotions";
}  // namespace

RentalPromotionsClient::RentalPromotionsClient(ApiClient& api, DeviceSession ensureRuleCentreDeviceSession,
                                               AccessToken accessToken)
    : api_(api), ensureDeviceSession_(std::move(ensureRuleCentreDeviceSession)), accessToken_(std::move(accessToken)) {}

QCoro::Task<Json> RentalPromotionsClient::requestRentalPromotionsJson(std::string method, std::string path,
                                                                      std::optional<Json> body) {
    const std::string route = requireRoutePath(kPrefix + path, kPrefix, "Unsupported rental promotions route");
    RuleCentreDeviceCredentials device;
    if (ensureDeviceSession_) device = co_await ensureDeviceSession_();
    if (trimText(device.deviceId).empty() || trimText(device.deviceKey).empty()) {
        throw StateError("Устройство не зарегистрировано для центра правил.");
    }
    ApiRequestOptions options;
    options.body = std::move(body);
    options.accessToken = accessToken_ ? accessToken_() : std::string();
    options.deviceId = device.deviceId;
    options.deviceKey = device.deviceKey;
    options.attempts = 1;
    options.timeout = std::chrono::seconds(6);
    Json answer = co_await api_.requestApiJson(std::move(method), route, std::move(options));
    co_return answer;
}

void RentalPromotionsClient::setPromotionSettings(bool enabled, std::int64_t revision) {
    enabled_ = enabled;
    revision_ = revision;
    if (disposed_) return;
    // A listener may remove itself while it is told.
    const auto listeners = listeners_;
    for (const auto& entry : listeners) entry.second();
}

int RentalPromotionsClient::addSettingsListener(std::function<void()> listener) {
    listeners_.emplace_back(++nextListener_, std::move(listener));
    return nextListener_;
}

void RentalPromotionsClient::removeSettingsListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace nurv
