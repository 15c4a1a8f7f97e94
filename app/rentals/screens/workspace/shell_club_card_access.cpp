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
    const std::string phone = trimText(client.phone_normalized).empty() ? client.phone : client.phone_normalized;
    co_return co_await callWithSessionToken<Json>(
        &runtime_.services.deviceRegistrar.get(), [api, phone](std::string token) -> QCoro::Task<Json> {
            ApiRequestOptions options;
            options.accessToken = std::move(token);
            options.query = QueryParameters{{"phone", trimText(phone)}};
            options.timeout = kShellClubCardStatusTimeout;
            options.attempts = 1;
            co_return co_await api->requestApiJson("GET", "/api/integrations/club-card/access/status",
                                                   std::move(options));
        });
}

QCoro::Task<std::optional<ClientRecord>> ShellClubCardAccess::activateClubCardWithConfirmation(ClientRecord client,
                                                                                               Json initialState) {
    if (runtime_.clubCardActivation) co_return co_await runtime_.clubCardActivation(client, std::move(initialState));
    appendDebugLog("club_card:rental_activation_unavailable client_id=" + std::to_string(client.id));
    co_return std::nullopt;
}

void ShellClubCardAccess::appendDebugLog(const std::string& line) { runtime_.state.appendDebugLog(line); }

}  // namespace nurv
