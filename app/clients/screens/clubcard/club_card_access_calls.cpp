/*
 * Turns a client record into requests to the club card access endpoints and hands back the decoded
 * reply unchanged. Issue and password reset build on one shared client body, and together with
 * block they go through one POST helper, which fixes their time limit and number of attempts. The
 * status request is a GET with settings of its own. Nothing is caught here, so a failed request
 * surfaces as an exception in the caller that awaits the task.
 */
#include "clients/screens/clubcard/club_card_access_calls.h"

#include "clients/screens/clubcard/club_card_access_state.h"
#include "core/base/text.h"

#include <chrono>

namespace nurv {
namespace {

// The call name is appended as it stands, so the closing slash has to stay.
constexpr const char* kAccessPath = "/api/integrations/club-card/access/";

// The client fields of the issue and reset bodies, in the order the server
// documents them.
Json clientBody(const ClientRecord& client) {
    Json body = Json::object();
    body["phone"] = clubCardPhoneOf(client);
    body["full_name"] = clientDisplayName(client);
    // A missing id and one made of spaces both become an empty string, and the key is then left
    // out instead of being sent empty.
    const std::string clientId = trimText(client.local_client_id.value_or(std::string()));
    if (!clientId.empty()) body["client_id"] = clientId;
    return body;
}

QCoro::Task<Json> postClubCardCall(ApiClient& api, std::string token, const char* call, Json body) {
    ApiRequestOptions options;
    options.accessToken = std::move(token);
    options.body = std::move(body);
    options.timeout = std::chrono::seconds(12);
    options.attempts = 2;
    co_return co_await api.requestApiJson("POST", std::string(kAccessPath) + call, std::move(options));
}

}  // namespace

// The token and the record come by value, so the coroutine keeps its own copies while suspended;
// `api` is a reference and must outlive the task.
QCoro::Task<Json> requestClubCardIssue(ApiClient& api, std::string token, ClientRecord client) {
    Json body = clientBody(client);
    body["source"] = "rental_admin";
    co_return co_await postClubCardCall(api, std::move(token), "issue", std::move(body));
}

QCoro::Task<Json> requestClubCardStatus(ApiClient& api, std::string token, ClientRecord client) {
    ApiRequestOptions options;
    options.accessToken = std::move(token);
    options.query = QueryParameters{{"phone", clubCardPhoneOf(client)}};
    options.timeout = std::chrono::seconds(8);
    options.attempts = 1;
    co_return co_await api.requestApiJson("GET", std::string(kAccessPath) + "status", std::move(options));
}

QCoro::Task<Json> requestClubCardBlock(ApiClient& api, std::string token, ClientRecord client) {
    Json body = Json::object();
    body["phone"] = clubCardPhoneOf(client);
    body["reason"] = kClubCardBlockReason;
    co_return co_await postClubCardCall(api, std::move(token), "block", std::move(body));
}

QCoro::Task<Json> requestClubCardPasswordReset(ApiClient& api, std::string token, ClientRecord client,
                                               std::string reason) {
    Json body = clientBody(client);
    body["reason"] = trimText(reason);
    co_return co_await postClubCardCall(api, std::move(token), "reset-password", std::move(body));
}

}  // namespace nurv
