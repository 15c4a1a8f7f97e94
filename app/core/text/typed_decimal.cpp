#include "core/text/typed_decimal.h"

#include "core/base/text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace nurv {

namespace {

// The digits of a typed number, without grouping, sign or separator.
struct TypedDigits {
    bool negative = false;
    std::string whole;
    std::string fraction;
};

// The length of a grouping space at `at` (a space, U+00A0 or U+202F), or 0.
std::size_t groupSpaceAt(std::string_view text, std::size_t at) {
    if (text[at] == ' ') return 1;
    if (text.substr(at, 2) == "\xC2\xA0") return 2;
    if (text.substr(at, 3) == "\xE2\x80\xAF") return 3;
    return 0;
}

bool isTypedDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<TypedDigits> splitTypedNumber(std::string_view raw, int maxFractionDigits) {
    const std::string trimmed = trimText(raw);
    const std::string_view text = trimmed;
    if (text.empty() || maxFractionDigits < 0) return std::nullopt;
    TypedDigits digits;
    std::size_t at = 0;
    if (text[at] == '-') {
        digits.negative = true;
        ++at;
    }
    // The whole part: the first group of any length, then groups of exactly
    // three digits after each grouping space.
    std::size_t groupLength = 0;
    bool grouped = false;
    while (at < text.size()) {
        if (isTypedDigit(text[at])) {
            digits.whole.push_back(text[at]);
            ++groupLength;
            ++at;
            continue;
        }
        const std::size_t space = groupSpaceAt(text, at);
        if (space == 0) break;
        if (groupLength == 0 || (grouped && groupLength != 3) || (!grouped && groupLength > 3)) return std::nullopt;
        grouped = true;
        groupLength = 0;
        at += space;
    }
    if (grouped && groupLength != 3) return std::nullopt;
    if (at < text.size()) {
        if (text[at] != ',' && text[at] != '.') return std::nullopt;
        ++at;
        while (at < text.size() && isTypedDigit(text[at])) digits.fraction.push_back(text[at++]);
        if (at != text.size()) return std::nullopt;
        if (static_cast<int>(digits.fraction.size()) > maxFractionDigits) return std::nullopt;
    }
    if (digits.whole.empty() && digits.fraction.empty()) return std::nullopt;
    return digits;
}

}  // namespace

std::optional<double> readTypedDecimal(std::string_view text, int maxFractionDigits) {
    const std::optional<TypedDigits> digits = splitTypedNumber(text, maxFractionDigits);
    if (!digits) return std::nullopt;
    const std::string plain = (digits->negative ? "-" : "") + (digits->whole.empty() ? "0" : digits->whole) +
                              (digits->fraction.empty() ? "" : "." + digits->fraction);
    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value)) return std::nullopt;
    return value == 0 ? 0.0 : value;
}

std::optional<std::int64_t> readTypedScaledInteger(std::string_view text, int fractionDigits) {
    const std::optional<TypedDigits> digits = splitTypedNumber(text, fractionDigits);
    if (!digits) return std::nullopt;
    std::string scaled = digits->whole + digits->fraction;
    scaled.append(static_cast<std::size_t>(fractionDigits) - digits->fraction.size(), '0');
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(scaled.data(), scaled.data() + scaled.size(), value);
    if (error != std::errc() || end != scaled.data() + scaled.size()) return std::nullopt;
    return digits->negative ? -value : value;
}

std::optional<std::int64_t> readTypedQuantity(std::string_view text) {
    const std::optional<TypedDigits> digits = splitTypedNumber(text, 0);
    if (!digits || digits->whole.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits->whole.data(), digits->whole.data() + digits->whole.size(), value);
    if (error == std::errc::result_out_of_range)
        return digits->negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    if (error != std::errc() || end != digits->whole.data() + digits->whole.size()) return std::nullopt;
    return digits->negative ? -value : value;
}

std::optional<std::string> typedQuantityRefusal(std::string_view text) {
    if (trimText(text).empty()) return std::string(kTypedQuantityMissingText);
    const std::optional<std::int64_t> quantity = readTypedQuantity(text);
    if (!quantity) return std::string(kTypedQuantityUnreadableText);
    if (*quantity <= 0) return std::string(kTypedQuantityMissingText);
    if (*quantity > kMaxStockQuantity) return std::string(kStockQuantityTooLargeText);
    return std::nullopt;
}

namespace {

// The text without one trailing "₽" and the blanks before it.
std::string withoutRoubleSign(std::string_view text) {
    std::string trimmed = trimText(text);
    constexpr std::string_view kRouble = "\u20bd";
    if (!std::string_view(trimmed).ends_with(kRouble)) return trimmed;
    trimmed.resize(trimmed.size() - kRouble.size());
    return trimText(trimmed);
}

}  // namespace

std::optional<std::int64_t> readTypedKopecks(std::string_view text) {
    const std::optional<std::int64_t> kopecks = readTypedScaledInteger(withoutRoubleSign(text), kKopeckFractionDigits);
    if (!kopecks || *kopecks > kMaxTypedKopecks || *kopecks < -kMaxTypedKopecks) return std::nullopt;
    return kopecks;
}

std::optional<Money> readTypedAmount(std::string_view text) {
    const std::optional<std::int64_t> kopecks = readTypedKopecks(text);
    if (!kopecks) return std::nullopt;
    return Money::fromKopecks(*kopecks);
}

std::optional<double> readTypedMoney(std::string_view text) {
    const std::optional<std::int64_t> kopecks = readTypedKopecks(text);
    if (!kopecks) return std::nullopt;
    return static_cast<double>(*kopecks) / 100.0;
}

bool isTypedMoneyTooLarge(std::string_view text) {
    return !readTypedKopecks(text) && splitTypedNumber(withoutRoubleSign(text), kKopeckFractionDigits).has_value();
}

std::string amountInDigitsText(std::string_view request) {
    return std::string(request) + " цифрами, например " + kTypedAmountExample + ".";
}

std::optional<std::string> typedMoneyRefusal(std::string_view text) {
    if (trimText(text).empty()) return std::string("Введите сумму.");
    if (readTypedKopecks(text)) return std::nullopt;
    if (isTypedMoneyTooLarge(text)) return std::string(kTypedMoneyTooLargeText);
    return amountInDigitsText("Введите сумму");
}

std::optional<std::string> typedNonNegativeMoneyRefusal(std::string_view text) {
    if (std::optional<std::string> refusal = typedMoneyRefusal(text)) return refusal;
    if (*readTypedKopecks(text) < 0) return std::string("Сумма не может быть отрицательной.");
    return std::nullopt;
}

std::optional<std::string> typedPositiveMoneyRefusal(std::string_view text, std::string_view missing) {
    if (trimText(text).empty()) return std::string(missing);
    if (std::optional<std::string> refusal = typedMoneyRefusal(text)) return refusal;
    if (*readTypedKopecks(text) <= 0) return std::string(missing);
    return std::nullopt;
}

}  // namespace nurv
