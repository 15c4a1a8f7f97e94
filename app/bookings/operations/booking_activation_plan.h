#pragma once
// The plan of a booking's issue on the next backend: the rental id and item
// ids derived from the operation id, the prepayment share of the chosen
// items and their prices in whole kopecks. A promo code check remembers the
// plan in app_meta so that a retried issue reproduces the same rental and
// the server recognises its reservation.

#include "cache/records/booking_record.h"
#include "core/base/instant.h"
#include "core/database/main_database.h"
#include "core/text/money.h"
#include "rentals/operations/promotions/rental_promotion_service.h"
#include "rentals/operations/store/business_operation_store.h"

#include <string>
#include <vector>

namespace nurv {

struct BookingActivationPlan {
    std::string rentalId;
    Money selectedPrepayment;
    std::vector<PromoReservationItem> items;
};

// Refuses "Бронь не найдена в локальном хранилище." without the booking's
// live row and "Выбранный инвентарь не совпал с бронью." unless every
// selected bike is exactly one of the booking's items.
BookingActivationPlan planBookingActivation(BusinessOperationStore& store, const std::string& operationId,
                                            const BookingRecord& booking, const std::vector<std::string>& bikeIds,
                                            Money total);

struct RememberedPromoPlan {
    std::string operationId;
    std::string rentalId;
    Instant occurredAt;
    std::string code;
    int duration = 0;  // minutes
    std::vector<PromoReservationItem> items;
};

// "rental_promotions.booking." and the booking's entity id.
std::string rememberedPromoPlanKey(const BookingRecord& booking);
// {operation_id, rental_id, occurred_at, code, duration, items} in this order.
std::string rememberedPromoPlanText(const RememberedPromoPlan& plan);
// None for an empty or unreadable value.
std::optional<RememberedPromoPlan> readRememberedPromoPlan(MainDatabase& database, const BookingRecord& booking);
void storeRememberedPromoPlan(MainDatabase& database, const BookingRecord& booking, const RememberedPromoPlan& plan);
void clearRememberedPromoPlan(MainDatabase& database, const BookingRecord& booking);
// app_meta "rental_promotions.cancel." + rental id holds "confirmed".
bool isPromoReservationCancelled(MainDatabase& database, const std::string& rentalId);

}  // namespace nurv
