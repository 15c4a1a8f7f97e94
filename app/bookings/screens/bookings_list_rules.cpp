/*
 * Turns the loaded booking records into what a bookings list shows: filtered rows, counters, row
 * prices, filter choices, labels and the selected booking. The functions keep no state between
 * calls and take the records, and where needed the clock, from the caller. Filtering and pricing
 * work on single records, while the counters and the summary first fold the records of one booking
 * into one through a shared key. The keys of the filter choices are the same words the status and
 * payment tests compare, so the two must change together.
 */
#include "bookings/screens/bookings_list_rules.h"

#include "bookings/rules/booking_words.h"
#include "bookings/rules/date_range.h"
#include "cache/lists/booking_projection.h"
#include "core/base/text.h"
#include "core/search/search_query_matcher.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "core/text/money_share.h"
#include "rentals/operations/rules/payment_methods.h"
#include "ui/status_labels.h"

#include <cmath>
#include <cstdlib>
#include <set>

namespace nurv {

namespace {

LocalDayRange filterDayRange(const BookingsFilter& filter, const LocalDays& days, const Clock& clock) {
    return localDayRange(parseFlexibleDate(filter.dateFrom, clock), parseFlexibleDate(filter.dateTo, clock), days);
}

// The day of the booking's first readable date (start, created, updated,
// end) within the range; any booking when the range has no ends.
bool isBookingWithinDays(const BookingRecord& booking, const LocalDayRange& range, const LocalDays& days,
                         const Clock& clock) {
    return isDateWithinDays({&booking.start_time, &booking.created_at, &booking.updated_at, &booking.end_time}, range,
                            days, clock);
}

// Both sides are trimmed and lower-cased, so " Reserved " matches "reserved"; a blank filter
// passes every booking.
bool passesStatus(const BookingRecord& booking, const std::string& filter, const Clock& clock) {
    const std::string wanted = toLowerText(trimText(filter));
    if (wanted.empty()) return true;
    const std::string status = toLowerText(trimText(booking.status));
    // Lateness is worked out from the booking and the current time, not compared with the stored
    // status word.
    if (wanted == "late") return isLateBooking(booking, clock.now());
    // Both spellings count as cancelled, but "cancelled_refund" does not: it has its own choice
    // and matches by equality below.
    if (wanted == "cancelled") return status == "cancelled" || status == "canceled";
    return status == wanted;
}

// One filter value serves two kinds of choice: "cash" matches through the payment method, "paid"
// through the payment status. A match on either side is enough.
bool passesPayment(const BookingRecord& booking, const std::string& filter) {
    const std::string wanted = toLowerText(trimText(filter));
    if (wanted.empty()) return true;
    return normalizePaymentMethodCode(booking.payment_type) == wanted ||
           toLowerText(trimText(booking.payment_status)) == wanted;
}

// Blank parts are dropped before joining, so a missing value leaves no doubled or trailing
// separator.
std::string joinParts(const std::vector<std::string>& parts) {
    std::vector<std::string> kept;
    for (const std::string& part : parts) {
        if (!isBlank(part)) kept.push_back(part);
    }
    return joinTexts(kept, " · ");
}

// A booking of several bikes is loaded as one record per bike, all under
// the booking's local id.
std::string bookingKey(const BookingRecord& booking) {
    // Without a local id the record's own id stands in. The "#" keeps record 15 ("#15") apart from
    // a booking whose local id is "15".
    const std::string local = trimText(booking.local_booking_id.value_or(""));
    return local.empty() ? "#" + std::to_string(booking.id) : local;
}

// An absent or blank time gives an empty string, which joinParts then leaves out.
std::string shortTime(const std::optional<std::string>& text) {
    return text && !isBlank(*text) ? formatShortLocalDateTime(*text) : std::string();
}

}  // namespace

namespace {

// A booking must pass the search, status, payment and date tests together. The filter's dates come
// in already read as `range`; only its other fields are used here.
bool passesFilterWithin(const BookingRecord& b, const BookingsFilter& filter, const LocalDayRange& range,
                        const LocalDays& days, const Clock& clock) {
    // A blank search passes every booking: its fields are not gathered.
    if (!isBlank(filter.search) &&
        !matchesSearchQuery(filter.search,
                            {bookingClientName(b), bookingContactPhone(b), b.inventory_name, b.inventory_category,
                             b.point_name, b.comment, b.status, b.payment_type, b.payment_status}))
        return false;
    if (!passesStatus(b, filter.status, clock)) return false;
    if (!passesPayment(b, filter.payment)) return false;
    return isBookingWithinDays(b, range, days, clock);
}

}  // namespace

// Returns copies in the loaded order. Records are tested one by one, so a booking of several bikes
// can keep some of its rows and lose others.
std::vector<BookingRecord> filterBookings(const std::vector<BookingRecord>& bookings, const BookingsFilter& filter,
                                          const Clock& clock) {
    // The zone and the filter's dates are read once for the whole list.
    const LocalDays days;
    const LocalDayRange range = filterDayRange(filter, days, clock);
    std::vector<BookingRecord> shown;
    for (const BookingRecord& booking : bookings) {
        if (passesFilterWithin(booking, filter, range, days, clock)) shown.push_back(booking);
    }
    return shown;
}

// The counters overlap: one booking may add to several of them. A booking of several bikes is
// judged by its first record.
BookingsMetrics bookingsMetrics(const std::vector<BookingRecord>& bookings, const Clock& clock) {
    BookingsMetrics m;
    const Instant now = clock.now();
    const LocalDays days;
    // The same instant at both ends makes a range of the current local day.
    const LocalDayRange today = localDayRange(now, now, days);
    for (const BookingRecord* once : eachBookingOnce(bookings)) {
        const BookingRecord& b = *once;
        ++m.total;
        if (isBookingWithinDays(b, today, days, clock)) ++m.today;
        if (isOpenBookingStatus(b)) ++m.open;
        if (isLateBooking(b, now)) ++m.late;
        if (isIssuedBooking(b)) ++m.issued;
        if (isCancelledLikeBooking(b)) ++m.cancelled;
        // total_price covers the whole booking, so it is added once: three records of a 3000
        // booking add 3000, not 9000.
        m.amount += b.total_price;
    }
    return m;
}

// Rows decide whether the list is narrowed, but the text counts bookings. With five rows of three
// bookings loaded and two rows of one booking shown, it ends in "1 из 3".
std::string bookingsSummaryText(const std::vector<BookingRecord>& loaded, const std::vector<BookingRecord>& shown) {
    const auto openOf = [](const std::vector<const BookingRecord*>& list) {
        std::int64_t count = 0;
        for (const BookingRecord* b : list) count += isOpenBookingStatus(*b) ? 1 : 0;
        return count;
    };
    const std::vector<const BookingRecord*> all = eachBookingOnce(loaded);
    if (shown.size() == loaded.size())
        return "активно " + std::to_string(openOf(all)) + " · всего " + std::to_string(all.size());
    const std::vector<const BookingRecord*> kept = eachBookingOnce(shown);
    return "активно " + std::to_string(openOf(kept)) + " · " + std::to_string(kept.size()) + " из " +
           std::to_string(all.size());
}

// Keeps the first record for each key, in list order. The pointers lead into `records`, so that
// vector must outlive the result and stay unchanged while it is used.
std::vector<const BookingRecord*> eachBookingOnce(const std::vector<BookingRecord>& records) {
    std::vector<const BookingRecord*> once;
    std::set<std::string> seen;
    for (const BookingRecord& b : records) {
        if (seen.insert(bookingKey(b)).second) once.push_back(&b);
    }
    return once;
}

// Count over the loaded list, not the filtered one: otherwise hiding one bike's row would raise
// the share shown on the others.
BookingRowCounts bookingRowCounts(const std::vector<BookingRecord>& loaded) {
    BookingRowCounts counts;
    for (const BookingRecord& b : loaded) ++counts[bookingKey(b)];
    return counts;
}

// The row's own gross price wins, even when it is zero; otherwise the booking's total is split
// over its rows. A 3000 booking with three rows gives 1000 for each.
Money bookingRowAmount(const BookingRecord& row, const BookingRowCounts& counts) {
    // A priced bike carries its own price.
    if (row.pricing_snapshot && row.pricing_snapshot->is_object()) {
        // Kopecks within the bound of money; past it the price is unreadable
        // and the row shows its share of the booking instead.
        const Json gross = row.pricing_snapshot->value("gross_amount_kopecks", Json());
        // A missing or non-numeric price becomes NaN, which fails the finite test and falls
        // through to the share. The bound is tested before rounding because llround has no defined
        // result for a value outside its range.
        const double kopecks = gross.is_number() ? gross.get<double>() : std::nan("");
        if (std::isfinite(kopecks) && std::fabs(kopecks) <= static_cast<double>(kMaxMoneyKopecks))
            return Money::fromKopecks(std::llround(kopecks));
    }
    // A booking absent from the counts is treated like a single-row one and shows its full total.
    const auto found = counts.find(bookingKey(row));
    const std::int64_t rows = found == counts.end() ? 0 : found->second;
    return rows > 1 ? averageOf(row.total_price, rows) : row.total_price;
}

// The empty key of the first choice is what passesStatus takes as no filter. The other keys must
// stay lower-case, as the filter is lower-cased before comparing.
std::vector<ChoiceOption> bookingStatusOptions() {
    const auto label = [](const char* key, const char* text) {
        return ChoiceOption{QString::fromUtf8(key), QString::fromStdString(statusLabel("booking", key, text))};
    };
    return {{QString(), QStringLiteral("Все")},
            label("reserved", "Забронирована"),
            label("activated", "Выдана"),
            label("late", "Опаздывает"),
            label("cancelled", "Отменена"),
            {QStringLiteral("cancelled_refund"), QStringLiteral("Отменена с возвратом")},
            label("no_show", "Неявка")};
}

// Methods and statuses share one list because passesPayment tests a key against both.
std::vector<ChoiceOption> bookingPaymentOptions() {
    const auto status = [](const char* key, const char* text) {
        return ChoiceOption{QString::fromUtf8(key), QString::fromStdString(statusLabel("payment", key, text))};
    };
    std::vector<ChoiceOption> options{{QString(), QStringLiteral("Любая")}};
    for (const char* code : {"cash", "card", "online", "transfer"})
        options.push_back({QString::fromUtf8(code), QString::fromStdString(paymentMethodShownLabel(code))});
    // Elements of an initializer list are const, so each is copied into `option` and the copy is
    // moved.
    for (ChoiceOption option :
         {status("paid", "Оплачено"), status("unpaid", "Не оплачено"), status("partial", "Частично"),
          status("payment_pending", "Ожидает"), status("refunded", "Возврат")})
        options.push_back(std::move(option));
    return options;
}

// A local change still pending hides the booking's status behind the queue label.
std::string bookingStatusChipText(const BookingRecord& booking) {
    if (hasPendingLocalChange(booking)) return statusLabel("common", "queued", "очередь");
    const std::string status = toLowerText(trimText(booking.status));
    return statusLabelInDomain("booking", status, bookingStatusWord(status));
}

// The amount comes from the caller, and zero or less is left out. An absent end also drops its "до
// ", so the word never stands alone.
std::string bookingTimeDetails(const BookingRecord& b, Money amount) {
    const std::string end = shortTime(b.end_time);
    return joinParts({bookingContactPhone(b), shortTime(b.start_time), end.empty() ? std::string() : "до " + end,
                      amount.isPositive() ? formatRublesExact(amount) : std::string()});
}

// The shell's selection takes precedence, and `localId` is then ignored. The loaded record is
// preferred so that the result carries the list's current fields; if the list lacks the booking,
// the shell's own record is kept.
std::optional<BookingRecord> resolvedBookingSelection(const std::vector<BookingRecord>& loaded,
                                                      const std::optional<BookingRecord>& shellSelection,
                                                      std::optional<std::int64_t> localId) {
    if (shellSelection) {
        for (const BookingRecord& b : loaded) {
            if (isSameBooking(b, *shellSelection)) return b;
        }
        return shellSelection;
    }
    if (!localId) return std::nullopt;
    for (const BookingRecord& b : loaded) {
        // `localId` is compared with the record's numeric id, not with local_booking_id.
        if (b.id == *localId) return b;
    }
    return std::nullopt;
}

// A selected booking that the filter has hidden gives no selection here, unlike
// resolvedBookingSelection, which keeps the shell's record.
std::optional<BookingRecord> visibleBookingSelection(const std::vector<BookingRecord>& shown,
                                                     const std::optional<BookingRecord>& selection) {
    if (!selection) return std::nullopt;
    for (const BookingRecord& b : shown) {
        if (isSameBooking(b, *selection)) return b;
    }
    return std::nullopt;
}

std::string bookingSelectedNotice(const BookingRecord& booking) {
    if (!booking.inventory_name.empty()) return "Выбрана бронь: " + booking.inventory_name;
    // The sign is dropped for display: id -12 reads "#12".
    return "Выбрана бронь #" + std::to_string(std::llabs(booking.id));
}

}  // namespace nurv
