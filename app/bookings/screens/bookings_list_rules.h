#pragma once
// The bookings list's pure rules: which loaded bookings the filters keep,
// the tiles over all loaded bookings, the summary beside the title, the
// options of the status and payment pickers and the texts of a row.

#include "cache/records/booking_record.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/text/money.h"
#include "ui/kit/row_context_action.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nurv {

struct BookingsFilter {
    std::string search;
    std::string status;    // empty: any
    std::string payment;   // a method code or a payment status; empty: any
    std::string dateFrom;  // DD.MM.YYYY as typed
    std::string dateTo;
};

// The passing bookings in the loaded order. The four tests: search over nine
// values, status ("late" by the late rule, "cancelled" also keeps
// "canceled"), payment by method code or payment status, and the dates
// (first readable of start, created, updated, end).
std::vector<BookingRecord> filterBookings(const std::vector<BookingRecord>& bookings, const BookingsFilter& filter,
                                          const Clock& clock);

struct BookingsMetrics {
    std::int64_t total = 0;
    std::int64_t today = 0;
    std::int64_t open = 0;
    std::int64_t late = 0;
    std::int64_t issued = 0;
    std::int64_t cancelled = 0;
    Money amount;
};
// Over every loaded booking, never the filtered ones; a booking of several
// bikes counts once, with its total once.
BookingsMetrics bookingsMetrics(const std::vector<BookingRecord>& bookings, const Clock& clock);

// "активно N · всего M" when every loaded booking is shown, else
// "активно P · L из M"; bookings, not their bikes, are counted.
std::string bookingsSummaryText(const std::vector<BookingRecord>& loaded, const std::vector<BookingRecord>& shown);

// The first record of each booking, in the loaded order (pointers into
// the records, not copies of them).
std::vector<const BookingRecord*> eachBookingOnce(const std::vector<BookingRecord>& records);
// How many loaded rows (one per bike) each booking has, counted once per
// list rather than once per shown row.
using BookingRowCounts = std::unordered_map<std::string, std::int64_t>;
BookingRowCounts bookingRowCounts(const std::vector<BookingRecord>& loaded);
// The row's share of its booking's total: the bike's own priced amount,
// else the total split evenly over the booking's loaded rows.
Money bookingRowAmount(const BookingRecord& row, const BookingRowCounts& counts);

// "Все", the booking statuses with "Отменена с возвратом" after
// "Отменена".
std::vector<ChoiceOption> bookingStatusOptions();
// "Любая", the payment methods, then the payment statuses.
std::vector<ChoiceOption> bookingPaymentOptions();

// The chip: "очередь" with a pending local change, else the status word
// (the status profile may rename it).
std::string bookingStatusChipText(const BookingRecord& booking);
// "Клиент / время" below the name: phone, start, "до " end and the row's
// amount when above 0, joined with " · ".
std::string bookingTimeDetails(const BookingRecord& booking, Money amount);

// The loaded booking the shell's selection names (the same booking), else
// the shell's own; without one the loaded booking of the local id.
std::optional<BookingRecord> resolvedBookingSelection(const std::vector<BookingRecord>& loaded,
                                                      const std::optional<BookingRecord>& shellSelection,
                                                      std::optional<std::int64_t> localId);
// The shown entry that is the same booking as the selection.
std::optional<BookingRecord> visibleBookingSelection(const std::vector<BookingRecord>& shown,
                                                     const std::optional<BookingRecord>& selection);

// "Выбрана бронь: " + inventory name, or "Выбрана бронь #" + |id|.
std::string bookingSelectedNotice(const BookingRecord& booking);

}  // namespace nurv
