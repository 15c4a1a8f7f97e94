/*
 * Reserves and releases promo codes for rentals through the promotions client, using three app
 * meta marks per rental id. The reservation mark holds the request body, the confirmed mark holds
 * the accepted answer, and the cancel mark holds the reservation id until the release is
 * confirmed. Reserving reads the cancel mark first and finishes an interrupted release before
 * anything else. The pending list from the server is compared with local storage to find
 * reservations whose rental never reached this device.
 */
#include "rentals/operations/promotions/rental_promotion_service.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_text.h"
#include "core/text/money_format.h"
#include "rentals/operations/inputs/uuid_path_segment.h"
#include "rentals/operations/promotions/is_rental_stored_locally.h"

#include <optional>
#include <utility>

namespace nurv {

namespace {

std::string upperTrimmed(const std::string& code) { return toUpperText(trimText(code)); }

// The time differs on each attempt, so it must not count as a change of terms. The body is taken
// by value, which leaves the caller's copy with its time.
Json withoutAttemptTime(Json body) {
    if (body.is_object()) body.erase("occurred_at");
    return body;
}

// These statuses mean that the terms were turned down. After another failure, such as 500, the
// reservation may still have been made, so its mark has to stay.
bool refusedTerms(int status) { return status == 400 || status == 409 || status == 422; }

}  // namespace

RentalPromotionsService::RentalPromotionsService(MainDatabase& database, RentalPromotionsClient& client)
    : database_(database), client_(client) {}

QCoro::Task<Json> RentalPromotionsService::reserveRentalPromotion(std::string clientServerId, std::string promoCode,
                                                                  std::string reservationId,
                                                                  std::vector<PromoReservationItem> items,
                                                                  Instant attemptTime, std::string pointServerId,
                                                                  std::string rentalId) {
    const std::optional<std::string> cancel = readAppMetaValue(database_, kPromoCancelMarkPrefix + rentalId);
    // A cancelled rental id cannot be reserved again: both cases end in an exception. Any text
    // other than "confirmed" is the id of a reservation whose release did not finish, and it is
    // released first; if that fails, its own error is raised instead.
    if (cancel) {
        if (*cancel != "confirmed") co_await releasePromoReservation(*cancel, rentalId);
        throw StateError("Оформление отменено; резерв освобождён. Можно оформить новый прокат.");
    }
    Json body = Json::object();
    body["id"] = reservationId;
    body["rental_id"] = rentalId;
    body["client_id"] = clientServerId;
    body["point_id"] = pointServerId;
    body["code"] = upperTrimmed(promoCode);
    Json lines = Json::array();
    for (const PromoReservationItem& item : items) {
        lines.push_back(Json::object(
            {{"item_id", item.item_id}, {"bike_id", item.bike_id}, {"price", formatMoneyTwoDecimals(item.price)}}));
    }
    body["items"] = lines;
    body["occurred_at"] = attemptTime.toUtc().toIso8601();

    const std::string reservationKey = kPromoReservationMarkPrefix + rentalId;
    const std::optional<std::string> stored = readAppMetaValue(database_, reservationKey);
    // An empty mark is what refused terms leave behind, and it counts as no earlier attempt.
    if (stored && !stored->empty()) {
        const Json earlier = Json::parse(*stored);
        if (!earlier.is_object()) throw FormatError("Invalid promotion reservation mark");
        // The whole body is compared as text, including the reservation id and the order of the
        // items. A retry must therefore pass the same reservation id; a new one for the same
        // rental is refused as changed terms.
        if (withoutAttemptTime(earlier).dump() != withoutAttemptTime(body).dump()) {
            throw StateError(
                "Условия проката изменились после резервирования промокода. Освободи прежний резерв в Центре "
                "управления и открой новый прокат.");
        }
        // The retry sends the earlier body, including its first attempt time, so the server
        // receives the same request again.
        body = earlier;
    }
    // Must be written before the request: if the app stops or the answer is lost, the next attempt
    // finds the body it has to repeat.
    writeAppMetaValue(database_, reservationKey, body.dump());
    Json answer;
    try {
        answer = co_await client_.requestRentalPromotionsJson("POST", "/reservations", body);
    } catch (const ApiHttpError& error) {
        // Refused terms are forgotten so that corrected ones can be sent,
        // unless a reservation of the rental was confirmed before.
        if (refusedTerms(error.status()) && !readAppMetaValue(database_, kPromoConfirmedMarkPrefix + rentalId)) {
            writeAppMetaValue(database_, reservationKey, "");
        }
        throw;
    }
    // An answer for another reservation or schema is not recorded as confirmed. The reservation
    // mark stays, so the same request can be repeated.
    if (!answer.is_object() || answer.value("schema_version", Json()) != "rental_promo.v1" ||
        jsonTextForm(answer.value("reservation_id", Json())) != reservationId) {
        throw StateError("Ответ проверки промокода не соответствует запросу.");
    }
    // From now on a refused retry no longer clears the reservation mark.
    writeAppMetaValue(database_, kPromoConfirmedMarkPrefix + rentalId, answer.dump());
    co_return answer;
}

QCoro::Task<void> RentalPromotionsService::releasePromoReservation(std::string reservationId, std::string rentalId) {
    const std::string segment = uuidPathSegment(reservationId, "promotion reservation");
    // Checked before the cancel mark is written, because that mark alone would block the rental
    // from being reserved again.
    if (isRentalStoredLocally(*database_.open(), rentalId)) {
        throw StateError(
            "Прокат уже сохранён локально, стоит в очереди или ожидает подписания договора. Сначала заверши его "
            "оформление и синхронизацию; отменять резерв нельзя.");
    }
    // Written before the request, so that after a crash or a lost answer the next
    // reserveRentalPromotion for this rental repeats the release.
    writeAppMetaValue(database_, kPromoCancelMarkPrefix + rentalId, reservationId);
    const Json answer =
        co_await client_.requestRentalPromotionsJson("POST", "/reservations/" + segment + "/release", std::nullopt);
    // Both the id and the state must match. Otherwise the mark keeps the reservation id and the
    // release remains due.
    if (jsonTextForm(answer.value("id", Json())) == reservationId && answer.value("state", Json()) == "released") {
        writeAppMetaValue(database_, kPromoCancelMarkPrefix + rentalId, "confirmed");
        co_return;
    }
    throw StateError("Сервер не подтвердил отмену резерва промокода.");
}

QCoro::Task<std::vector<Json>> RentalPromotionsService::listPendingPromoReservations() {
    const Json answer = co_await client_.requestRentalPromotionsJson("GET", "/reservations/pending", std::nullopt);
    // A list of the wrong shape fails: read as empty it would say that no
    // reservation is left unfinished.
    const Json* list = findMember(answer, "reservations");
    if (list == nullptr || !list->is_array())
        throw StateError("Сервер вернул повреждённый список резервов промокодов.");
    std::vector<Json> reservations;
    for (const Json& entry : *list) {
        // One malformed entry fails the whole list, since skipping it could hide an unfinished
        // reservation.
        if (!entry.is_object()) throw StateError("Сервер вернул повреждённый список резервов промокодов.");
        reservations.push_back(entry);
    }
    co_return reservations;
}

QCoro::Task<void> RentalPromotionsService::requireNoUnfinishedPromoReservation(std::string clientServerId,
                                                                               std::string promoCode,
                                                                               std::string rentalId) {
    const std::vector<Json> pending = co_await listPendingPromoReservations();
    const std::string code = upperTrimmed(promoCode);
    for (const Json& reservation : pending) {
        const std::string reservedRental = jsonTextForm(reservation.value("rental_id", Json()));
        // The rental's own reservation is passed over, because reserveRentalPromotion can repeat
        // it. Other clients and codes do not matter; letter case is ignored, so "spring" matches
        // "SPRING".
        if (reservedRental == rentalId || jsonTextForm(reservation.value("client_id", Json())) != clientServerId ||
            toUpperText(jsonTextForm(reservation.value("code", Json()))) != code) {
            continue;
        }
        // A rental found on this device is still being completed and will use its reservation, so
        // only one that is absent here blocks the code.
        if (!isRentalStoredLocally(*database_.open(), reservedRental)) {
            throw StateError(
                "Остался незавершённый резерв этого промокода. Сначала отмени его в форме оформления проката; "
                "повторная проверка не должна расходовать ещё одно использование.");
        }
    }
}

// Shows the amounts as the server sent them and calculates nothing, so the net amount is not
// checked against gross minus discount.
PromoConfirmationContent promoConfirmationDialog(const Json& reservation) {
    const auto value = [&](const char* key) { return jsonTextForm(reservation.value(key, Json())); };
    const auto money = [&](const char* key) { return serverMoneyText(reservation.value(key, Json())); };
    PromoConfirmationContent content;
    content.title = "Промокод подтверждён";
    content.text = "Код: " + value("code") + "\nСтоимость: " + money("gross_amount") +
                   "\nСкидка: " + money("discount_amount") + "\nК оплате за прокат: " + money("net_amount") +
                   "\nЗалог оплачивается отдельно.";
    content.cancelLabel = "Не оформлять";
    content.confirmLabel = "Оформить прокат";
    return content;
}

}  // namespace nurv
