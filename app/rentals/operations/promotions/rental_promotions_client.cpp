/*
 * Sends promotion requests with device credentials and keeps the promotion switch and revision for
 * its listeners. Each request first obtains a device session, fills in a missing access token,
 * validates all three credentials and only then calls the API client.
 * ensureRuleCentreDeviceSession can supply such a session from a token request and the stored
 * device data. Settings arrive from outside through setPromotionSettings; a request never changes
 * them by itself.
 */
#include "rentals/operations/promotions/rental_promotions_client.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "rentals/operations/inputs/uuid_path_segment.h"

#include <QByteArray>

#include <chrono>
#include <utility>

namespace nurv {

namespace {
const char* const kPrefix = "/api/rental-promotions";
const char* const kNotRegistered = "Устройство не зарегистрировано для центра правил.";

// The limit applies after trimming, and the trimmed text is what gets used. A Cyrillic letter
// counts as one unit although it takes two UTF-8 bytes; a character outside the basic plane counts
// as two.
std::string boundedCredential(const std::string& value, std::size_t limit, const char* field) {
    std::string trimmed = trimText(value);
    // The length counts UTF-16 units of the text, not its UTF-8 bytes.
    if (trimmed.empty() || static_cast<std::size_t>(toQString(trimmed).size()) > limit) {
        throw ArgumentError(std::string(field) + " must be a non-empty text of at most " + std::to_string(limit) +
                            " characters");
    }
    return trimmed;
}
}  // namespace

RuleCentreDeviceCredentials validRuleCentreDeviceCredentials(RuleCentreDeviceCredentials credentials) {
    RuleCentreDeviceCredentials valid;
    valid.accessToken = boundedCredential(credentials.accessToken, 16384, "accessToken");
    valid.deviceId = boundedCredential(credentials.deviceId, 128, "deviceId");
    valid.deviceKey = boundedCredential(credentials.deviceKey, 512, "deviceKey");
    return valid;
}

QCoro::Task<RuleCentreDeviceCredentials> ensureRuleCentreDeviceSession(
    std::function<QCoro::Task<std::string>()> accessTokenRequest,
    std::function<std::optional<RuleCentreDeviceCredentials>()> storedDeviceSession) {
    RuleCentreDeviceCredentials credentials;
    // The token comes only from this request; one held in the stored session is ignored. Without a
    // request function it stays empty, and the validation at the end raises an ArgumentError.
    if (accessTokenRequest) credentials.accessToken = co_await accessTokenRequest();
    const std::optional<RuleCentreDeviceCredentials> device =
        storedDeviceSession ? storedDeviceSession() : std::nullopt;
    if (!device || trimText(device->deviceId).empty() || trimText(device->deviceKey).empty()) {
        throw StateError(kNotRegistered);
    }
    credentials.deviceId = device->deviceId;
    credentials.deviceKey = device->deviceKey;
    co_return validRuleCentreDeviceCredentials(std::move(credentials));
}

RentalPromotionsClient::RentalPromotionsClient(ApiClient& api, DeviceSession ensureRuleCentreDeviceSession,
                                               AccessToken accessToken)
    : api_(api), ensureDeviceSession_(std::move(ensureRuleCentreDeviceSession)), accessToken_(std::move(accessToken)) {}

QCoro::Task<Json> RentalPromotionsClient::requestRentalPromotionsJson(std::string method, std::string path,
                                                                      std::optional<Json> body) {
    const std::string route = requireRoutePath(kPrefix + path, kPrefix, "Unsupported rental promotions route");
    RuleCentreDeviceCredentials device;
    if (ensureDeviceSession_) device = co_await ensureDeviceSession_();
    // Tested before the full validation, so an unregistered device gets this message and not an
    // ArgumentError about an empty field.
    if (trimText(device.deviceId).empty() || trimText(device.deviceKey).empty()) throw StateError(kNotRegistered);
    // The session's own token wins; the separate source is asked only when that one is blank.
    if (trimText(device.accessToken).empty() && accessToken_) device.accessToken = accessToken_();
    device = validRuleCentreDeviceCredentials(std::move(device));
    ApiRequestOptions options;
    options.body = std::move(body);
    options.accessToken = device.accessToken;
    options.deviceId = device.deviceId;
    options.deviceKey = device.deviceKey;
    // A single attempt leaves repeating to the caller, which for reservations resends the body
    // stored in its mark.
    options.attempts = 1;
    options.timeout = std::chrono::seconds(6);
    Json answer = co_await api_.requestApiJson(std::move(method), route, std::move(options));
    co_return answer;
}

void RentalPromotionsClient::setPromotionSettings(bool enabled, std::int64_t revision) {
    enabled_ = enabled;
    revision_ = revision;
    // The values are taken even after disposal; only the telling stops.
    if (disposed_) return;
    // A listener may remove itself while it is told.
    const auto listeners = listeners_;
    // Entries added during the round wait for the next change, and one removed during it is still
    // called if its turn has not come yet.
    for (const auto& entry : listeners) entry.second();
}

int RentalPromotionsClient::addSettingsListener(std::function<void()> listener) {
    // The counter only grows, so the id of a removed listener is not given to a later one.
    listeners_.emplace_back(++nextListener_, std::move(listener));
    return nextListener_;
}

void RentalPromotionsClient::removeSettingsListener(int id) {
    // An unknown or already removed id matches no entry and changes nothing.
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

QCoro::Task<std::string> RentalPromotionsClient::fetchClientCode(std::string clientId) {
    // Dots are not encoded, so "." and ".." would step out of the segment.
    if (clientId.empty() || clientId == "." || clientId == "..")
        throw ArgumentError("Unsupported rental promotions route");
    // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb".
    const QByteArray segment = QByteArray::fromStdString(clientId).toPercentEncoding();
    const Json answer = co_await requestRentalPromotionsJson("GET", "/clients/" + segment.toStdString(), std::nullopt);
    if (!answer.is_object()) co_return std::string();
    const auto code = answer.find("code");
    // A missing or null code gives an empty text, as does an answer that is not an object; a code
    // of another type is turned into text.
    co_return code == answer.end() || code->is_null() ? std::string() : valueTextForm(*code);
}

}  // namespace nurv
