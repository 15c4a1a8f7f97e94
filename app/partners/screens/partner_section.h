#pragma once
// The partner section of the shell: the super-administrator's partner
// management as the «Партнёры» section (keyed by partnerManagerWorkspaceKey)
// and the partner's own cabinet page (keyed by partnerWorkspaceKey). A new
// login generation builds a new workspace; the same one keeps its page.

#include "shell/frame/section_screen_registry.h"

#include <memory>

class QWidget;

namespace nurv {

class AppShell;
class PartnerRentalsApiClient;

// The shell's one partner client, filled when the entry has made it; until
// then the section shows nothing.
struct PartnerSectionClient {
    std::shared_ptr<PartnerRentalsApiClient> client;
};

void registerPartnerSectionScreens(SectionScreenRegistry& registry, std::shared_ptr<PartnerSectionClient> client);

// Binds the cabinet page of a signed-in partner to the workspace over the
// client.
void installPartnerCabinet(AppShell& shell, std::shared_ptr<PartnerSectionClient> client);

}  // namespace nurv
