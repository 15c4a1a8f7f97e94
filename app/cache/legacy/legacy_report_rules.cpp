#include "cache/legacy/legacy_report_rules.h"

#include "cache/records/values/loaded_zone_time.h"
#include "cache/records/values/row_value_rules.h"
#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "core/json/value_coercion.h"
#include "core/text/money_format.h"
#include "core/words/record_status_words.h"

#include <algorithm>
#include <ctime>

namespace nurv {

namespace {

bool isOneOf(std::string_view text, std::initializer_list<const char*> words) {
    const std::string key = normalizedKey(text);
    return std::any_of(words.begin(), words.end(), [&](const char* word) { return key == word; });
}

constexpr std::int64_t kMicrosPerDay = 86400LL * 1000000LL;

// Days since 1970-01-01 of the "YYYY-MM-DD" the trimmed text starts with;
// nothing when it starts otherwise or names no real date.
std::optional<std::int64_t> leadingTextDay(std::string_view text) {
    const std::string_view t = trimmedView(text);
    if (t.size() < 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    std::size_t pos = 0;
    int year = 0;
    int month = 0;
    int day = 0;
    if (!readFixedDigits(t, pos, 4, year)) return std::nullopt;
    pos = 5;
    if (!readFixedDigits(t, pos, 2, month)) return std::nullopt;
    pos = 8;
    if (!readFixedDigits(t, pos, 2, day)) return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid()) return std::nullopt;
    return date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
}

std::int64_t utcDay(const Instant& moment) {
    const std::int64_t micros = moment.microsSinceEpoch();
    return micros / kMicrosPerDay - (micros % kMicrosPerDay < 0 ? 1 : 0);
}

// Days since 1970-01-01 of the moment's local date in the zone as loaded.
std::optional<std::int64_t> localDayInLoadedZone(const Instant& moment) {
    const std::optional<CalendarFields> f = localFieldsInLoadedZone(moment);
    if (!f) return std::nullopt;
    return QDate(f->year, f->month, f->day).toJulianDay() - QDate(1970, 1, 1).toJulianDay();
}

thread_local int loadedZoneReads = 0;

bool sameFields(const CalendarFields& a, const CalendarFields& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second && a.microsecond == b.microsecond;
}

// The zone's offset at the moment, as loaded; nothing outside its years.
std::optional<std::int64_t> loadedZoneOffsetMicros(std::int64_t micros) {
    const std::optional<CalendarFields> local = localFieldsInLoadedZone(Instant::fromMicrosSinceEpoch(micros));
    if (!local) return std::nullopt;
    const std::optional<Instant> asUtc = Instant::fromUtcFields(*local);
    if (!asUtc) return std::nullopt;
    return asUtc->microsSinceEpoch() - micros;
}

// The day (since 1970-01-01) of a trimmed text without a zone, when the
// zone as loaded shows a moment of its wall time: then reading it in local
// time succeeds and the moment's local day is the text's date. Nothing when
// that is not shown (a zone in the text, a time the zone skips, years the
// loaded zone does not cover, or more than six fraction digits, whose
// rounding may carry into the second): the caller reads the text in full.
std::optional<std::int64_t> shownWallTimeDay(const std::string& trimmed) {
    if (const std::size_t separator = trimmed.find_first_of(".,"); separator != std::string::npos) {
        std::size_t digits = 0;
        for (std::size_t i = separator + 1; i < trimmed.size() && trimmed[i] >= '0' && trimmed[i] <= '9'; ++i) ++digits;
        if (digits > 6) return std::nullopt;
    }
    // The wall time's fields as a UTC moment: a text that has a zone already
    // does not read with a second one.
    std::optional<Instant> wall = Instant::parseIso8601(trimmed + "Z");
    if (!wall) wall = Instant::parseIso8601(trimmed + "T00Z");  // a date alone
    if (!wall) return std::nullopt;
    const CalendarFields fields = wall->fields();
    const std::int64_t micros = wall->microsSinceEpoch();
    // The moment at the offset of the wall time read as UTC, then at the
    // offset of that moment: one of them shows the wall time unless a
    // change of the zone lies between.
    std::int64_t moment = micros;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<std::int64_t> offset = loadedZoneOffsetMicros(moment);
        if (!offset) return std::nullopt;
        moment = micros - *offset;
        const std::optional<CalendarFields> local = localFieldsInLoadedZone(Instant::fromMicrosSinceEpoch(moment));
        if (local && sameFields(*local, fields)) return utcDay(*wall);
    }
    return std::nullopt;
}

// True when every present candidate starts with a date beyond the surely
// outside days.
bool candidatesSurelyOutside(std::initializer_list<const std::optional<std::string>*> candidates,
                             const LegacyReportPeriod& period) {
    const ReportSurelyOutsideDays outside = reportSurelyOutsideDays(period);
    for (const std::optional<std::string>* candidate : candidates) {
        if (*candidate && !reportTextSurelyOutside(**candidate, outside)) return false;
    }
    return true;
}

}  // namespace

std::map<std::int64_t, int> countIdsInText(std::string_view text) {
    std::map<std::int64_t, int> counts;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] < '0' || text[pos] > '9') {
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        // A run too long for an integer names no part.
        if (const auto id = parseDecimalIntegerText(text.substr(start, pos - start))) ++counts[*id];
    }
    return counts;
}

