/*
 * Checks the readers that turn typed text into a number and the functions that word a refusal for
 * the field. One table drives the plain decimal reader and the scaled integer reader, once as the
 * process stands and again under a comma locale. The general money cases pair a reader with its
 * refusal: a value goes with no refusal, a missing value with a text. Quantities differ, since
 * there a number can be returned and still be refused.
 */
#include "core/text/typed_decimal.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace nurv {
namespace {

// One typed text with the answers of both readers. They can differ: 99999999999999999999 fits a
// double as 1e20, but times 100 it overflows int64, so scaled is empty while value is set.
struct TypedDecimalCase {
    std::string text;
    // Both the largest number of decimals accepted and the power of ten for scaled: 0,005 is
    // refused at 2, not rounded, and gives 5 at 3.
    int fractionDigits;
    std::optional<double> value;
    std::optional<std::int64_t> scaled;
};

const std::vector<TypedDecimalCase>& typedDecimalCases() {
    // Built once and shared by both tests that walk it. The literals with no-break spaces are
    // split because a hex escape takes in all the hex digits that follow, so the 5 of 500 would
    // join it. Inside a number a space must part groups of three: 1 500 reads as 1500, but 1 50
    // and 1500 000 are refused.
    static const std::vector<TypedDecimalCase> cases = {
        {"99,90", 2, 99.9, 9990},
        {"99.90", 2, 99.9, 9990},
        {"1 500,50", 2, 1500.5, 150050},
        {"1\xC2\xA0"
         "500,50",
         2, 1500.5, 150050},
        {"1\xE2\x80\xAF"
         "500",
         2, 1500, 150000},
        {"12 345 678,01", 2, 12345678.01, 1234567801},
        {"1500,5", 2, 1500.5, 150050},
        {"  350,50 ", 2, 350.5, 35050},
        {"0,005", 2, std::nullopt, std::nullopt},
        {"0,005", 3, 0.005, 5},
        {"150.505", 2, std::nullopt, std::nullopt},
        {"1000000,01", 2, 1000000.01, 100000001},
        {"612,5", 2, 612.5, 61250},
        {",5", 2, 0.5, 50},
        {"5,", 2, 5, 500},
        {"-12,5", 2, -12.5, -1250},
        {"0", 2, 0, 0},
        {"7", 0, 7, 7},
        {"7,5", 0, std::nullopt, std::nullopt},
        {"1e2", 2, std::nullopt, std::nullopt},
        {"1E2", 2, std::nullopt, std::nullopt},
        {"0x1A", 2, std::nullopt, std::nullopt},
        {"12,3,4", 2, std::nullopt, std::nullopt},
        {"12.3,4", 2, std::nullopt, std::nullopt},
        {"", 2, std::nullopt, std::nullopt},
        {"   ", 2, std::nullopt, std::nullopt},
        {"\xE2\x80\x94", 2, std::nullopt, std::nullopt},  // an em dash
        {",", 2, std::nullopt, std::nullopt},
        {"-", 2, std::nullopt, std::nullopt},
        {"+5", 2, std::nullopt, std::nullopt},
        {"--5", 2, std::nullopt, std::nullopt},
        {"5 р", 2, std::nullopt, std::nullopt},
        {"inf", 2, std::nullopt, std::nullopt},
        {"nan", 2, std::nullopt, std::nullopt},
        {"1 5", 2, std::nullopt, std::nullopt},
        {"1500 000", 2, std::nullopt, std::nullopt},
        {"1 50", 2, std::nullopt, std::nullopt},
        {"1  500", 2, std::nullopt, std::nullopt},
        {" 1 500 ", 2, 1500, 150000},
        {"1 500 ,5", 2, std::nullopt, std::nullopt},
        {"99999999999999999999", 2, 1e20, std::nullopt},
    };
    return cases;
}

void expectTable() {
    for (const TypedDecimalCase& c : typedDecimalCases()) {
        // The doubles are compared exactly, so 12345678,01 must give the very double of the
        // literal 12345678.01, with no error left from the conversion.
        EXPECT_EQ(readTypedDecimal(c.text, c.fractionDigits), c.value) << "'" << c.text << "' " << c.fractionDigits;
        EXPECT_EQ(readTypedScaledInteger(c.text, c.fractionDigits), c.scaled)
            << "'" << c.text << "' " << c.fractionDigits;
    }
}

TEST(TypedDecimalTest, ReadsACommaOrAPointAndRefusesAnythingElse) { expectTable(); }

// A typed amount of money: the decimal reader in kopecks with one trailing
// rouble sign, and the refusal shown under its field.
TEST(TypedDecimalTest, ReadsMoneyInKopecksWithItsSignAndSaysWhyNot) {
    const std::string unreadable = "Введите сумму цифрами, например 1\u00a0500,50.";
    struct Case {
        std::string text;
        std::optional<std::int64_t> kopecks;
        std::optional<std::string> refusal;
    };
    // One rouble sign is taken at the end, with or without a space before it; a second one, or one
    // in front, makes the text unreadable. Blank text gets a message of its own.
    const std::vector<Case> cases = {
        {"1 500", 150000, std::nullopt},
        {"1 500,50", 150050, std::nullopt},
        {"4\u00a0999,50", 499950, std::nullopt},
        {"4\u202f999.50", 499950, std::nullopt},
        {"1500 \u20bd", 150000, std::nullopt},
        {"1\u00a0500\u00a0\u20bd", 150000, std::nullopt},
        {"1500\u20bd", 150000, std::nullopt},
        {"0", 0, std::nullopt},
        {"-5", -500, std::nullopt},
        {"0,005", std::nullopt, unreadable},
        {"1e3", std::nullopt, unreadable},
        {"abc", std::nullopt, unreadable},
        {"\u20bd", std::nullopt, unreadable},
        {"1500 \u20bd \u20bd", std::nullopt, unreadable},
        {"\u20bd 1500", std::nullopt, unreadable},
        {"99999999999999999999", std::nullopt, kTypedMoneyTooLargeText},
        {"", std::nullopt, "Введите сумму."},
        {"  ", std::nullopt, "Введите сумму."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readTypedKopecks(c.text), c.kopecks) << "'" << c.text << "'";
        // The expected roubles are derived from the kopecks, which ties the two readers together:
        // 150050 gives 1500.5, and no kopecks means no roubles.
        const std::optional<double> roubles =
            c.kopecks ? std::optional<double>(static_cast<double>(*c.kopecks) / 100.0) : std::nullopt;
        EXPECT_EQ(readTypedMoney(c.text), roubles) << "'" << c.text << "'";
        EXPECT_EQ(typedMoneyRefusal(c.text), c.refusal) << "'" << c.text << "'";
    }
}

// One typed amount holds 999 999 999,99 ₽ either way; past it (up to the
// largest int64 of kopecks and beyond) the field says so, and the amount
// never reaches a sum.
TEST(TypedDecimalTest, AnAmountPastTheBoundIsRefusedAsTooLarge) {
    const std::string tooLarge = kTypedMoneyTooLargeText;
    struct Case {
        std::string text;
        std::optional<std::int64_t> kopecks;
        std::optional<std::string> refusal;
    };
    // The bound is inclusive and lies far below what int64 holds: 92233720368547758,07 is exactly
    // the largest int64 of kopecks and is still refused, as is the same amount with ,08, which
    // would overflow. Both must get the too-large text, not the unreadable one.
    const std::vector<Case> cases = {
        {"999 999 999,98", 99'999'999'998, std::nullopt},
        {"999 999 999,99", 99'999'999'999, std::nullopt},
        {"999999999,99 \u20bd", 99'999'999'999, std::nullopt},
        {"-999 999 999,99", -99'999'999'999, std::nullopt},
        {"1 000 000 000", std::nullopt, tooLarge},
        {"-1 000 000 000", std::nullopt, tooLarge},
        {"99999999999", std::nullopt, tooLarge},
        {"92 233 720 368 547 758", std::nullopt, tooLarge},
        {"92233720368547758,07", std::nullopt, tooLarge},
        {"92233720368547758,08", std::nullopt, tooLarge},
        {"-92233720368547758,08", std::nullopt, tooLarge},
        {"9223372036854775807", std::nullopt, tooLarge},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readTypedKopecks(c.text), c.kopecks) << "'" << c.text << "'";
        EXPECT_EQ(readTypedMoney(c.text).has_value(), c.kopecks.has_value()) << "'" << c.text << "'";
        EXPECT_EQ(typedMoneyRefusal(c.text), c.refusal) << "'" << c.text << "'";
    }
}

// A field that takes no amount below 0 refuses "-5" (and "-0,01") as
// negative, and everything else as typedMoneyRefusal does; 0 is taken.
TEST(TypedDecimalTest, ANonNegativeFieldRefusesANegativeAmountInTheReadersWords) {
    const std::string unreadable = "Введите сумму цифрами, например 1\u00a0500,50.";
    const std::string negative = "Сумма не может быть отрицательной.";
    // Size is judged before sign: -99999999999 gets the too-large text, while -5 gets the negative
    // one.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"abc", unreadable},
        {"-5", negative},
        {"-0,01", negative},
        {"0", std::nullopt},
        {"0,001", unreadable},
        {"99999999999", std::string(kTypedMoneyTooLargeText)},
        {"-99999999999", std::string(kTypedMoneyTooLargeText)},
        {"1 500,50", std::nullopt},
        {"", std::string("Введите сумму.")},
    };
    for (const auto& [text, refusal] : cases)
        EXPECT_EQ(typedNonNegativeMoneyRefusal(text), refusal) << "'" << text << "'";
}

// A field that takes only an amount above 0 says what is missing for an
// empty field, 0 and a negative amount, and the reader's words otherwise.
TEST(TypedDecimalTest, APositiveFieldRefusesWhatIsNotAboveZeroWithItsOwnWords) {
    const std::string missing = "Укажите сумму расхода";
    // The caller's own text replaces the reader's for an empty field as well as for 0 and -5; text
    // that is unreadable or too large keeps the reader's words. The smallest amount taken is 0,01,
    // one kopeck.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"abc", "Введите сумму цифрами, например 1\u00a0500,50."},
        {"-5", missing},
        {"0", missing},
        {"0,00", missing},
        {"", missing},
        {"0,001", "Введите сумму цифрами, например 1\u00a0500,50."},
        {"99999999999", std::string(kTypedMoneyTooLargeText)},
        {"0,01", std::nullopt},
        {"1 500,50", std::nullopt},
    };
    for (const auto& [text, refusal] : cases)
        EXPECT_EQ(typedPositiveMoneyRefusal(text, missing), refusal) << "'" << text << "'";
}

// A whole quantity: a fraction ("0,5") or letters are no quantity, 0 and
// below ask for one above zero, past the bound the bound is told as the
// program writes numbers.
TEST(TypedDecimalTest, AQuantityFieldRefusesAFractionZeroAndThePastBoundInItsOwnWords) {
    const std::string missing = "Укажите количество больше нуля.";
    const std::string unreadable = "Укажите количество целым числом больше нуля.";
    const std::string tooLarge = "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000.";
    // A number past int64 is clamped to its limit instead of being dropped, so the refusal can
    // tell too large from unreadable and, for a negative one, ask for a quantity above zero. The
    // bound itself is accepted: 1 000 000 000 passes and 1000000001 does not.
    const std::vector<std::tuple<std::string, std::optional<std::int64_t>, std::optional<std::string>>> cases = {
        {"abc", std::nullopt, unreadable},
        {"-5", -5, missing},
        {"0", 0, missing},
        {"", std::nullopt, missing},
        {"0,001", std::nullopt, unreadable},
        {"0,5", std::nullopt, unreadable},
        {"1e3", std::nullopt, unreadable},
        {"99999999999", 99'999'999'999, tooLarge},
        {"99999999999999999999", std::numeric_limits<std::int64_t>::max(), tooLarge},
        {"-99999999999999999999", std::numeric_limits<std::int64_t>::min(), missing},
        {"1000000001", 1'000'000'001, tooLarge},
        {"1 000 000 000", 1'000'000'000, std::nullopt},
        {"1 500", 1500, std::nullopt},
        {" 3 ", 3, std::nullopt},
    };
    for (const auto& [text, quantity, refusal] : cases) {
        // A returned quantity does not mean an accepted one: 1000000001 and -5 come back as
        // numbers along with a refusal.
        EXPECT_EQ(readTypedQuantity(text), quantity) << "'" << text << "'";
        EXPECT_EQ(typedQuantityRefusal(text), refusal) << "'" << text << "'";
    }
}

TEST(TypedDecimalTest, TheSameUnderADecimalCommaLocale) {
    // The process's C locale as a Russian desktop sets it; the reader must not follow it.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // A failed setlocale leaves the locale unchanged, so the skip, which returns from the test,
    // has nothing to restore.
    if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") == nullptr) GTEST_SKIP() << "ru_RU.UTF-8 is not installed";
    expectTable();
    // The locale belongs to the whole process; left changed, it would reach tests that run after
    // this one.
    std::setlocale(LC_NUMERIC, before.c_str());
}

}  // namespace
}  // namespace nurv
