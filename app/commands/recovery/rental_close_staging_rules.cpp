#include "commands/recovery/rental_close_staging_rules.h"

#include "commands/contracts/rental_contracts.h"
#include "commands/fields/pilot_problem.h"
#include "commands/proofs/close_deposit_return.h"

#include <algorithm>

namespace nurv {

namespace {

constexpr std::int64_t kRecoveryCloseRevisionLimit = 2147483647;

bool stagedCloseIntegerIs(const Json& object, const char* member, const Json& expected) {
    const Json* value = findMember(object, member);
    return value && value->is_number_integer() && expected.is_number_integer() && *value == expected;
}

// No refund, no debt, no payment, no price change, and no deposit movement
// but an exact cash return.
bool finalCloseMovesNoMoney(const Json& payload) {
    const Json* prices = findMember(payload, "price_assertions");
    const Json* total = prices ? findMember(*prices, "previous_total_kopecks") : nullptr;
    if (!total || !total->is_number_integer()) return false;
    if (!stagedCloseIntegerIs(*prices, "previous_paid_kopecks", *total) ||
        !stagedCloseIntegerIs(*prices, "calculated_final_total_kopecks", *total) ||
        !stagedCloseIntegerIs(*prices, "settlement_delta_kopecks", Json(0)))
        return false;
    const Json* collection = findMember(payload, "collection");
    const Json* payments = collection ? findMember(*collection, "payments") : nullptr;
    if (!payments || !payments->is_array() || !payments->empty() || findMember(*collection, "debt")) return false;
    if (findMember(payload, "refund")) return false;
    return !findMember(payload, "deposit_resolution") || isFinalCashDepositReturn(payload);
}

}  // namespace

NurvV3RentalCloseScope rentalCloseScopeOf(const Json& payload) {
    const Json* scope = findMember(payload, "scope");
    return scope && *scope == "final" ? NurvV3RentalCloseScope::finalReturn : NurvV3RentalCloseScope::partial;
}

std::string rentalCloseModeOf(const CommandEnvelope& envelope) {
    const Json& payload = envelope.payload();
    if (rentalCloseScopeOf(payload) != NurvV3RentalCloseScope::finalReturn) return kCloseModePartialPreserve;
    return isFinalCashDepositReturn(payload) ? kCloseModeFinalPreserveCashDepositReturn
                                             : kCloseModeFinalPreserveNoDeposit;
}

NurvV3RentalSettlementBasis rentalSettlementBasisOf(const Json& payload) {
    const Json* basis = findMember(payload, "settlement_basis");
    if (basis && *basis == "preserve") return NurvV3RentalSettlementBasis::preserve;
    if (basis && *basis == "calculated") return NurvV3RentalSettlementBasis::calculated;
    return NurvV3RentalSettlementBasis::earlyRefund;
}

void checkStagedRentalClose(const CommandEnvelope& envelope) {
    const std::optional<std::int64_t>& revision = envelope.expectedRevision();
    if (envelope.contract() != kRentalCloseContract || !revision || *revision < 1 ||
        *revision >= kRecoveryCloseRevisionLimit)
        raisePilotProblem("rental_close_identity_invalid",
                          "Staged partial close requires an exact positive aggregate revision.");
    const Json payload = rentalClosePayloadMap(parseRentalClosePayload(envelope.payload()));
    const Json* evidence = findMember(payload, "source_price_evidence");
    const Json* source = evidence ? findMember(*evidence, "create_operation_id") : nullptr;
    const std::vector<std::string>& dependencies = envelope.dependencies();
    if (!source || !source->is_string() ||
        std::find(dependencies.begin(), dependencies.end(), source->get<std::string>()) == dependencies.end())
        raisePilotProblem("rental_close_source_dependency_missing",
                          "Close command must depend on its immutable rental create operation.");
    if (rentalSettlementBasisOf(payload) != NurvV3RentalSettlementBasis::preserve)
        raisePilotProblem("rental_close_mode_not_staged",
                          "Only explicit preserve close modes are staged in this storage foundation.");
    if (rentalCloseScopeOf(payload) != NurvV3RentalCloseScope::finalReturn) return;
    if (!finalCloseMovesNoMoney(payload))
        raisePilotProblem("rental_close_final_money_not_allowed",
                          "Final preserve only permits an exact cash deposit return.");
}

LocalPendingProjection localPendingProjectionOf(const CommandEnvelope& envelope) {
    LocalPendingProjection projection;
    projection.envelope = commandEnvelopeToJson(envelope);
    projection.entityType = "rentals";
    projection.entityId = envelope.payload().at("rental_id").get<std::string>();
    projection.revision = envelope.expectedRevision().value_or(0) + 1;
    projection.projection = Json::object({{"lane", "nurv_v3_local_pending"},
                                          {"sync_state", "pending"},
                                          {"contract", envelope.contract()},
                                          {"operation_id", envelope.operationId()},
                                          {"payload", envelope.payload()}});
    return projection;
}

}  // namespace nurv
