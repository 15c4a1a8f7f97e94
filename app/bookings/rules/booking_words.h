#pragma once
// The words and small rules every booking screen and writer shares: the
// status written for a requested one, sameness of two records, the classes
// of the list (late, cancelled, issued), the texts of a row, the tariff kind
// of a new booking with its planned length and the payment status of a
// prepayment.

#include "cache/records/booking_record.h"
#include "core/base/instant.h"
#include "core/text/money.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace nurv {

// Trimmed and lower-cased; "cancelled" and "canceled" give "cancelled"; an
// empty text and "new" give "reserved"; any other word stays.
std::string normalizeBookingStatus(std::string_view status);

// Equal ids, or the first one's trimmed local booking id is not empty and
// equals the second one's.
bool isSameBooking(const BookingRecord& a, const BookingRecord& b);
// Legacy: the id is below 1 and the trimmed local booking id is not empty.
bool isLocalOnlyBooking(const BookingRecord& booking);

// Status "late", or open and started before `now`.
bool isLateBooking(const BookingRecord& booking, const Instant& now);
// "cancelled", "canceled" or "no_show".
bool isCancelledLikeBooking(const BookingRecord& booking);
// "activated".
bool isIssuedBooking(const BookingRecord& booking);
bool hasPendingLocalChange(const BookingRecord& booking);

// The inventory name, else "Бронь #" and the absolute id.
std::string bookingTitle(const BookingRecord& booking);
// client_name when not blank, else customer_name.
std::string bookingClientName(const BookingRecord& booking);
// client_phone when not blank, else customer_phone.
std::string bookingContactPhone(const BookingRecord& booking);
// The status chip's default word: "бронь", "опоздание", "ожидает",
// "выдано", "отмена", "не явился", "-" for none, else the status itself.
std::string bookingStatusWord(std::string_view status);

// "mixed" and custom codes (ct_…) stay; day words give "daily", night words
// "night", anything else "hourly".
std::string normalizeBookingTariffKind(std::string_view kind);
// Tariff word aliases: hour/day/night words and the _hourly, _daily, _night
// and _day endings; anything else lower-cased.
std::string normalizeTariffAlias(std::string_view kind);
// The planned length of a new booking in minutes: whole days for daily
// (at least one), else hours and the half hour; 870 for an empty night,
// 30 for any other empty length.
std::int64_t bookingDurationMinutes(std::string_view tariffKind, std::int64_t hours, bool halfHour, std::int64_t days);

// "paid" when the total is above 0 and covered, "partial" for a prepayment
// above 0, else "unpaid".
std::string bookingPaymentStatusFor(Money total, Money prepayment);

}  // namespace nurv
