/*
 * Reduces the loosely typed status, tariff and payment values of a booking to a small set of fixed
 * words, and sorts a record into the classes a list shows. Status and tariff texts are trimmed and
 * lower-cased before they are compared, so " Late " and "late" act alike. The planned length
 * builds on the normalized tariff kind, while the remaining functions read the record or their
 * arguments directly. Nothing here changes a booking.
 */
#include "bookings/rules/booking_words.h"

#include "cache/lists/booking_projection.h"
#include "core/base/text.h"
#include "rentals/operations/rules/rental_durations.h"

#include <algorithm>
#include <cstdlib>
#include <regex>

namespace nurv {

namespace {

// The size check has to come first: with a text shorter than the tail the subtraction would wrap
// around, and compare would throw for a position past the end.
bool endsWith(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string normalizeBookingStatus(std::string_view status) {
    const std::string word = toLowerText(trimText(status));
    if (word == "cancelled" || word == "canceled") return "cancelled";
    if (word.empty() || word == "new") return "reserved";
    return word;
}

bool isSameBooking(const BookingRecord& a, const BookingRecord& b) {
    if (a.id == b.id) return true;
    // An empty local id matches nothing, otherwise two different bookings without one would count
    // as the same.
    const std::string left = trimText(a.local_booking_id.value_or(""));
    return !left.empty() && left == trimText(b.local_booking_id.value_or(""));
}

bool isLocalOnlyBooking(const BookingRecord& booking) {
    return booking.id < 1 && !trimText(booking.local_booking_id.value_or("")).empty();
}

// The word "late" decides by itself, whatever the start time. Otherwise the booking must be open
// and have a start that can be read, and a start equal to now is not late yet.
bool isLateBooking(const BookingRecord& booking, const Instant& now) {
    if (toLowerText(trimText(booking.status)) == "late") return true;
    if (!isOpenBookingStatus(booking) || !booking.start_time) return false;
    const std::optional<Instant> start = parseDateTextLocal(booking.start_time);
    return start && *start < now;
}

bool isCancelledLikeBooking(const BookingRecord& booking) {
    const std::string word = toLowerText(trimText(booking.status));
    return word == "cancelled" || word == "canceled" || word == "no_show";
}

bool isIssuedBooking(const BookingRecord& booking) { return toLowerText(trimText(booking.status)) == "activated"; }

bool hasPendingLocalChange(const BookingRecord& booking) { return !booking.local_state.empty(); }

std::string bookingTitle(const BookingRecord& booking) {
    if (!booking.inventory_name.empty()) return booking.inventory_name;
    // A negative id is shown without its sign, so -5 reads "Бронь #5".
    return "Бронь #" + std::to_string(std::llabs(booking.id));
}

std::string bookingClientName(const BookingRecord& booking) {
    return isBlank(booking.client_name) ? booking.customer_name : booking.client_name;
}

std::string bookingContactPhone(const BookingRecord& booking) {
    return isBlank(booking.client_phone) ? booking.customer_phone : booking.client_phone;
}

std::string bookingStatusWord(std::string_view status) {
    const std::string word = toLowerText(trimText(status));
    if (word == "reserved") return "бронь";
    if (word == "late") return "опоздание";
    if (word == "payment_pending") return "ожидает";
    if (word == "activated") return "выдано";
    if (word == "cancelled" || word == "canceled") return "отмена";
    if (word == "no_show") return "не явился";
    if (word.empty()) return "-";
    return word;
}

std::string normalizeBookingTariffKind(std::string_view kind) {
    const std::string word = toLowerText(trimText(kind));
    if (word == "mixed") return word;
    // One to 29 characters may follow "ct_". A bare "ct_" or a longer code does not match and ends
    // up as "hourly".
    static const std::regex custom("^ct_[a-z0-9_]{1,29}$");
    if (std::regex_match(word, custom)) return word;
    if (word == "daily" || word == "day" || word == "сутки") return "daily";
    if (word == "night" || word == "ночь" || word == "ночной") return "night";
    return "hourly";
}

std::string normalizeTariffAlias(std::string_view kind) {
    const std::string word = toLowerText(trimText(kind));
    if (word == "hourly" || word == "hour" || word == "почасовой") return "hourly";
    if (word == "daily" || word == "day" || word == "сутки") return "daily";
    if (word == "night" || word == "ночь" || word == "ночной") return "night";
    // Endings are tried after the whole words and need their underscore: "ct_city_night" gives
    // "night", while "ct_city" comes back as it is.
    if (endsWith(word, "_hourly")) return "hourly";
    if (endsWith(word, "_daily")) return "daily";
    if (endsWith(word, "_night")) return "night";
    if (endsWith(word, "_day")) return "day";
    return word;
}

// Mixed and custom kinds are counted by hours, like hourly ones. Two hours with the half hour give
// 150, negative hours count as 0, and daily with 0 days gives 1440.
std::int64_t bookingDurationMinutes(std::string_view tariffKind, std::int64_t hours, bool halfHour, std::int64_t days) {
    const std::string kind = normalizeBookingTariffKind(tariffKind);
    if (kind == "daily") return std::max<std::int64_t>(days, 1) * 24 * 60;
    const std::int64_t minutes = std::max<std::int64_t>(hours, 0) * 60 + (halfHour ? 30 : 0);
    if (minutes > 0) return minutes;
    return kind == "night" ? 870 : 30;
}

std::string bookingPaymentStatusFor(Money total, Money prepayment) {
    // A total of 0 is never "paid": with a prepayment of 100 it is "partial", without one
    // "unpaid". For a total of 1000, 1000 gives "paid" and 300 "partial".
    if (total.isPositive() && prepayment >= total) return "paid";
    if (prepayment.isPositive()) return "partial";
    return "unpaid";
}

}  // namespace nurv
