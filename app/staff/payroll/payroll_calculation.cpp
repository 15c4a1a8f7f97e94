/*
 * Turns the server's JSON answer into a PayrollCalculation and proves it before use. Parsing
 * refuses a bad structure but keeps a missing or unreadable amount as nothing;
 * checkPayrollCalculation then refuses such amounts together with a foreign identity or a
 * malformed hash, and checkPayrollBreakdown recomputes the sums. That order matters, because the
 * breakdown check reads an absent total as 0 and would not report it as missing. The cache
 * functions write the same JSON form with its load time and send it back through the parser and
 * the first check. Failures are raised as FormatError, except on the cache read, which answers
 * none.
 */
#include "staff/payroll/payroll_calculation.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/typed_decimal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <regex>
#include <utility>

namespace nurv {

namespace {

// The server rounds each part of a breakdown: its sum may stand two kopecks
// off the total.
constexpr std::int64_t kBreakdownKopecks = 2;
// Handed to readTypedDecimal for amounts that come as text; JSON numbers do not pass through it.
constexpr int kPayrollFractionDigits = 12;

const char* const kStructureMessage = "Серверный расчёт зарплаты имеет некорректную структуру.";
const char* const kAmountMessage = "Серверный расчёт зарплаты содержит некорректную сумму.";
const char* const kCarryMessage = "Серверный расчёт зарплаты содержит некорректный перенос.";

// A missing key gives an empty text, and a value that is not a string is taken in its text form,
// so an employee id sent as the number 7 can still be compared as text.
std::string trimmedTextOf(const Json& object, const char* key) {
    if (!object.contains(key)) return std::string();
    return trimText(jsonTextForm(object.at(key)));
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The bound itself passes: 100.00 against 100.02 is within tolerance, 100.03 is not. The
// comparison is made in whole kopecks, so no floating-point error enters it.
bool exceedsTolerance(Money a, Money b) { return std::llabs((a - b).kopecks()) > kBreakdownKopecks; }

// The number a JSON number states, or its text's; not-a-number when missing
// or unreadable.
double readPayrollNumber(const Json& value) {
    // A JSON number skips the character filter below, which applies to text forms.
    if (value.is_number()) return value.get<double>();
    // Callers pass a null Json for a missing field, so missing and null both end here.
    if (value.is_null()) return std::numeric_limits<double>::quiet_NaN();
    std::string text = trimText(jsonTextForm(value));
    for (char& c : text) {
        // A decimal comma is accepted: "1500,50" becomes "1500.50" before the filter runs.
        if (c == ',') c = '.';
    }
    // Grouped thousands ("1 500.50") are not a server's number.
    for (const char c : text) {
        // Inner blanks, a plus sign and exponents stop here: "1e3" is unreadable, not 1000.
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-')) return std::numeric_limits<double>::quiet_NaN();
    }
    const std::optional<double> read = readTypedDecimal(text, kPayrollFractionDigits);
    return read ? *read : std::numeric_limits<double>::quiet_NaN();
}

// An absent amount is written as null and not as 0, so the stored form does not turn a missing
// figure into a real one.
Json payrollAmountJson(const std::optional<Money>& amount) { return amount ? moneyJsonReal(*amount) : Json(); }

// A missing key is read as null and so raises the amount error in readBreakdownAmount. The section
// must already be an object, which requireBreakdownSection ensures.
Money fieldAmount(const Json& section, const char* key) {
    return readBreakdownAmount(section.contains(key) ? section.at(key) : Json());
}

}  // namespace

bool payrollCalculationNeedsReview(const PayrollCalculation& calculation) {
    return !calculation.payable || !calculation.blockers.empty();
}

// The length test comes first because the index and iterator steps after it rely on seven
// characters. This checks the shape, not the month's range: "2026-13" passes here, while
// payrollMonthLabel does not accept it as a month.
bool isPayrollPeriodText(const std::string& text) {
    return text.size() == 7 && text[4] == '-' && std::all_of(text.begin(), text.begin() + 4, isAsciiDigit) &&
           isAsciiDigit(text[5]) && isAsciiDigit(text[6]);
}

// Capital hex digits fail; parsePayrollCalculation lowers the hash beforehand, so a server hash in
// capitals still passes.
bool isPayrollHashText(const std::string& text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f'); });
}

// A negative amount is returned as it is. Refusing it is left to the callers, since carry amounts
// may be negative.
std::optional<Money> readPayrollAmount(const Json& value) { return exactMoneyOf(readPayrollNumber(value)); }

Money payrollAmount(const std::optional<Money>& amount) { return amount.value_or(Money()); }

// The defaults of null make a missing key fail the same type tests as a key of the wrong type.
// Unreadable amounts do not raise here; they stay absent for checkPayrollCalculation to refuse.
PayrollCalculation parsePayrollCalculation(const Json& object, Instant loadedAt, bool fromCache) {
    if (!object.is_object()) throw FormatError(kStructureMessage);
    const Json payable = object.value("payable", Json());
    const Json breakdown = object.value("breakdown", Json());
    const Json blockers = object.value("blockers", Json());
    // An empty blockers array is fine, but a missing one is refused, so "no blockers" has to be
    // stated by the server. Likewise payable must be a real boolean, not 1 or "true".
    if (!payable.is_boolean() || !breakdown.is_object() || !blockers.is_array()) throw FormatError(kStructureMessage);
    for (const Json& blocker : blockers) {
        if (!blocker.is_object()) throw FormatError(kStructureMessage);
    }
    PayrollCalculation calculation;
    calculation.employee_id = trimmedTextOf(object, "employee_id");
    calculation.payroll_period = trimmedTextOf(object, "payroll_period");
    calculation.calculation_version = trimmedTextOf(object, "calculation_version");
    calculation.calculation_hash = toLowerText(trimmedTextOf(object, "calculation_hash"));
    calculation.payable = payable.get<bool>();
    calculation.accrued_amount = readPayrollAmount(object.value("accrued_amount", Json()));
    calculation.advances_amount = readPayrollAmount(object.value("advances_amount", Json()));
    // Penalties are the one amount that may be left out: missing or null means 0. A penalties text
    // that cannot be read still stays absent and is refused later.
    const Json penalties = object.value("penalties_amount", Json());
    calculation.penalties_amount = penalties.is_null() ? Money() : readPayrollAmount(penalties);
    calculation.payouts_amount = readPayrollAmount(object.value("payouts_amount", Json()));
    calculation.remaining_amount = readPayrollAmount(object.value("remaining_amount", Json()));
    calculation.breakdown = breakdown;
    calculation.blockers.assign(blockers.begin(), blockers.end());
    calculation.loadedAt = loadedAt.toUtc();
    calculation.fromCache = fromCache;
    return calculation;
}

void checkPayrollCalculation(const PayrollCalculation& calculation, const std::string& employeeId,
                             const std::string& monthKey) {
    // The comparison is exact and the arguments are not trimmed here, while the parsed fields are.
    // A caller holding padded text must trim it first, as the cache read does.
    if (calculation.employee_id != employeeId || calculation.payroll_period != monthKey)
        throw FormatError("Сервер вернул расчёт другого сотрудника или месяца.");
    if (!isPayrollHashText(calculation.calculation_hash) || calculation.calculation_version.empty())
        throw FormatError("Серверный расчёт зарплаты не содержит контрольный хеш.");
    for (const std::optional<Money>& amount :
         {calculation.accrued_amount, calculation.advances_amount, calculation.penalties_amount,
          calculation.payouts_amount, calculation.remaining_amount}) {
        // Zero is allowed; an absent amount and a negative one raise the same error.
        if (!amount || amount->isNegative()) throw FormatError(kAmountMessage);
    }
}

// The reference points into calculation.breakdown, so the calculation must outlive it and its
// breakdown must stay unchanged meanwhile.
const Json& requireBreakdownSection(const PayrollCalculation& calculation, const std::string& section) {
    const auto found = calculation.breakdown.find(section);
    if (found == calculation.breakdown.end() || !found->is_object())
        throw FormatError("В серверном расчёте зарплаты отсутствует раздел " + section + ".");
    return *found;
}

Money readBreakdownAmount(const Json& value) {
    const std::optional<Money> amount = readPayrollAmount(value);
    if (!amount || amount->isNegative()) throw FormatError(kAmountMessage);
    return *amount;
}

double readBreakdownCount(const Json& value) {
    const double count = readPayrollNumber(value);
    // The finite test goes first: it catches the not-a-number of a missing value and an infinity,
    // which equals its own floor. 21 passes, 21.5 does not.
    if (!std::isfinite(count) || count < 0 || std::floor(count) != count)
        throw FormatError("Серверный расчёт зарплаты содержит некорректное количество.");
    return count;
}

// Unlike readBreakdownAmount this lets negative values through, as a carry can run in either
// direction.
Money readCarryAmount(const Json& value) {
    const std::optional<Money> amount = readPayrollAmount(value);
    if (!amount) throw FormatError(kCarryMessage);
    return *amount;
}

// Works on a calculation that checkPayrollCalculation has passed. It first requires the five
// sections, then reads their fields, and compares sums last, so a missing part is reported as such
// and not as a sum that does not add up.
void checkPayrollBreakdown(const PayrollCalculation& calculation) {
    const Json& shifts = requireBreakdownSection(calculation, "shifts");
    const Json& repairs = requireBreakdownSection(calculation, "repairs");
    const Json& directSales = requireBreakdownSection(calculation, "direct_part_sales");
    const Json& partsBonus = requireBreakdownSection(calculation, "parts_bonus");
    const Json& bicycleSales = requireBreakdownSection(calculation, "bicycle_sales");
    // The result is dropped: the call is made for the error it raises on a bad count.
    readBreakdownCount(shifts.value("days", Json()));
    const Money shiftsAmount = fieldAmount(shifts, "amount");
    const Money serviceBonus = fieldAmount(repairs, "service_bonus");
    const Money partsBonusAmount = fieldAmount(partsBonus, "amount");
    const Money bicycleBonus = fieldAmount(bicycleSales, "bonus_amount");
    // These six amounts are read for validity alone and take no part in the sum below. Adding a
    // basis to the sum would count the ground of a bonus as pay.
    fieldAmount(repairs, "service_basis");
    fieldAmount(repairs, "parts_basis");
    fieldAmount(directSales, "amount");
    fieldAmount(partsBonus, "basis");
    fieldAmount(bicycleSales, "old_amount");
    fieldAmount(bicycleSales, "new_amount");
    // Four components make up the accrued amount: 20000.00 + 3000.00 + 500.01 + 0.00 gives
    // 23500.01, which passes against 23500.00 because they differ by one kopeck.
    if (exceedsTolerance(shiftsAmount + serviceBonus + partsBonusAmount + bicycleBonus,
                         payrollAmount(calculation.accrued_amount)))
        throw FormatError("Компоненты серверного расчёта зарплаты не сходятся с итогом.");

    Money appliedCarry;
    // The carry section is optional; missing or null leaves the applied carry at 0. Once it is
    // there, its five amounts are required.
    const auto carry = calculation.breakdown.find("payroll_carry");
    if (carry != calculation.breakdown.end() && !carry->is_null()) {
        if (!carry->is_object()) throw FormatError(kCarryMessage);
        std::array<Money, 5> values{};
        const std::array<const char*, 5> keys{"opening_amount", "allocated_amount", "pending_amount", "applied_amount",
                                              "closing_amount"};
        for (std::size_t i = 0; i < keys.size(); ++i) values[i] = readCarryAmount(carry->value(keys[i], Json()));
        // The names are bound by position and must keep the order of the keys array.
        const auto [opening, allocated, pending, applied, closing] = values;
        // With opening 300, allocated 200 and pending 50, applied must be 250 and closing 50, each
        // within the tolerance.
        if (exceedsTolerance(applied, allocated + pending) || exceedsTolerance(closing, opening - applied))
            throw FormatError("Перенос серверного расчёта зарплаты не сходится.");
        appliedCarry = applied;
    }
    Money due = payrollAmount(calculation.accrued_amount) - payrollAmount(calculation.advances_amount) -
                payrollAmount(calculation.penalties_amount) - payrollAmount(calculation.payouts_amount) - appliedCarry;
    // What is due does not go below zero: 10000 accrued less 8000 of advances and 3000 of payouts
    // gives -1000, so the server's remaining amount must be 0.
    if (!due.isPositive()) due = Money();
    if (exceedsTolerance(due, payrollAmount(calculation.remaining_amount)))
        throw FormatError("Удержания серверного расчёта зарплаты не сходятся с остатком.");
}

// The keys are those parsePayrollCalculation reads, so the two must change together. loadedAt and
// fromCache are left out: the first is stored beside this object in the cache entry, the second is
// set by the reader.
Json payrollCalculationToJson(const PayrollCalculation& calculation) {
    Json json = Json::object();
    json["employee_id"] = calculation.employee_id;
    json["payroll_period"] = calculation.payroll_period;
    json["calculation_version"] = calculation.calculation_version;
    json["calculation_hash"] = calculation.calculation_hash;
    json["payable"] = calculation.payable;
    json["accrued_amount"] = payrollAmountJson(calculation.accrued_amount);
    json["advances_amount"] = payrollAmountJson(calculation.advances_amount);
    json["penalties_amount"] = payrollAmountJson(calculation.penalties_amount);
    json["payouts_amount"] = payrollAmountJson(calculation.payouts_amount);
    json["remaining_amount"] = payrollAmountJson(calculation.remaining_amount);
    json["breakdown"] = calculation.breakdown;
    json["blockers"] = Json(calculation.blockers);
    return json;
}

// Both parts are trimmed, so padded and plain ids reach the same entry. Entries stored under
// another prefix are not found after a change to it.
std::string payrollCalculationCacheKey(const std::string& employeeId, const std::string& monthKey) {
    return "next_payroll_calculation_v1:" + trimText(employeeId) + ":" + trimText(monthKey);
}

std::string payrollCalculationCacheValue(const PayrollCalculation& calculation) {
    Json entry = Json::object();
    entry["loaded_at"] = calculation.loadedAt.toUtc().toIso8601();
    entry["calculation"] = payrollCalculationToJson(calculation);
    return entry.dump();
}

std::optional<PayrollCalculation> payrollCalculationFromCacheValue(const std::optional<std::string>& value,
                                                                   const std::string& employeeId,
                                                                   const std::string& monthKey) {
    if (!value || trimText(*value).empty()) return std::nullopt;
    // A parse error, or another exception derived from std::exception, ends as none, so the caller
    // handles a broken entry like a missing one.
    try {
        const Json entry = Json::parse(*value);
        if (!entry.is_object() || !entry.value("calculation", Json()).is_object()) return std::nullopt;
        const Json loaded = entry.value("loaded_at", Json());
        const std::optional<Instant> loadedAt =
            loaded.is_string() ? Instant::parseIso8601(loaded.get<std::string>()) : std::nullopt;
        // An entry without a readable load time is dropped, since the calculation's age could not
        // be told.
        if (!loadedAt) return std::nullopt;
        PayrollCalculation calculation = parsePayrollCalculation(entry.at("calculation"), *loadedAt, true);
        // Identity, hash and amounts are checked again on a cached entry; the sums of the
        // breakdown are not, so a caller who needs them runs checkPayrollBreakdown itself.
        checkPayrollCalculation(calculation, trimText(employeeId), trimText(monthKey));
        return calculation;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string payrollMonthKey(const Instant& date) {
    const CalendarFields fields = date.fields();
    char text[32];
    // Zero padding keeps the form that isPayrollPeriodText expects: March 2026 gives "2026-03".
    std::snprintf(text, sizeof text, "%04d-%02d", fields.year, fields.month);
    return text;
}

std::string payrollMonthLabel(const std::string& monthKey) {
    static const std::regex pattern("^([0-9]{4})-(0[1-9]|1[0-2])$");
    static const std::array<const char*, 12> names{"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                                   "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
    std::smatch match;
    if (!std::regex_match(monthKey, match, pattern)) return monthKey;
    // The pattern admits 01 to 12, so the index stays within 0 to 11: "2026-10" takes names[9].
    // "2026-13" has already returned unchanged.
    return std::string(names[static_cast<std::size_t>(std::stoi(match[2].str()) - 1)]) + " " + match[1].str();
}

}  // namespace nurv
