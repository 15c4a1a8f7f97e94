#pragma once
// One request of the v3 wire and the mapping of its failures: HTTP 401
// reaches the caller unchanged (the session layer handles it), any other
// HTTP failure becomes the server's coded problem read from its body, and a
// body of another shape, a malformed answer or a failed contract check
// becomes the protocol-contract error.

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/net/api_client.h"

#include <QCoroTask>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

inline constexpr const char* kV3ProtocolContractMessage =
    "NURV v3 response does not match the frozen protocol contract";

// The answer did not match the frozen contract; carries the HTTP status when
// it comes from a failed request.
class V3ProtocolContractError : public FormatError {
public:
    explicit V3ProtocolContractError(std::optional<int> status = std::nullopt)
        : FormatError(kV3ProtocolContractMessage), status_(status) {}
    const std::optional<int>& status() const { return status_; }

private:
    std::optional<int> status_;
};

[[noreturn]] void throwV3ProtocolContractError();

// The V3ServerProblem of a failed request's body {"detail": {"code",
// "message_key"}}; a ContractFormatError when the body has another shape.
[[noreturn]] void throwV3ServerProblem(const ApiHttpError& failure);

// What one v3 request sends besides its method and path. Headers named
// Authorization ("Bearer " + token), X-Device-Id and X-Device-Key go through
// the request layer's own arguments, so that its redaction knows them.
struct V3WireRequest {
    std::vector<std::pair<std::string, std::string>> query;
    std::map<std::string, std::string> headers;
    std::optional<Json> body;
    Duration timeout = std::chrono::seconds(25);
};

// The send step of one request: the HTTP exchange, answered with the
// decoded JSON object of a success.
using V3SendOperation = std::function<QCoro::Task<Json>()>;

// The send step of a request to the v3 wire: one attempt; the credential
// headers go through the request layer's own arguments.
V3SendOperation v3ApiSend(ApiClient& api, std::string method, std::string path, V3WireRequest request);

// Runs the send step and maps its failures: 401 unchanged, any other HTTP
// failure the server's coded problem (or the protocol-contract error with
// the status when the body is not a problem), a format error the
// protocol-contract error; anything else passes on.
QCoro::Task<Json> runV3Send(V3SendOperation send);

// Runs a decoder over an answer: a format error that is not already the
// protocol-contract error becomes it.
template <typename Decode>
auto decodeV3Answer(Decode&& decode) -> decltype(decode()) {
    try {
        return decode();
    } catch (const V3ProtocolContractError&) {
        throw;
    } catch (const FormatError&) {
        throwV3ProtocolContractError();
    }
}

// One request of the v3 wire: the send step with its failures mapped, then
// the decode step, whose format errors become the protocol-contract error.
template <typename Decoded>
QCoro::Task<Decoded> runV3Request(V3SendOperation send, std::function<Decoded(const Json&)> decode) {
    const Json answer = co_await runV3Send(std::move(send));
    co_return decodeV3Answer([&] { return decode(answer); });
}

}  // namespace nurv
