#pragma once
// What the legacy writer of a repair gets from the editor: the form's texts,
// the chosen client and point, the amounts the save settled on, the lines
// with their counts and the dates (a new repair is accepted now unless a
// date was picked; an edit passes its intake date only when it was picked).

#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "repairs/operations/editor/repair_editor_state.h"
#include "repairs/operations/legacy/save_legacy_repair.h"

#include <optional>
#include <string>

namespace nurv {

struct LegacyRepairSaveAmounts {
    Money labour;
    Money partsAmount;
    Money total;
};

LegacyRepairInputs legacyRepairSaveInputs(const RepairEditorModel& model, const std::optional<EmployeeRecord>& employee,
                                          const std::optional<RentalPoint>& point, LegacyRepairSaveAmounts amounts,
                                          const std::string& problemText, const std::string& deviceId, Instant now);

}  // namespace nurv
