#pragma once
// Cancelling a contract intent that holds a promotion reservation: the
// contract is cancelled first, then the reservation is released, and only
// then is the intent finished; a failed release leaves it waiting for the
// release.

#include "rentals/operations/contracts/rental_contract_client.h"
#include "rentals/operations/promotions/rental_promotion_service.h"

#include <QCoroTask>

namespace nurv {

QCoro::Task<void> cancelContractIntentAndReleasePromotion(RentalContractClient* contracts,
                                                          RentalPromotionsService* promotions,
                                                          RentalContractIntent intent);

}  // namespace nurv
