#pragma once
// What a stored rental.close.v3 is: its close mode (the command kind its
// grant and the transport's capabilities name), its settlement basis, the
// rules a close must keep to have been staged on this device, and the
// rental-level pending projection its shadow row stands for.

#include "commands/envelope/command_envelope.h"
#include "core/base/json.h"
#include "core/enums/enums_rentals.h"

#include <cstdint>
#include <string>

namespace nurv {

inline constexpr const char* kRentalCloseContract = "rental.close.v3";
inline constexpr const char* kCloseModePartialPreserve = "rental.close.v3:partial_preserve";
inline constexpr const char* kCloseModeFinalPreserveNoDeposit = "rental.close.v3:final_preserve_no_deposit";
inline constexpr const char* kCloseModeFinalPreserveCashDepositReturn =
    "rental.close.v3:final_preserve_cash_deposit_return";

// finalReturn when the payload's scope is "final", else partial.
NurvV3RentalCloseScope rentalCloseScopeOf(const Json& payload);

// The mode text of a close: final with an exact cash deposit return, final
// otherwise, or partial.
std::string rentalCloseModeOf(const CommandEnvelope& envelope);

// "preserve", "calculated", anything else early refund.
NurvV3RentalSettlementBasis rentalSettlementBasisOf(const Json& payload);

// The staged close rules, in order; raises "rental_close_identity_invalid",
// "rental_close_source_dependency_missing", "rental_close_mode_not_staged"
// or "rental_close_final_money_not_allowed".
void checkStagedRentalClose(const CommandEnvelope& envelope);

// The rental-level shadow of a close not yet definitively received.
struct LocalPendingProjection {
    Json envelope;  // the envelope object
    std::string entityType;
    std::string entityId;
    std::int64_t revision = 0;
    Json projection;  // lane, sync_state, contract, operation_id, payload
};

// Of an envelope that passed the staged close rules.
LocalPendingProjection localPendingProjectionOf(const CommandEnvelope& envelope);

}  // namespace nurv
