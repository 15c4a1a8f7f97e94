/*
 * Derives the card's wording and flags from the raw text fields of rental and booking records.
 * Statuses go through normalizedKey before they are compared, and blank fields are left out or
 * replaced by a fallback. The booking predicates steer the card row's icon and colour, while the
 * text functions fill its cells and lines. Nothing is stored, and the current time comes in as an
 * argument.
 */
#include "rentals/screens/card/rental_card_rules.h"

#include "cache/lists/booking_projection.h"
#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/rules/rental_durations.h"
#include "rentals/screens/payment_status_label.h"
#include "ui/status_labels.h"

#include <cstdlib>
#include <vector>

namespace nurv {

bool isRentalPaymentOpen(const RentalRecord& rental) { return isUnpaidPaymentStatus(rental.payment_status); }

// Not the plain opposite of isRentalPaymentOpen: a status that is neither unpaid nor listed here
// makes both false. A blank status counts as paid unless the first check already took it as open.
bool isRentalCardPaid(const RentalRecord& rental) {
    if (isRentalPaymentOpen(rental)) return false;
    const std::string status = normalizedKey(rental.payment_status);
    return status.empty() || status == "paid" || status == "closed" || status == "оплачен" || status == "оплачено";
}

// A stored "late" wins whatever the clock says. Otherwise the booking must be open and its start
// strictly in the past: a 10:00 start is not late at 10:00 but is at 10:01. A start that cannot be
// parsed is never late.
bool isBookingLate(const BookingRecord& booking, const Instant& now) {
    if (normalizedKey(booking.status) == "late") return true;
    if (!isOpenBookingStatus(booking)) return false;
    const std::optional<Instant> start = parseDateTextLocal(booking.start_time);
    return start && *start < now;
}

// A no-show counts as cancelled here, although bookingStatusText gives it a word of its own.
bool isBookingCancelled(const BookingRecord& booking) {
    const std::string status = normalizedKey(booking.status);
    return status == "cancelled" || status == "canceled" || status == "no_show";
}

bool isBookingActivated(const BookingRecord& booking) { return normalizedKey(booking.status) == "activated"; }

std::string bookingStatusText(const BookingRecord& booking) {
    // Local state outranks the status, so a queued booking reads as queued even if it is cancelled
    // or activated.
    if (!trimText(booking.local_state).empty()) return statusLabel("common", "queued", "очередь");
    const std::string status = normalizedKey(booking.status);
    // An unlisted status keeps its own normalized text as the word.
    std::string word = status;
    if (status == "reserved")
        word = "бронь";
    else if (status == "late")
        word = "опоздание";
    else if (status == "payment_pending")
        word = "ожидает";
    else if (status == "activated")
        word = "выдано";
    else if (status == "cancelled" || status == "canceled")
        word = "отмена";
    else if (status == "no_show")
        word = "не явился";
    else if (status.empty())
        word = "статус не указан";
    return statusLabelInDomain("booking", booking.status, word);
}

// Empty when nothing is known; the card then shows a dash. Zero and negative amounts are left out,
// so a booking with only a prepayment starts with that part.
std::string bookingPaymentSummary(const BookingRecord& booking) {
    std::vector<std::string> parts;
    if (booking.total_price.isPositive()) parts.push_back("сумма " + formatRublesExact(booking.total_price));
    if (booking.prepayment_amount.isPositive())
        parts.push_back("предоплата " + formatRublesExact(booking.prepayment_amount));
    if (!trimText(booking.payment_type).empty()) parts.push_back(paymentMethodShownLabel(booking.payment_type));
    if (!trimText(booking.payment_status).empty()) parts.push_back(paymentStatusLabel(booking.payment_status));
    return joinTexts(parts, " · ");
}

std::string bookingNumberText(const BookingRecord& booking) {
    return "Бронь #" + std::to_string(std::llabs(booking.id));
}

std::string bookingCardTimeLine(const BookingRecord& booking) {
    std::vector<std::string> parts;
    // Skips absent and blank times, so no lead word stands without a value.
    const auto add = [&parts](const char* lead, const std::optional<std::string>& time) {
        if (time && !trimText(*time).empty()) parts.push_back(lead + formatShortLocalDateTime(*time));
    };
    add("старт ", booking.start_time);
    add("до ", booking.end_time);
    add("бесплатная отмена до ", booking.free_cancel_until);
    return parts.empty() ? "-" : joinTexts(parts, " · ");
}

// Zero parts are dropped: type "hourly" with 2 hours, no half hours and no days gives "hourly · 2
// ч". The type is shown as stored, not translated.
std::string bookingCardTariffLine(const BookingRecord& booking) {
    std::vector<std::string> parts;
    if (!trimText(booking.tariff_type).empty()) parts.push_back(booking.tariff_type);
    if (booking.hours > 0) parts.push_back(std::to_string(booking.hours) + " ч");
    if (booking.half_hours > 0) parts.push_back(russianCount(booking.half_hours, "полчаса", "получаса", "получасов"));
    if (booking.days > 0) parts.push_back(std::to_string(booking.days) + " дн.");
    return joinTexts(parts, " · ");
}

// Uses the same blank test on local_state as bookingStatusText, so this line and the row's status
// agree on whether the booking is queued.
std::string bookingCardSyncLine(const BookingRecord& booking) {
    const std::string state = trimText(booking.local_state);
    return state.empty() ? "синхронизировано" : "очередь: " + state;
}

}  // namespace nurv
