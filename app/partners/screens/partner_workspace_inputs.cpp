#include "partners/screens/partner_workspace_inputs.h"

#include "ui/theme/app_colors.h"

#include <algorithm>
#include <tuple>

namespace nurv {

namespace {

auto profileFields(const PartnerProfile& p) {
    return std::tie(p.id, p.name, p.share_bps, p.revision, p.terms_version, p.is_active, p.user_id, p.phone,
                    p.contact_details, p.admin_comment, p.created_at, p.requisites);
}

bool sameProfile(const PartnerProfile& a, const PartnerProfile& b) { return profileFields(a) == profileFields(b); }

bool sameProfiles(const std::vector<PartnerProfile>& a, const std::vector<PartnerProfile>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameProfile);
}

bool sameSelected(const std::optional<PartnerProfile>& a, const std::optional<PartnerProfile>& b) {
    return a.has_value() == b.has_value() && (!a || sameProfile(*a, *b));
}

}  // namespace

PartnerWorkspaceInputs partnerWorkspaceInputsOf(const PartnerWorkspaceState& state) {
    PartnerWorkspaceInputs inputs;
    inputs.colors = &currentAppColors();
    inputs.actorId = state.actorId;
    inputs.staffView = state.staffView;
    inputs.busy = state.busy;
    inputs.requisitesOffered = static_cast<bool>(state.dialogs.editRequisites);
    inputs.agreementsOffered = static_cast<bool>(state.dialogs.showAgreements);
    inputs.settings = state.settings;
    inputs.settingsChangePending = state.pendingSettingsChange.has_value();
    inputs.capabilities = state.capabilities;
    inputs.partners = state.partners;
    inputs.selected = state.selected;
    inputs.periodSettlements = state.periodSettlements;
    inputs.allTimeSettlements = state.allTimeSettlements;
    inputs.readiness = state.readiness;
    inputs.bikes = state.bikes;
    inputs.rentals = state.rentals;
    inputs.error = state.error;
    inputs.morePartners = state.morePartners;
    inputs.moreBikes = state.moreBikes;
    inputs.moreRentals = state.moreRentals;
    inputs.periodFrom = state.periodFrom;
    inputs.periodTo = state.periodTo;
    return inputs;
}

bool operator==(const PartnerWorkspaceInputs& a, const PartnerWorkspaceInputs& b) {
    return std::tie(a.colors, a.actorId, a.staffView, a.busy, a.requisitesOffered, a.agreementsOffered, a.settings,
                    a.settingsChangePending, a.capabilities, a.periodSettlements, a.allTimeSettlements, a.readiness,
                    a.bikes, a.rentals, a.error, a.morePartners, a.moreBikes, a.moreRentals, a.periodFrom,
                    a.periodTo) == std::tie(b.colors, b.actorId, b.staffView, b.busy, b.requisitesOffered,
                                            b.agreementsOffered, b.settings, b.settingsChangePending, b.capabilities,
                                            b.periodSettlements, b.allTimeSettlements, b.readiness, b.bikes, b.rentals,
                                            b.error, b.morePartners, b.moreBikes, b.moreRentals, b.periodFrom,
                                            b.periodTo) &&
           sameProfiles(a.partners, b.partners) && sameSelected(a.selected, b.selected);
}

}  // namespace nurv
