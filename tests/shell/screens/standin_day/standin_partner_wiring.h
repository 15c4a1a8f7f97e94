#pragma once
// The partner client over the shell's routes and the partner's cabinet, as
// the application makes them: the partners page of the staff and the
// cabinet of a signed-in partner both send through it.

#include "partners/client/partner_rentals_api_client.h"
#include "partners/screens/partner_section.h"
#include "shell/state/shell_partner_route.h"

#include <memory>
#include <string>

namespace nurv::testing {

inline void installStandinPartnerClient(AppShell& shell, const std::shared_ptr<PartnerSectionClient>& section,
                                        MainDatabase* storage, const std::string& baseUrl) {
    AppShellRuntime* runtime = &shell.runtime();
    section->client = std::make_shared<PartnerRentalsApiClient>(
        [runtime](std::string method, std::string path, std::optional<Json> body) {
            return partnerRouteRequest(runtime, std::move(method), std::move(path), std::move(body));
        },
        storage, [runtime] { return runtime->state.actorUserId.value_or(std::string()); }, baseUrl,
        [runtime] { return shellPartnerLoginScope(*runtime); }, [runtime] { return shellPartnerActorName(*runtime); });
    std::shared_ptr<PartnerSectionClient> slot = section;
    runtime->partnerRequest = [slot](std::string method, std::string path, std::optional<Json> body) {
        return slot->client->send(std::move(method), std::move(path), std::move(body));
    };
    installPartnerCabinet(shell, section);
}

}  // namespace nurv::testing
