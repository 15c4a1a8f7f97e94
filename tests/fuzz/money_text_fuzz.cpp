// Money and number texts over any text: parseDecimalReal agrees with the C
// library's reading of the same text, roundToHundredths is stable and moves an
// amount by at most half a kopeck, the rouble text is well formed, and a
// contract money text passes only in its documented form.

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/contract_readers.h"
#include "core/json/lenient_double.h"
#include "core/json/lenient_values.h"
#include "core/text/hundredths.h"
#include "core/text/money.h"
#include "core/text/money_format.h"

#include "fuzz_support.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace nurv {
namespace {

constexpr std::string_view kNoBreakSpace = "\u00A0";

std::string withoutNoBreakSpaces(std::string_view text) {
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        if (text.substr(pos).starts_with(kNoBreakSpace)) {
            pos += kNoBreakSpace.size();
        } else {
            out += text[pos++];
        }
    }
    return out;
}

// strtod reads the same grammar (and more); both must give the same number.
void checkDecimalReal(std::string_view text) {
    const std::optional<double> number = parseDecimalReal(text);
    if (!number || std::isnan(*number)) return;
    const std::string trimmed = trimText(text);
    errno = 0;
    char* end = nullptr;
    const double expected = std::strtod(trimmed.c_str(), &end);
    fuzz::require(end == trimmed.c_str() + trimmed.size(), "strtod stops early in a decimal real: " + trimmed);
    fuzz::require(*number == expected && std::signbit(*number) == std::signbit(expected),
                  "decimal real differs from strtod: " + trimmed);
}

void checkRounding(double amount) {
    const double rounded = roundToHundredths(amount);
    if (!std::isfinite(amount)) {
        fuzz::require(std::isnan(amount) ? std::isnan(rounded) : rounded == amount, "non-finite amount changed");
        return;
    }
    fuzz::require(std::isfinite(rounded), "rounding made a finite amount infinite");
    fuzz::require(roundToHundredths(rounded) == rounded, "rounding is not stable");
    fuzz::require(std::fabs(rounded - amount) <= 0.005 * (1 + 1e-9) + std::fabs(amount) * 1e-15,
                  "rounding moved the amount");
    fuzz::require(!(rounded == 0.0 && std::signbit(rounded)), "rounding gave negative zero");

    const std::string rubles = formatRublesWhole(Money::fromRoubles(amount));
    fuzz::require(rubles.ends_with("\u00A0₽") && isValidUtf8(rubles), "rouble text is malformed: " + rubles);
}

void checkGrouping(std::string_view text) {
    const std::string grouped = groupThousands(text);
    std::string expected = withoutNoBreakSpaces(text);
    if (text == "-0") expected = "0";
    fuzz::require(withoutNoBreakSpaces(grouped) == expected, "grouping changed more than the separators");
}

void checkContractMoney(std::string_view text) {
    try {
        requireMoneyText(text, "amount");
    } catch (const ContractFormatError&) {
        return;
    }
    const std::optional<double> number = parseDecimalReal(text);
    fuzz::require(number.has_value(), "contract money text is no decimal: " + std::string(text));
    // Up to fifteen digits a double holds the two decimals exactly enough.
    if (text.size() <= 16) fuzz::require(roundToHundredths(*number) == *number, "money text is not at kopecks");
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    const std::string_view text = fuzz::inputText(data, size);
    checkDecimalReal(text);
    checkContractMoney(text);
    checkGrouping(text);
    const Json value(std::string{text});
    checkRounding(toDoubleLenient(value));
    if (const std::optional<double> number = parseDecimalReal(text)) checkRounding(*number);
    if (size == sizeof(double)) {
        double raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        checkRounding(raw);
    }
    return 0;
}
