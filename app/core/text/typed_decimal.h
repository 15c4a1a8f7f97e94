#pragma once
// The one reader of numbers that people type (amounts, prices, quantities,
// durations). It never follows the process's locale: "99,90" and "99.90"
// are the same number on any desktop.

#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// The number the trimmed text spells: an optional "-", decimal digits with
// at most one "," or "." separator and at most `maxFractionDigits` digits
// after it. The whole part may be grouped by threes with a space, U+00A0 or
// U+202F ("1 500,50"). A separator needs a digit on one side at least
// (",5" and "5," are read). Nothing for empty text, hex, exponents, other
// signs or characters, several separators and more fraction digits than
// allowed; nothing also for a number beyond the range of a double.
std::optional<double> readTypedDecimal(std::string_view text, int maxFractionDigits);

// Kopecks: the fraction digits of a money field that takes the amount as typed.
inline constexpr int kKopeckFractionDigits = 2;
// A field that rounds what is typed to kopecks (or only shows it) reads up to
// six decimals.
inline constexpr int kRoundedFractionDigits = 6;

// The same number as a whole count of its smallest unit: readTypedDecimal's
// text scaled by 10^`fractionDigits` exactly, on the decimal digits ("99,90"
// with 2 gives 9990). Nothing where readTypedDecimal gives nothing or the
// count passes the range of int64.
std::optional<std::int64_t> readTypedScaledInteger(std::string_view text, int fractionDigits);

// The largest amount one money field takes, 999 999 999,99 ₽ either way:
// far below the commands' bound on an amount, so that the sum of the typed
// amounts of one operation stays within it and within int64.
inline constexpr std::int64_t kMaxTypedKopecks = 99'999'999'999;
// The amount the refusals show as an example of one typed as it reads: its
// groups joined by a no-break space, so that a wrapped refusal keeps it on
// one line.
inline constexpr const char* kTypedAmountExample = "1\u00a0500,50";
inline constexpr const char* kTypedMoneyTooLargeText =
    "Сумма не может быть больше 999 999 999,99 ₽.";

// The largest whole quantity that a part's stock, a line of a stock
// operation, a transfer, a sale or a repair may hold, typed or read from the
// server: far below what the server's numbers keep exactly (2^53), so that a
// sum of the largest lines of one operation neither overflows nor loses a
// piece.
inline constexpr std::int64_t kMaxStockQuantity = 1'000'000'000;
// The bound is written as the program writes every number (grouped by
// U+00A0).
inline constexpr const char* kStockQuantityTooLargeText =
    "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000.";
inline constexpr const char* kStockTooLargeText = "Остаток не может быть больше 1\u00a0000\u00a0000\u00a0000.";
inline constexpr const char* kTypedQuantityMissingText = "Укажите количество больше нуля.";
inline constexpr const char* kTypedQuantityUnreadableText = "Укажите количество целым числом больше нуля.";

// A whole quantity as a person types it: readTypedScaledInteger with no
// fraction digits ("1 500" is read, "0,5" and "abc" are not); a run of
// digits too long for int64 reads as the largest (or smallest) int64, so
// that the bound refuses it as too large rather than as no number.
std::optional<std::int64_t> readTypedQuantity(std::string_view text);

// The refusal under a field that takes a whole quantity above 0:
// kTypedQuantityMissingText for an empty field or a quantity not above 0,
// kTypedQuantityUnreadableText for a text that is no whole number ("0,5"),
// kStockQuantityTooLargeText past kMaxStockQuantity; nothing when taken.
std::optional<std::string> typedQuantityRefusal(std::string_view text);

// A money amount as a person types it into a field: readTypedScaledInteger
// in kopecks, after one trailing "₽" (with or without blanks before it) is
// dropped: "1 500", "1 500,50", "4\u00a0999,50" and "1500 ₽" are read;
// exponents, three fraction digits, letters, an empty text and an amount
// beyond kMaxTypedKopecks either way are not.
std::optional<std::int64_t> readTypedKopecks(std::string_view text);

// The same amount as Money: the one reader of a typed amount.
std::optional<Money> readTypedAmount(std::string_view text);

// The same amount in roubles (its kopecks / 100), for code that carries
// amounts as doubles.
std::optional<double> readTypedMoney(std::string_view text);

// True when the text spells an amount that readTypedKopecks refuses only for
// its size (past kMaxTypedKopecks, or past int64): the field then says
// kTypedMoneyTooLargeText rather than that it is no amount.
bool isTypedMoneyTooLarge(std::string_view text);

// The refusal of a text that is no amount, asked as `request` ("Введите
// сумму") followed by " цифрами, например " and kTypedAmountExample.
std::string amountInDigitsText(std::string_view request);

// The refusal shown under a money field: "Введите сумму." for an empty field,
// kTypedMoneyTooLargeText for an amount beyond kMaxTypedKopecks,
// amountInDigitsText("Введите сумму") for a text that is no amount, nothing
// when readTypedKopecks reads it.
std::optional<std::string> typedMoneyRefusal(std::string_view text);

// The refusal under a money field that takes no amount below 0:
// typedMoneyRefusal, or "Сумма не может быть отрицательной." for a negative
// amount.
std::optional<std::string> typedNonNegativeMoneyRefusal(std::string_view text);

// The refusal under a money field that takes only an amount above 0:
// `missing` for an empty field or an amount not above 0, else
// typedMoneyRefusal.
std::optional<std::string> typedPositiveMoneyRefusal(std::string_view text, std::string_view missing);

}  // namespace nurv
