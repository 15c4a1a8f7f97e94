#include "fiscal/api/kassa_shift_request.h"

#include "core/base/errors.h"
#include "core/base/text.h"

#include <utility>

namespace nurv {

QCoro::Task<KassaShiftAnswer> requestKassaShift(KassaApiClient* client, std::string registerKey, std::string action) {
    if (trimText(registerKey).empty()) throw ArgumentError("registerKey must not be empty");
    if (action != "open" && action != "close") throw ArgumentError("action must be open or close");
    Json body = Json::object();
    body["point_id"] = std::move(registerKey);
    body["action"] = std::move(action);
    const Json answer = co_await withServerErrorMapping(client->kassaShift(std::move(body)));
    co_return parseKassaShiftAnswer(answer);
}

}  // namespace nurv
