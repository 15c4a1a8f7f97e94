/*
 * Performs one v3 exchange and sorts its failures into the few error types callers handle.
 * v3ApiSend prepares a callable that holds the finished request options; runV3Send awaits it and
 * either returns the JSON or translates the exception, using throwV3ServerProblem to read the body
 * of a failed request.
 */
#include "commands/transport/v3_request_runner.h"

#include "commands/wire/wire_readers.h"
#include "core/errors/errors_pilot.h"
#include "core/json/contract_readers.h"

namespace nurv {

void throwV3ProtocolContractError() { throw V3ProtocolContractError(); }

void throwV3ServerProblem(const ApiHttpError& failure) {
    Json body;
    // The parser's own exception is turned into a ContractFormatError because that is the type
    // runV3Send catches; a Json::exception would escape its mapping.
    try {
        body = Json::parse(failure.body());
    } catch (const Json::exception&) {
        throwContractFormatError("problem must be an object");
    }
    requireJsonObjectValue(body, "problem");
    requireResponseKeySet(body, {"detail"});
    const Json& detail = body.at("detail");
    requireJsonObjectValue(detail, "detail");
    requireResponseKeySet(detail, {"code", "message_key"});
    std::string code = readProblemText(detail.at("code"), "code");
    std::string messageKey = readProblemText(detail.at("message_key"), "message_key");
    throw V3ServerProblem(failure.status(), std::move(code), std::move(messageKey));
}

V3SendOperation v3ApiSend(ApiClient& api, std::string method, std::string path, V3WireRequest request) {
    ApiRequestOptions options;
    options.attempts = 1;
    options.timeout = request.timeout;
    options.body = std::move(request.body);
    if (!request.query.empty()) options.query = QueryParameters(request.query.begin(), request.query.end());
    for (auto& [name, value] : request.headers) {
        // Names are matched with exact case; another spelling lands in extraHeaders. "Bearer abc"
        // yields the token "abc" by dropping seven characters, and a value without the prefix is
        // passed whole.
        if (name == "Authorization") {
            options.accessToken = value.rfind("Bearer ", 0) == 0 ? value.substr(7) : value;
        } else if (name == "X-Device-Id") {
            options.deviceId = value;
        } else if (name == "X-Device-Key") {
            options.deviceKey = value;
        } else {
            options.extraHeaders.emplace_back(name, value);
        }
    }
    // The callable keeps a pointer, so the client must outlive it.
    ApiClient* client = &api;
    return [client, method = std::move(method), path = std::move(path), options = std::move(options)]() {
        return client->requestApiJson(method, path, options);
    };
}

QCoro::Task<Json> runV3Send(V3SendOperation send) {
    std::optional<int> failedStatus;
    bool malformed = false;
    try {
        co_return co_await send();
    } catch (const ApiHttpError& failure) {
        if (failure.status() == 401) throw;
        failedStatus = failure.status();
        // A readable problem leaves from here as V3ServerProblem. A 502 with an HTML body instead
        // reaches the last throw and becomes a protocol-contract error with status 502.
        try {
            throwV3ServerProblem(failure);
        } catch (const ContractFormatError&) {
            // falls through to the protocol-contract error with the status
        }
    } catch (const FormatError&) {
        malformed = true;
    }
    if (malformed) throw V3ProtocolContractError();
    throw V3ProtocolContractError(failedStatus);
}

}  // namespace nurv
