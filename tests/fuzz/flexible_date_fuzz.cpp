// The date readers over any text: parseFlexibleDate gives a local instant or
// nothing, its day-first text reads back as the same day, and a UTC ISO-8601
// instant's own text reads back as the same instant.

#include "core/json/lenient_values.h"
#include "core/text/flexible_date.h"

#include "fuzz_support.h"
#include "support/fake_clock.h"

namespace nurv {
namespace {

void checkFlexibleDate(std::string_view text, const Clock& clock) {
    const std::optional<Instant> date = parseFlexibleDate(text, clock);
    if (!date) return;
    fuzz::require(!date->isUtc(), "flexible date is no local instant");
    const CalendarFields f = date->fields();
    if (f.year >= 1000 && f.year <= 9999) {
        const std::string dayFirst = formatDateDayMonthYear(*date);
        CalendarFields midnight;
        midnight.year = f.year;
        midnight.month = f.month;
        midnight.day = f.day;
        fuzz::require(parseFlexibleDate(dayFirst, clock) == Instant::fromLocalFields(midnight),
                      "day-first date does not read back: " + dayFirst);
    }
}

void checkIsoInstant(std::string_view text) {
    formatCachedTimestampShort(text);
    businessDateTextOrNull(Json(std::string(text)));
    const std::optional<Instant> instant = Instant::parseIso8601(text);
    if (!instant || !instant->isUtc()) return;
    // Texts name years up to six digits; an offset can carry a date beyond.
    const int year = instant->fields().year;
    if (year < -999999 || year > 999999) return;
    // Local texts may name an hour that the clocks passed twice; a UTC
    // instant's text names it exactly.
    const std::string written = instant->toIso8601();
    const std::optional<Instant> reread = Instant::parseIso8601(written);
    fuzz::require(reread && *reread == *instant && reread->isUtc(), "ISO-8601 text does not read back: " + written);
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const nurv::testing::FakeClock clock;
    const std::string_view text = nurv::fuzz::inputText(data, size);
    nurv::checkFlexibleDate(text, clock);
    nurv::checkIsoInstant(text);
    return 0;
}
