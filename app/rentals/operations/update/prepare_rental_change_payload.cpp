#include "rentals/operations/update/prepare_rental_change_payload.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "rentals/operations/bodies/rental_operation_idempotency.h"
#include "rentals/operations/pricing/apply_category_pricing_to_operation.h"
#include "rentals/operations/store/promotion_lineage.h"
#include "rentals/operations/store/require_non_negative_money.h"

namespace nurv {

bool prepareRentalChangePayload(BusinessOperationStore& store, SqliteDatabase& tx, const std::string& operationId,
                                Json& payload, const RentalContractIntent* signedIntent) {
    if (signedIntent == nullptr) return requireUnusedRentalOperationId(tx, operationId, payload);
    CategoryPricingOptions pricing;
    pricing.previousPayload = signedIntent->payload;
    applyCategoryPricingToOperation(tx, payload, pricing);
    attachPromotionToOperation(tx, payload);
    Json signedTerms = signedIntent->payload;
    if (signedTerms.is_object()) {
        for (const char* key : {"paid_amount", "payment_status", "payment_method"}) signedTerms.erase(key);
    }
    if (encodeJsonWithSortedKeys(payload) != encodeJsonWithSortedKeys(signedTerms)) {
        throw StateError("Условия подписанной заявки изменились.");
    }
    Json signedPayload = signedIntent->payload;
    attachSignedContractToPayload(store, tx, *signedIntent, signedPayload);
    return requireUnusedRentalOperationId(tx, operationId, signedPayload);
}

RentalContractIntent recordRentalChangeIntent(BusinessOperationStore& store, SqliteDatabase& tx,
                                              const LoginRecord* login, const std::string& kind,
                                              const Json& stagedPayload, const Json& storedRental,
                                              const std::string& rentalId, const Instant& now) {
    const std::string actorId = trimText(store.currentActorId());
    const bool partner = login != nullptr && lowerTrimmedText(Json(login->role)) == "partner";
    if (actorId.empty() || partner) throw StateError("Для договора нужен действующий сотрудник.");
    const Json projection = Json::object({{"client_id", storedRental.value("client_id", Json())}});
    return upsertRentalContractIntent(tx, actorId, newBusinessOperationUuid(), kind, stagedPayload, projection,
                                      rentalId, now);
}

void markSignedIntentQueued(SqliteDatabase& tx, const RentalContractIntent& intent, const std::string& at) {
    tx.execute("UPDATE next_rental_contract_intents SET state = ?, updated_at = ? WHERE intent_id = ? AND actor_id = ?",
               {"queued", at, intent.intent_id, intent.actor_id});
}

}  // namespace nurv
