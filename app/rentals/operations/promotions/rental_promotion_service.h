#pragma once
// Promotion reservations of a new rental: the server reserves one use of a
// promo code for the rental and answers with the discounted prices. Marks in
// app_meta, written before each request, make the reservation repeatable
// without spending a second use and make its release survive a crash.

#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "core/text/money.h"
#include "rentals/operations/promotions/rental_promotions_client.h"

#include <QCoroTask>

#include <string>
#include <vector>

namespace nurv {

struct PromoReservationItem {
    std::string item_id;
    std::string bike_id;
    Money price;
};

inline constexpr const char* kPromoReservationMarkPrefix = "rental_promotions.reservation.";
inline constexpr const char* kPromoConfirmedMarkPrefix = "rental_promotions.confirmed.";
inline constexpr const char* kPromoCancelMarkPrefix = "rental_promotions.cancel.";

class RentalPromotionsService {
public:
    RentalPromotionsService(MainDatabase& database, RentalPromotionsClient& client);

    // The confirmed reservation as the server answered it.
    QCoro::Task<Json> reserveRentalPromotion(std::string clientServerId, std::string promoCode,
                                             std::string reservationId, std::vector<PromoReservationItem> items,
                                             Instant attemptTime, std::string pointServerId, std::string rentalId);
    // Raises unless the server confirmed the release.
    QCoro::Task<void> releasePromoReservation(std::string reservationId, std::string rentalId);
    // Raises when another unfinished reservation of the code for the client
    // belongs to a rental that is not on this device.
    QCoro::Task<void> requireNoUnfinishedPromoReservation(std::string clientServerId, std::string promoCode,
                                                          std::string rentalId);
    QCoro::Task<std::vector<Json>> listPendingPromoReservations();

private:
    MainDatabase& database_;
    RentalPromotionsClient& client_;
};

// "Промокод подтверждён": the confirmation the cashier sees before creating
// the rental; the dialog answers true for "Оформить прокат".
struct PromoConfirmationContent {
    std::string title;
    std::string text;
    std::string cancelLabel;
    std::string confirmLabel;
};
PromoConfirmationContent promoConfirmationDialog(const Json& reservation);

}  // namespace nurv
