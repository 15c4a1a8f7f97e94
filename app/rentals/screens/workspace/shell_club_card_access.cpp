/*
 * Answers the club card check from the shell's runtime: the backend in use, the card status and
 * the activation. The client comes in by value, and the status call captures a copy of the phone,
 * so nothing in it refers to the caller's data while the request waits.
 */
#include "rentals/screens/workspace/shell_club_card_access.h"

#include "core/base/text.h"
#include "session/signin/session_calls.h"
#include "shell/state/app_shell_runtime.h"

namespace nurv {

namespace {

constexpr auto kShellClubCardStatusTimeout = std::chrono::seconds(8);

}  // namespace

bool ShellClubCardAccess::isNextBackend() { return runtime_.state.backend == BackendKind::next; }

QCoro::Task<Json> ShellClubCardAccess::readClubCardAccessState(ClientRecord client) {
    ApiClient* api = &runtime_.services.mainApi.get();
    // A normalized phone that is blank after trimming does not count: for "  " the query carries
    // the trimmed `phone` instead.
    const std::string phone = trimText(client.phone_normalized).empty() ? client.phone : client.phone_normalized;
    // A named call: this compiler destroys a temporary function object in
    // an awaited expression twice.
    std::function<QCoro::Task<Json>(std::string)> call = [api, phone](std::string token) -> QCoro::Task<Json> {
        ApiRequestOptions options;
        options.accessToken = std::move(token);
        options.query = QueryParameters{{"phone", trimText(phone)}};
        options.timeout = kShellClubCardStatusTimeout;
        options.attempts = 1;
        co_return co_await api->requestApiJson("GET", "/api/integrations/club-card/access/status", std::move(options));
    };
    co_return co_await callWithSessionToken<Json>(&runtime_.services.deviceRegistrar.get(), std::move(call));
}

QCoro::Task<std::optional<ClientRecord>> ShellClubCardAccess::activateClubCardWithConfirmation(ClientRecord client,
                                                                                               Json initialState) {
    // The hook takes an optional state. Here it is filled with the one handed in, while the form's
    // card chips pass none.
    if (runtime_.clubCardActivation) {
        std::optional<Json> initial = std::move(initialState);
        co_return co_await runtime_.clubCardActivation(client, std::move(initial));
    }
    // The empty result does not say why no client came back; this line in the log does.
    appendDebugLog("club_card:rental_activation_unavailable client_id=" + std::to_string(client.id));
    co_return std::nullopt;
}

void ShellClubCardAccess::appendDebugLog(const std::string& line) { runtime_.state.appendDebugLog(line); }

}  // namespace nurv
