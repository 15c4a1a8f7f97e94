#pragma once
// The requests of the promotion reservations: JSON under
// "/api/rental-promotions" with the shared access token and the device's
// rule-centre credentials, one attempt of at most 6 s.

#include "core/base/json.h"
#include "core/net/api_client.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

// The access token and the device's id and key for the rule centre.
struct RuleCentreDeviceCredentials {
    std::string deviceId;
    std::string deviceKey;
    std::string accessToken;
};

// The three values trimmed; in the order access token (at most 16384
// characters), device id (at most 128), device key (at most 512), an empty or
// too long value is the ArgumentError named "accessToken", "deviceId" or
// "deviceKey". The error names the field only, never its value.
RuleCentreDeviceCredentials validRuleCentreDeviceCredentials(RuleCentreDeviceCredentials credentials);

// The token from the shared access-token request, then the stored device
// session (id and key; none when the device is not registered): StateError
// "Устройство не зарегистрировано для центра правил." without a non-blank id
// and key, else the validated credentials.
QCoro::Task<RuleCentreDeviceCredentials> ensureRuleCentreDeviceSession(
    std::function<QCoro::Task<std::string>()> accessTokenRequest,
    std::function<std::optional<RuleCentreDeviceCredentials>()> storedDeviceSession);

class RentalPromotionsClient {
public:
    using DeviceSession = std::function<QCoro::Task<RuleCentreDeviceCredentials>()>;
    // Gives the token when the device session's credentials carry none.
    using AccessToken = std::function<std::string()>;

    RentalPromotionsClient(ApiClient& api, DeviceSession ensureRuleCentreDeviceSession, AccessToken accessToken);

    // The answer's JSON object; StateError "Устройство не зарегистрировано
    // для центра правил." without device id or key, the ArgumentError of
    // validRuleCentreDeviceCredentials for a bad value, ArgumentError
    // "Unsupported rental promotions route" for a path that leaves the
    // prefix, ApiHttpError for a non-2xx answer.
    QCoro::Task<Json> requestRentalPromotionsJson(std::string method, std::string path, std::optional<Json> body);

    // GET "/clients/" and the client's local id text as one percent-encoded
    // path segment: the answer's "code" as text, empty when it has none. A
    // failed request raises like requestRentalPromotionsJson.
    QCoro::Task<std::string> fetchClientCode(std::string clientId);

    // The organisation's promo code switch and its settings revision, as
    // last read from the server or the settings table (false and 0 before).
    bool enabled() const { return enabled_; }
    std::int64_t revision() const { return revision_; }
    // Takes new settings and tells the listeners (unless disposed).
    void setPromotionSettings(bool enabled, std::int64_t revision);
    // Called after every change of the settings; the id removes it.
    int addSettingsListener(std::function<void()> listener);
    void removeSettingsListener(int id);
    void dispose() { disposed_ = true; }

private:
    ApiClient& api_;
    DeviceSession ensureDeviceSession_;
    AccessToken accessToken_;
    bool enabled_ = false;
    std::int64_t revision_ = 0;
    bool disposed_ = false;
    int nextListener_ = 0;
    std::vector<std::pair<int, std::function<void()>>> listeners_;
};

}  // namespace nurv
