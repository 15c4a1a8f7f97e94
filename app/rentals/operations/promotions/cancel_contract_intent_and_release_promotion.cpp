/*
 * Cancels a contract intent and, if the contracts client reports that a promotion release is still
 * due, releases the reservation and finishes the intent. Each step waits for the one before, and
 * an exception stops the sequence.
 */
#include "rentals/operations/promotions/cancel_contract_intent_and_release_promotion.h"

#include "core/base/errors.h"
#include "core/json/lenient_values.h"

namespace nurv {

QCoro::Task<void> cancelContractIntentAndReleasePromotion(RentalContractClient* contracts,
                                                          RentalPromotionsService* promotions,
                                                          RentalContractIntent intent) {
    const RentalContractIntent cancelled = co_await contracts->cancelRentalContractIntent(intent);
    // Any other state means there is no reservation to release here.
    if (cancelled.state != "cancelled_release_pending") co_return;
    const Json promotion = cancelled.projection.is_object() ? cancelled.projection.value("promotion", Json()) : Json();
    // Without a promotion object there is no reservation id to send, so the intent is not
    // finished.
    if (!promotion.is_object()) throw FormatError("Некорректный резерв промокода в заявке.");
    co_await promotions->releasePromoReservation(jsonTextForm(promotion.value("reservation_id", Json())),
                                                 cancelled.rental_id);
    contracts->finishContractIntentRelease(cancelled);
}

}  // namespace nurv
