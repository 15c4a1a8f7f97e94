#pragma once
// The rental contracts of the command pipeline: rental.create.v3,
// rental.close.v3 and rental.cash_payout_adjudicate.v3. Each parser checks
// every key and value of a normalised payload and raises ContractFormatError
// with its contract's one fixed message.

#include "commands/fields/contract_field_rules.h"
#include "core/base/json.h"
#include "core/enums/enums_rentals.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kRentalCreatePayloadInvalid = "Invalid rental.create.v3 payload";
inline constexpr const char* kRentalClosePayloadInvalid = "Invalid rental.close.v3 payload";
inline constexpr const char* kCashPayoutAdjudicationPayloadInvalid = "cash_payout_adjudication_payload_invalid";
inline constexpr const char* kCashAdjudicationEnvelopeInvalid =
    "cash adjudication envelope identity or time is invalid";

// The canonical JSON text of a checked payload.
struct RentalCreatePayload {
    std::string canonicalJson;
};
struct RentalClosePayload {
    std::string canonicalJson;
};
struct CashPayoutAdjudicationPayload {
    Json object;
};

// A close payload's scope.
using RentalCloseScope = NurvV3RentalCloseScope;

RentalCreatePayload parseRentalCreatePayload(const Json& payload);
RentalClosePayload parseRentalClosePayload(const Json& payload);
CashPayoutAdjudicationPayload parseCashPayoutAdjudicationPayload(const Json& payload);

Json rentalCreatePayloadMap(const RentalCreatePayload& payload);
Json rentalClosePayloadMap(const RentalClosePayload& payload);

// The distinct non-null client_create_operation_id, consent_operation_id and
// card_activation_operation_id of the client evidence, in this order.
std::vector<std::string> rentalCreateEvidenceOperationIds(const RentalCreatePayload& payload);
RentalCloseScope rentalCloseScope(const RentalClosePayload& payload);
std::string rentalCloseRentalId(const RentalClosePayload& payload);

std::string cashPayoutAdjudicationRentalId(const CashPayoutAdjudicationPayload& payload);
std::int64_t cashPayoutAdjudicationExpectedAmountKopecks(const CashPayoutAdjudicationPayload& payload);
std::string cashPayoutAdjudicationExpectedAccountingState(const CashPayoutAdjudicationPayload& payload);

// The contracts' envelope rules, run after their payload checks.
void checkRentalCreateEnvelope(const ContractEnvelopeFacts& envelope, const RentalCreatePayload& payload);
void checkRentalCloseEnvelope(const ContractEnvelopeFacts& envelope);
void checkCashPayoutAdjudicationEnvelope(const ContractEnvelopeFacts& envelope,
                                         const CashPayoutAdjudicationPayload& payload);

}  // namespace nurv
