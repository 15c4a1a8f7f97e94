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

namespace {

// Keeps the client alive for the whole request.
QCoro::Task<KassaShiftAnswer> requestShiftOverClient(KassaApiClientFactory makeClient, std::string key,
                                                     std::string action) {
    const std::shared_ptr<KassaApiClient> client = makeClient();
    KassaShiftAnswer answer = co_await requestKassaShift(client.get(), std::move(key), std::move(action));
    co_return answer;
}

}  // namespace

KassaShiftRequest kassaShiftRequestOver(KassaApiClientFactory makeClient) {
    return [makeClient](std::string key, std::string action) {
        return requestShiftOverClient(makeClient, std::move(key), std::move(action));
    };
}

}  // namespace nurv
