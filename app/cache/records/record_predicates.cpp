/*
 * Answers yes/no questions about records and picks the time that places a record in a report
 * period. Status texts are reduced with normalizedKey and then compared with literal words or
 * shared word sets, so the literals must be lower-case. Report times end in localTimeOf, some
 * after firstPresent has chosen the field. Larger tests are built from smaller ones: overdue
 * relies on finished, and reported relies on cancelled and, for rentals, deleted.
 */
#include "cache/records/record_predicates.h"

#include "cache/records/cash_row_tests.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "core/words/cash_payload_words.h"
#include "core/words/payment_type.h"
#include "core/words/record_status_words.h"
#include "core/words/status_word_sets.h"
#include "core/words/word_key.h"

#include <initializer_list>

namespace nurv {

namespace {

// Compares exactly, so the caller passes an already normalised word and the list holds lower-case
// forms.
bool isWordOf(std::string_view word, std::initializer_list<std::string_view> words) {
    for (std::string_view candidate : words) {
        if (word == candidate) return true;
    }
    return false;
}

bool containsPart(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Absent and unreadable texts both end as nullopt, so callers need one check. The result is in
// local time, so its calendar day is the local one, whatever offset the text was written with.
std::optional<Instant> localTimeOf(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::optional<Instant> moment = Instant::parseIso8601(*text);
    if (!moment) return std::nullopt;
    return moment->toLocal();
}

// The first present text of the list (an empty text is present).
const std::optional<std::string>& firstPresent(std::initializer_list<const std::optional<std::string>*> texts) {
    // The result is a reference, so the absent value needs static storage; an ordinary local would
    // dangle. Otherwise the reference is to the caller's own optional, which must outlive its use.
    static const std::optional<std::string> absent;
    for (const std::optional<std::string>* text : texts) {
        if (text->has_value()) return *text;
    }
    return absent;
}

}  // namespace

bool isRepairPaid(const RepairRecord& repair) {
    // Unlike in isRentalPaid, an empty payment status does not count as paid here.
    return isWordOf(normalizedKey(repair.payment_status), {"paid", "оплачен", "оплачено", "оплачена"});
}

bool isCancelledStatus(std::string_view status) {
    const std::string word = normalizedKey(status);
    // The stem covers the Russian endings: "Отменена" becomes "отменена", which contains it.
    return word == "cancelled" || word == "canceled" || containsPart(word, "отмен");
}

bool isRentalFinished(const RentalRecord& rental) {
    // A filled closed_at decides alone, even when the status still says "active".
    if (rental.closed_at && !isBlank(*rental.closed_at)) return true;
    return isStatusWordIn(finishedRentalStatuses, normalizedKey(rental.status));
}

bool isRentalOverdue(const RentalRecord& rental, const Instant& now) {
    if (isRentalFinished(rental)) return false;
    const std::optional<Instant> end = localTimeOf(rental.end_time);
    // A missing or unreadable end never makes a rental overdue, and an end equal to `now` is not
    // overdue yet.
    return end && *end < now;
}

bool isRentalPaid(const RentalRecord& rental) {
    // The Russian words also as rows stored them after their UTF-8 bytes were
    // read as Windows-1251 once.
    static const std::vector<std::string> words = {"",
                                                   "paid",
                                                   "closed",
                                                   "completed",
                                                   "оплачен",
                                                   "оплачено",
                                                   toLowerText(misdecodeUtf8AsCp1251("оплачен", 1)),
                                                   toLowerText(misdecodeUtf8AsCp1251("оплачено", 1))};
    // The mis-decoded words in the list are lower-cased after decoding because this status is
    // lower-cased too: the byte D0 read as Windows-1251 is a capital Р, which would otherwise
    // never match.
    const std::string status = normalizedKey(rental.payment_status);
    for (const std::string& word : words) {
        if (status == word) return true;
    }
    return false;
}

bool isDailyTariffRental(const RentalRecord& rental) { return isDailyTariffWord(normalizedKey(rental.tariff_type)); }

bool isNightTariffRental(const RentalRecord& rental) { return isNightTariffWord(normalizedKey(rental.tariff_type)); }

bool isDeletedStatusText(std::string_view text) { return isDeletionWord(normalizedKey(text)); }

bool isRentalMarkedDeleted(const RentalRecord& rental) {
    return isDeletedStatusText(rental.status) || isDeletedStatusText(rental.local_state);
}

bool isInventoryStatusInRepair(std::string_view status) {
    const std::string word = normalizedKey(status);
    return isWordOf(word, {"repair", "maintenance", "service", "broken"}) || containsPart(word, "ремонт");
}

bool isStatusActive(const EmployeeShiftRecord& shift) { return normalizedKey(shift.status) == "active"; }

bool isLowStockPart(const PartStockRecord& part) { return part.quantity <= 1; }

bool isClientOfPoint(const ClientRecord& client, const std::optional<RentalPoint>& point) {
    if (!point) return true;
    // A registration id that is not blank decides alone: when it matches neither id of the point,
    // the name is not tried.
    const std::string registration = trimText(client.registration_point_id.value_or(""));
    if (registration.empty()) {
        const std::string name = normalizedKey(client.registration_point_name.value_or(""));
        // Two blank names must not match, or a client without any registration would belong to a
        // nameless point.
        return !name.empty() && name == normalizedKey(point->name);
    }
    // An absent external_id becomes an empty text, which cannot equal the non-empty registration.
    // The integer id is compared as text, so for id 7 "7" matches and "07" does not.
    return registration == trimText(point->external_id.value_or("")) || registration == std::to_string(point->id);
}

bool isCashPaymentType(const CashOperationRecord& operation) {
    return classifyPaymentType(operation.payment_type) == "cash";
}

bool isRepairMoneyOperation(const CashOperationRecord& operation) {
    return isStatusWordIn(repairMoneyEntityTypes, normalizedKey(operation.entity_type.value_or("")));
}

bool isRepairMoneyIncome(const CashIncomeRecord& income) {
    return isStatusWordIn(repairMoneyEntityTypes, normalizedKey(income.entity_type.value_or("")));
}

bool isRentalIncome(const CashIncomeRecord& income) {
    return isRentalOwnMoneyRow(income.entity_type, income.entity_id);
}

bool isBookingPrepaymentIncome(const CashIncomeRecord& income) {
    return isBookingPrepaymentEntityType(income.entity_type.value_or(""));
}

bool isLiveRentalItemRow(const AnalyticsSourceRow& row) {
    if (isDeletedSourceRow(row.payload)) return false;
    // The key is read only once the payload is known to be an object that holds it; otherwise a
    // default Json goes on to the word test.
    const Json status = row.payload.is_object() && row.payload.contains("status") ? row.payload["status"] : Json();
    return !isStatusWordIn(voidedRowStatuses, normalizedKey(jsonTextForm(status)));
}

bool isLiveIncomeRow(const AnalyticsSourceRow& row) {
    return !isDeletedSourceRow(row.payload) && cashDirectionOfPayload(row.payload) == "income";
}

Money sumRentalPrice(const std::vector<RentalRecord>& rentals) {
    Money sum;
    for (const RentalRecord& rental : rentals) sum += rental.price;
    return sum;
}

std::optional<Instant> cashRowReportTime(const CashIncomeRecord& income) {
    return localTimeOf(std::optional<std::string>(income.date));
}

std::optional<Instant> cashRowReportTime(const CashOperationRecord& operation) {
    return localTimeOf(std::optional<std::string>(operation.date));
}

bool isReportedRental(const RentalRecord& rental) {
    // Deletion is looked for in both status and local_state, cancellation in status alone.
    return !isRentalMarkedDeleted(rental) && !isCancelledStatus(rental.status);
}

bool isReportedRepair(const RepairRecord& repair) { return !isCancelledStatus(repair.status); }

std::optional<Instant> repairReportTime(const RepairRecord& repair) {
    // Only an absent field passes the turn on: a closed_at that is present but unreadable gives no
    // time, even if updated_at would read.
    return localTimeOf(firstPresent({&repair.closed_at, &repair.updated_at, &repair.created_at}));
}

std::optional<Instant> rentalReportTime(const RentalRecord& rental) {
    const std::string tariff = normalizedKey(rental.tariff_type);
    // A night rental started on the 3rd at 22:00 and closed on the 4th counts on the 3rd; an
    // hourly one with the same times counts on the 4th. Both branches yield references to existing
    // optionals, so no text is copied.
    const std::optional<std::string>& candidate =
        isWordOf(tariff, {"night", "daily", "day"})
            ? rental.start_time
            : firstPresent({&rental.closed_at, &rental.start_time, &rental.created_at, &rental.end_time});
    if (std::optional<Instant> time = localTimeOf(candidate)) return time;
    return localTimeOf(rental.created_at);
}

std::optional<Instant> shiftReportTime(const EmployeeShiftRecord& shift) {
    // firstPresent takes pointers to optionals, so the date gets a local one that lives until
    // localTimeOf has read it. As completed_at comes first, a shift from 20:00 to 01:00 counts on
    // the day it ended.
    const std::optional<std::string> date = shift.date;
    return localTimeOf(firstPresent({&shift.completed_at, &shift.started_at, &date}));
}

std::optional<Instant> clientReportTime(const ClientRecord& client) { return localTimeOf(client.created_at); }

}  // namespace nurv
