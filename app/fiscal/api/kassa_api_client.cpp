/*
 * Checks the arguments of each register action and passes it to `send`, which sets the token,
 * limits and timeout in one place and makes the request. Callers can wrap the resulting task in
 * the free functions at the end, which turn known server failures into refusals and parse an
 * operation answer.
 */
#include "fiscal/api/kassa_api_client.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/net/api_client.h"

#include <chrono>
#include <regex>
#include <utility>

namespace nurv {

namespace {

constexpr std::int64_t kKassaAnswerLimit = 65536;
constexpr std::int64_t kKassaShiftAnswerLimit = 16384;

}  // namespace

// The whole id must match, so upper-case hex digits are refused, and so is a slash or a blank,
// which matters because the id is put into the request path unescaped.
bool isKassaOperationId(const std::string& id) {
    static const std::regex pattern("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    return std::regex_match(id, pattern);
}

// The ApiClient is held by reference, so it must outlive this object and its running requests.
KassaApiClient::KassaApiClient(ApiClient& api, AccessToken accessToken)
    : api_(api), accessToken_(std::move(accessToken)) {}

// Parameters are taken by value because the coroutine suspends: references to a caller's
// temporaries could dangle by the time they are used.
QCoro::Task<Json> KassaApiClient::send(std::string method, std::string path, std::optional<Json> body,
                                       QueryParameters query, bool shift) {
    ApiRequestOptions options;
    // The token is asked for anew on each request, and a blank one stops the call before anything
    // is sent.
    options.accessToken = co_await accessToken_();
    if (trimText(options.accessToken).empty()) throw ArgumentError("accessToken must not be empty");
    options.body = std::move(body);
    if (!query.empty()) options.query = std::move(query);
    // After a lost answer the server may already have acted, so repeating a payment or refund here
    // could carry it out twice.
    options.attempts = 1;
    options.expectedStatus = 200;
    options.timeoutOpensOfflineWindow = false;
    // Shift requests wait twice as long, 90 s against 45 s, but accept a smaller answer, 16384
    // against 65536.
    options.timeout = shift ? std::chrono::seconds(90) : std::chrono::seconds(45);
    options.responseByteLimit = shift ? kKassaShiftAnswerLimit : kKassaAnswerLimit;
    co_return co_await api_.requestApiJson(std::move(method), std::move(path), std::move(options));
}

QCoro::Task<Json> KassaApiClient::createKassaOperation(Json body) {
    co_return co_await send("POST", "/api/v3/kassa/operations", std::move(body), QueryParameters(), false);
}

QCoro::Task<Json> KassaApiClient::kassaOperationAction(std::string operationId, std::string action, Json body) {
    const bool knownAction = action.empty() || action == "receipt" || action == "cancel" || action == "receipt-dismiss";
    // An unknown action fails with the same error as a malformed id.
    if (!isKassaOperationId(operationId) || !knownAction) throw ArgumentError("operationId must not be empty");
    const std::string path = "/api/v3/kassa/operations/" + operationId;
    // Reading the state is a GET, and the given body is ignored.
    if (action.empty()) co_return co_await send("GET", path, std::nullopt, QueryParameters(), false);
    if (body.is_null()) body = Json::object();
    co_return co_await send("POST", path + "/" + action, std::move(body), QueryParameters(), false);
}

QCoro::Task<Json> KassaApiClient::createKassaRefund(Json body) {
    co_return co_await send("POST", "/api/v3/kassa/refunds", std::move(body), QueryParameters(), false);
}

QCoro::Task<Json> KassaApiClient::listKassaPayments(std::string subjectKind, std::string subjectId) {
    const std::string kind = trimText(subjectKind);
    const std::string id = trimText(subjectId);
    if (kind.empty()) throw ArgumentError("subjectKind must not be empty");
    if (id.empty()) throw ArgumentError("subjectId must not be empty");
    QueryParameters query;
    query.emplace_back("subject_kind", kind);
    query.emplace_back("subject_id", id);
    co_return co_await send("GET", "/api/v3/kassa/payments", std::nullopt, std::move(query), false);
}

QCoro::Task<Json> KassaApiClient::kassaShift(Json body) {
    co_return co_await send("POST", "/api/v3/kassa/shift", std::move(body), QueryParameters(), true);
}

QCoro::Task<Json> withServerErrorMapping(QCoro::Task<Json> call) {
    std::exception_ptr failure;
    try {
        // A failure of the task surfaces at this co_await, so it must stay inside the try.
        co_return co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (std::optional<KassaApiRefusal> refusal = mapServerError(failure)) throw *refusal;
    std::rethrow_exception(failure);
}

QCoro::Task<KassaOperation> requestKassaOperation(QCoro::Task<Json> call) {
    const Json answer = co_await withServerErrorMapping(std::move(call));
    // Parsing stands outside the mapping, so an exception from parseKassaOperation reaches the
    // caller as it is.
    co_return parseKassaOperation(answer);
}

}  // namespace nurv
