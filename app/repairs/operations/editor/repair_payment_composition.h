#pragma once
// The composition of a repair's paid amount as the editor loads it: each
// load draws a generation, and only the newest load for the repair still
// selected is applied, so overlapping loads never mix.

#include "cache/records/repair_record.h"
#include "rentals/operations/bodies/validate_rental_admin_correction.h"
#include "rentals/operations/store/business_operation_store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The composition part of the editor's state.
struct RepairPaymentCompositionState {
    std::optional<std::vector<PaymentMethodAmount>> confirmed;
    std::optional<std::vector<PaymentMethodAmount>> editable;
    bool loading = false;
    bool changed = false;
    std::optional<std::string> message;  // why the composition is not confirmed
    std::int64_t generation = 0;
};

// What one load read: the composition (none when not confirmed), or the
// failure text. Empty repairId: the repair has no server id.
struct RepairPaymentCompositionRead {
    std::string repairId;
    std::optional<std::vector<PaymentMethodAmount>> composition;
    std::optional<std::string> failure;
};

// Starts a load: loading on, the next generation (returned).
std::int64_t beginRepairPaymentCompositionLoad(RepairPaymentCompositionState& state);
// The newest cached repairs row of the repair's server id gives the
// revision, the paid amount and the method (else the record's); the ledger
// then tells the composition. Never fails: a failure is its describeServerRejection text.
RepairPaymentCompositionRead readRepairPaymentComposition(BusinessOperationStore& store, const RepairRecord& repair);
// Applies the read unless it is stale: the shell is gone, a newer load was
// started, or the editor's selected repair (its server id) is another one.
// True when it was applied.
bool applyRepairPaymentComposition(RepairPaymentCompositionState& state, std::int64_t generation,
                                   const std::optional<std::string>& selectedRepairServerId, bool mounted,
                                   const RepairPaymentCompositionRead& read);

}  // namespace nurv
