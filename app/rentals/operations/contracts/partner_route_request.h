#pragma once
// The shell's request on the partner rental and rental contract routes: the
// signed-in user's bearer token (renewed once after a 401), the device
// credentials for every login but a partner's, one attempt of at most 6 s,
// and only the routes of partner rentals, agreements and rental contracts.

#include "core/base/json.h"
#include "core/net/api_client.h"
#include "session/records/login_record.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

struct PartnerRouteDevice {
    std::string deviceId;
    std::string deviceKey;
};

struct PartnerRouteContext {
    ApiClient* api = nullptr;
    // The signed-in user's id; empty when nobody is signed in.
    std::function<std::string()> currentActorId;
    std::function<std::optional<LoginRecord>()> loginRecord;
    // Runs the call with the session's access token, once more with a renewed
    // token after a 401 (callWithSessionToken).
    std::function<QCoro::Task<Json>(std::function<QCoro::Task<Json>(std::string)>)> withSessionToken;
    // The registered device's credentials; none before registration.
    std::function<std::optional<PartnerRouteDevice>()> deviceSession;
};

// The answer's JSON object. StateErrors "Для работы с партнёрами нужен
// вход.", "Учётная запись изменилась." and "Устройство ещё не
// зарегистрировано."; ArgumentError "Unsupported partner route" (nothing
// sent); ApiHttpError for a non-2xx answer.
QCoro::Task<Json> requestPartnerRouteJson(const PartnerRouteContext* context, std::string method, std::string path,
                                          std::optional<Json> body);

}  // namespace nurv
