// The date filter of the bookings list over the date texts a booking row
// carries (server and stored values alike): the input holds up to three
// texts split at NUL bytes. Never refused; no bounds lets every row through,
// and a row inside a range stays inside a wider one.

#include "bookings/rules/date_range.h"

#include "fuzz_support.h"
#include "support/fake_clock.h"

#include <chrono>

namespace nurv {
namespace {

std::vector<std::optional<std::string>> textsOf(std::string_view input) {
    std::vector<std::optional<std::string>> texts;
    while (texts.size() < 3) {
        const std::size_t cut = input.find('\0');
        texts.emplace_back(std::string(input.substr(0, cut)));
        if (cut == std::string_view::npos) break;
        input = input.substr(cut + 1);
    }
    if (texts.size() > 1 && texts[1]->empty()) texts[1].reset();  // an absent value between two texts
    return texts;
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    static nurv::testing::FakeClock clock;
    const std::vector<std::optional<std::string>> texts = textsOf(fuzz::inputText(data, size));
    fuzz::require(isDateWithinRange(texts, std::nullopt, std::nullopt, clock), "no bounds refused a row");
    const Instant from = *Instant::parseIso8601("2026-05-01T00:00:00Z");
    const Instant to = *Instant::parseIso8601("2026-05-31T00:00:00Z");
    const Instant wider = from - std::chrono::hours(24 * 365);
    if (isDateWithinRange(texts, from, to, clock)) {
        fuzz::require(isDateWithinRange(texts, wider, std::nullopt, clock), "a row left a wider range");
        fuzz::require(isDateWithinRange(texts, std::nullopt, to, clock), "a row left an open range");
    }
    return 0;
}
