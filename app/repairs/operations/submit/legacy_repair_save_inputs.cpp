/*
 * Copies the editor's state and the settled amounts into the input record of the legacy writer.
 * Whether the model has a selected repair decides how the dates are filled.
 */
#include "repairs/operations/submit/legacy_repair_save_inputs.h"

namespace nurv {

LegacyRepairInputs legacyRepairSaveInputs(const RepairEditorModel& model, const std::optional<EmployeeRecord>& employee,
                                          const std::optional<RentalPoint>& point, LegacyRepairSaveAmounts amounts,
                                          const std::string& problemText, const std::string& deviceId, Instant now) {
    const RepairEditorState& s = model.state;
    const bool newRepair = !model.selectedRepair.has_value();
    LegacyRepairInputs inputs;
    inputs.bikeText = s.bikeText;
    inputs.client = s.selectedClient;
    inputs.problemText = problemText;
    inputs.deviceId = deviceId;
    // The amounts come from the caller, not from the form's texts, so the writer gets the figures
    // the save has already reconciled.
    inputs.labour = amounts.labour;
    inputs.partsAmount = amounts.partsAmount;
    inputs.total = amounts.total;
    inputs.employee = employee;
    if (newRepair) {
        // The moment the form proposed as it opened is the press's.
        inputs.acceptedAt = s.acceptedAt && !s.acceptedAtProposed ? *s.acceptedAt : now;
    } else {
        if (s.acceptedAtTouched) inputs.acceptedAt = s.acceptedAt;
        // The closing date goes over as the form holds it, picked or not, while an untouched
        // intake date is left out. A new repair gets no closing date.
        inputs.closedAt = s.closedAt;
    }
    inputs.partQuantities = s.partQuantities;
    inputs.parts = selectedEditorParts(model);
    inputs.services = selectedEditorServices(model);
    inputs.paymentStatus = s.paymentStatus;
    inputs.paymentMethod = s.paymentMethodLabel;
    inputs.point = point;
    inputs.repair = model.selectedRepair;
    return inputs;
}

}  // namespace nurv
