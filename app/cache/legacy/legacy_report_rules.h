#pragma once
// Rules of the legacy report figures: which rentals and repairs fall into a
// period, which repairs count as paid, how a repair's price splits into work
// and parts, and which employee row a repair belongs to.
//
// The record rules are templates over the rental and repair record types,
// which need only the fields they read (payment_status, price,
// labor_amount, parts_amount, amount_split_explicit, parts_ids, closed_at,
// updated_at, created_at, employee_id, admin_name; tariff_type, start_time,
// end_time, closed_at, created_at); each forwards to a plain function here.

#include "cache/legacy/report_period.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "core/text/money.h"
#include "core/text/money_format.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// Selling price of a part by its id.
using PartPriceMap = std::map<std::int64_t, Money>;

// Every run of decimal digits that reads as an integer counts once for it:
// "3,3,12" gives 3 twice and 12 once.
std::map<std::int64_t, int> countIdsInText(std::string_view text);

// Sum over the ids of the text of unit price times count, each price
// counted in whole kopecks; parts missing from the map cost nothing.
Money repairPartsCost(std::string_view partsIds, const PartPriceMap& prices);
std::int64_t repairPartsCostKopecks(std::string_view partsIds, const PartPriceMap& prices);

// "paid", "оплачен", "оплачено" or "closed", trimmed and lower-cased.
bool isPaidRepairPaymentStatus(std::string_view paymentStatus);
bool isDailyTariffType(std::string_view tariffType);  // "daily", "day", "сутки"
bool isNightTariffType(std::string_view tariffType);  // "night", "ночь", "ночной"

// The local calendar date of the first candidate that parses as an ISO-8601
// date-time; nothing when none does.
std::optional<Instant> firstReportDate(std::initializer_list<const std::optional<std::string>*> candidates);

// True for a period without bounds; otherwise false without a date or when
// it lies before `from` or after `to`.
bool reportDateInPeriod(const std::optional<Instant>& date, const LegacyReportPeriod& period);

// The days (since 1970-01-01) a candidate's leading date must be before or
// after to lie surely outside the period; absent for an open side.
struct ReportSurelyOutsideDays {
    std::optional<std::int64_t> before;
    std::optional<std::int64_t> after;
};
ReportSurelyOutsideDays reportSurelyOutsideDays(const LegacyReportPeriod& period);
// Whether the trimmed text starts with a real "YYYY-MM-DD" beyond the days.
bool reportTextSurelyOutside(std::string_view text, const ReportSurelyOutsideDays& days);

// While one lives on a thread, reportCandidatesInPeriod reads texts without
// a zone in the local zone as it loaded it (once, on construction) instead
// of reloading the zone for each: for the reads of many rows.
class LoadedReportZone {
public:
    LoadedReportZone();
    ~LoadedReportZone();
    LoadedReportZone(const LoadedReportZone&) = delete;
    LoadedReportZone& operator=(const LoadedReportZone&) = delete;
};

// reportDateInPeriod of firstReportDate of the candidates. Candidates whose
// texts all start with a date far outside the period are refused without
// reading a time zone; for a text without a zone the days are compared in
// the zone its reading has just loaded.
bool reportCandidatesInPeriod(std::initializer_list<const std::optional<std::string>*> candidates,
                              const LegacyReportPeriod& period);

// True when the rental's report date is taken start-first ("night", "daily"
// or "day"; the Russian tariff words do not select it).
bool rentalReportDateStartsFirst(std::string_view tariffType);

// Whether an employees_cache row is the employee of a repair with these
// fields.
bool matchesRepairEmployeeFields(const Json& employeeRow, std::optional<std::int64_t> repairEmployeeId,
                                 std::string_view repairAdminName, bool idColumnPresent, bool nameColumnsPresent);

// The prices summed in whole kopecks.
template <class Repairs>
Money sumRepairPrices(const Repairs& repairs) {
    Money sum;
    for (const auto& repair : repairs) sum += repair.price;
    return sum;
}

template <class Repair>
bool isPaidRepairStatus(const Repair& repair) {
    return isPaidRepairPaymentStatus(repair.payment_status);
}

template <class Repair>
std::optional<Instant> repairReportDate(const Repair& repair) {
    return firstReportDate({&repair.closed_at, &repair.updated_at, &repair.created_at});
}

template <class Repair>
bool repairInPeriod(const Repair& repair, const LegacyReportPeriod& period) {
    if (!period.from && !period.to) return true;
    return reportCandidatesInPeriod({&repair.closed_at, &repair.updated_at, &repair.created_at}, period);
}

template <class Rental>
std::optional<Instant> rentalReportDate(const Rental& rental) {
    if (rentalReportDateStartsFirst(rental.tariff_type)) {
        return firstReportDate({&rental.start_time, &rental.created_at, &rental.end_time, &rental.closed_at});
    }
    return firstReportDate({&rental.closed_at, &rental.end_time, &rental.start_time, &rental.created_at});
}

template <class Rental>
bool rentalInPeriod(const Rental& rental, const LegacyReportPeriod& period) {
    if (!period.from && !period.to) return true;
    if (rentalReportDateStartsFirst(rental.tariff_type)) {
        return reportCandidatesInPeriod({&rental.start_time, &rental.created_at, &rental.end_time, &rental.closed_at},
                                        period);
    }
    return reportCandidatesInPeriod({&rental.closed_at, &rental.end_time, &rental.start_time, &rental.created_at},
                                    period);
}

template <class Rental>
bool isDailyTariff(const Rental& rental) {
    return isDailyTariffType(rental.tariff_type);
}

template <class Rental>
bool isNightTariff(const Rental& rental) {
    return isNightTariffType(rental.tariff_type);
}

template <class Repair>
bool matchesRepairEmployee(const Json& employeeRow, const Repair& repair, bool idColumnPresent,
                           bool nameColumnsPresent) {
    return matchesRepairEmployeeFields(employeeRow, repair.employee_id, repair.admin_name, idColumnPresent,
                                       nameColumnsPresent);
}

}  // namespace nurv
