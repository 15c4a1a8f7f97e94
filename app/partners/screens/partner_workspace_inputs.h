#pragma once
// What the partner workspace builds its content from: the page's data as
// the content shows it, the offered dialogs and the colour set. Content
// built from equal inputs is the same, so the workspace keeps the shown one.

#include "partners/states/partners_page_state.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct AppColors;

struct PartnerWorkspaceInputs {
    const AppColors* colors = nullptr;
    std::string actorId;
    bool staffView = false;
    bool busy = false;
    bool requisitesOffered = false;
    bool agreementsOffered = false;
    std::optional<Json> settings;
    bool settingsChangePending = false;
    PartnerCapabilities capabilities;
    std::vector<PartnerProfile> partners;
    std::optional<PartnerProfile> selected;
    std::optional<PartnerSettlementPage> periodSettlements;
    std::optional<PartnerSettlementPage> allTimeSettlements;
    std::optional<PayoutReadiness> readiness;
    std::vector<Json> bikes;
    std::vector<Json> rentals;
    std::optional<std::string> error;
    bool morePartners = false;
    bool moreBikes = false;
    bool moreRentals = false;
    Instant periodFrom;
    Instant periodTo;

    bool operator==(const PartnerWorkspaceInputs&) const = default;
};

PartnerWorkspaceInputs partnerWorkspaceInputsOf(const PartnerWorkspaceState& state);

}  // namespace nurv
