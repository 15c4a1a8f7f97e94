#pragma once
// The requests of the promotion reservations: JSON under
// "/api/rental-promotions" with the shared access token and the device's
// rule-centre credentials, one attempt of at most 6 s.

#include "core/base/json.h"
#include "core/net/api_client.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

struct RuleCentreDeviceCredentials {
    std::string deviceId;
    std::string deviceKey;
};

class RentalPromotionsClient {
public:
    using DeviceSession = std::function<QCoro::Task<RuleCentreDeviceCredentials>()>;
    using AccessToken = std::function<std::string()>;

    RentalPromotionsClient(ApiClient& api, DeviceSession ensureRuleCentreDeviceSession, AccessToken accessToken);

    // The answer's JSON object; StateError "Устройство не зарегистрировано
    // для центра правил." without device id or key, ArgumentError
    // "Unsupported rental promotions route" for a path that leaves the
    // prefix, ApiHttpError for a non-2xx answer.
    QCoro::Task<Json> requestRentalPromotionsJson(std::string method, std::string path, std::optional<Json> body);

private:
    ApiClient& api_;
    DeviceSession ensureDeviceSession_;
    AccessToken accessToken_;
};

}  // namespace nurv
