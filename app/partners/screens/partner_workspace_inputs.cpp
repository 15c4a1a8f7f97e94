/*
 * Copies the page's state by value into a snapshot that can still be compared after the live state
 * has moved on. Anything the content starts to show must be copied here too, or a change in it
 * would go unnoticed and the old content would stay.
 */
#include "partners/screens/partner_workspace_inputs.h"

#include "ui/theme/app_colors.h"

namespace nurv {

PartnerWorkspaceInputs partnerWorkspaceInputsOf(const PartnerWorkspaceState& state) {
    PartnerWorkspaceInputs inputs;
    inputs.colors = &currentAppColors();
    inputs.actorId = state.actorId;
    inputs.staffView = state.staffView;
    inputs.busy = state.busy;
    // Two std::function objects cannot be compared with each other, so only whether one is set
    // goes into the snapshot.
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

}  // namespace nurv