std::int64_t repairPartsCostKopecks(std::string_view partsIds, const PartPriceMap& prices) {
    std::int64_t cost = 0;
    for (const auto& [id, count] : countIdsInText(partsIds)) {
        const auto price = prices.find(id);
        if (price != prices.end()) cost = addKopecks(cost, multiplyKopecks(price->second.kopecks(), count));
    }
    return cost;
}

Money repairPartsCost(std::string_view partsIds, const PartPriceMap& prices) {
    return Money::fromKopecks(repairPartsCostKopecks(partsIds, prices));
}

bool isPaidRepairPaymentStatus(std::string_view paymentStatus) {
    return isOneOf(paymentStatus, {"paid", "оплачен", "оплачено", "closed"});
}

bool isDailyTariffType(std::string_view tariffType) { return isDailyTariffWord(normalizedKey(tariffType)); }

bool isNightTariffType(std::string_view tariffType) { return isNightTariffWord(normalizedKey(tariffType)); }

bool rentalReportDateStartsFirst(std::string_view tariffType) { return isOneOf(tariffType, {"night", "daily", "day"}); }

std::optional<Instant> firstReportDate(std::initializer_list<const std::optional<std::string>*> candidates) {
    for (const std::optional<std::string>* candidate : candidates) {
        if (!*candidate) continue;
        if (const auto moment = Instant::parseIso8601(trimText(**candidate))) {
            return reportCalendarDate(moment->toLocal());
        }
    }
    return std::nullopt;
}

// A moment's local day is within a day of the date its text starts with (a
// written offset and the local zone together stay under two days apart),
// and a bound's local midnight within a day of its UTC date: three days
// beyond the bounds' UTC dates no candidate can name a day of the period.
ReportSurelyOutsideDays reportSurelyOutsideDays(const LegacyReportPeriod& period) {
    constexpr std::int64_t kMargin = 3;
    ReportSurelyOutsideDays days;
    if (period.from) days.before = utcDay(*period.from) - kMargin;
    if (period.to) days.after = utcDay(*period.to) + kMargin;
    return days;
}

bool reportTextSurelyOutside(std::string_view text, const ReportSurelyOutsideDays& days) {
    const std::optional<std::int64_t> day = leadingTextDay(text);
    if (!day) return false;
    return (days.before && *day < *days.before) || (days.after && *day > *days.after);
}

LoadedReportZone::LoadedReportZone() {
#if !defined(_WIN32)
    // Only there is the loaded zone read (localFieldsInLoadedZone); on
    // Windows every text is read in full.
    tzset();
#endif
    ++loadedZoneReads;
}

LoadedReportZone::~LoadedReportZone() { --loadedZoneReads; }

bool reportDateInPeriod(const std::optional<Instant>& date, const LegacyReportPeriod& period) {
    if (!period.from && !period.to) return true;
    if (!date) return false;
    if (period.from && *date < *period.from) return false;
    if (period.to && *date > *period.to) return false;
    return true;
}

bool reportCandidatesInPeriod(std::initializer_list<const std::optional<std::string>*> candidates,
                              const LegacyReportPeriod& period) {
    if (!period.from && !period.to) return true;
    if (candidatesSurelyOutside(candidates, period)) return false;
    for (const std::optional<std::string>* candidate : candidates) {
        if (!*candidate) continue;
        const std::string trimmed = trimText(**candidate);
        if (loadedZoneReads > 0) {
            if (const std::optional<std::int64_t> day = shownWallTimeDay(trimmed)) {
                const std::optional<std::int64_t> from =
                    period.from ? localDayInLoadedZone(*period.from) : std::optional<std::int64_t>(0);
                const std::optional<std::int64_t> to =
                    period.to ? localDayInLoadedZone(*period.to) : std::optional<std::int64_t>(0);
                if (from && to) return (!period.from || *day >= *from) && (!period.to || *day <= *to);
            }
        }
        const std::optional<Instant> moment = Instant::parseIso8601(trimmed);
        if (!moment) continue;
        // A text without a zone was just read in local time, which reloaded
        // the zone: the local days of the moment and of the bounds come from
        // the zone as loaded, without a further reload for each. Days
        // compare as their local midnights do.
        if (!moment->isUtc()) {
            const std::optional<std::int64_t> day = localDayInLoadedZone(*moment);
            const std::optional<std::int64_t> from =
                period.from ? localDayInLoadedZone(*period.from) : std::optional<std::int64_t>(0);
            const std::optional<std::int64_t> to =
                period.to ? localDayInLoadedZone(*period.to) : std::optional<std::int64_t>(0);
            if (day && from && to) return (!period.from || *day >= *from) && (!period.to || *day <= *to);
        }
        return reportDateInPeriod(reportCalendarDate(moment->toLocal()), period);
    }
    return false;
}

bool matchesRepairEmployeeFields(const Json& employeeRow, std::optional<std::int64_t> repairEmployeeId,
                                 std::string_view repairAdminName, bool idColumnPresent, bool nameColumnsPresent) {
    if (idColumnPresent && repairEmployeeId) {
        const std::int64_t id = coerceRowIntegerLenient(rowValue(employeeRow, "id"));
        if (id != 0 && id == *repairEmployeeId) return true;
    }
    if (nameColumnsPresent) {
        const std::string admin = normalizedKey(repairAdminName);
        const std::string name = normalizedKey(valueTextForm(rowValue(employeeRow, "name")));
        if (!admin.empty() && admin == name) return true;
    }
    return false;
}

}  // namespace nurv
