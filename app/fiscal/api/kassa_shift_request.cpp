#include "fiscal/api/kassa_shift_request.h"

#include "core/base/json.h"

#include <string>
#include <utility>

namespace nurv {

namespace {

Json kassaShiftBody(std::string key, const std::string& action) {
    Json body = Json::object();
    body["point_id"] = std::move(key);
    body["action"] = action;
    return body;
}

QCoro::Task<KassaShiftAnswer> requestShiftOverClient(KassaApiClientFactory makeClient, std::string key,
                                                     std::string action) {
    const std::shared_ptr<KassaApiClient> client = makeClient();
    const Json answer = co_await withServerErrorMapping(client->kassaShift(kassaShiftBody(std::move(key), action)));
    co_return parseKassaShiftAnswer(answer);
}

}  // namespace

KassaShiftRequest kassaShiftRequestOver(KassaApiClientFactory makeClient) {
    return [makeClient](std::string key, std::string action) {
        return requestShiftOverClient(makeClient, std::move(key), std::move(action));
    };
}

}  // namespace nurv
