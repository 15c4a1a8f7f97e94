/*
 * Pins how the text helpers treat Unicode: trimming, splitting, case mapping, lengths, ordering,
 * truncation, Russian plural forms and UTF-8 encoding. Texts go in as UTF-8 bytes, while length,
 * order and truncation are judged in UTF-16 units, as QString counts them. Where Qt has an
 * equivalent operation, its result serves as the expected value; elsewhere the expected text is
 * written out. The tests share no state and can run in any order.
 */
#include "core/base/text.h"

#include "core/base/russian_count.h"

#include <gtest/gtest.h>

#include <QString>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace nurv {
namespace {

// U+FEFF is stripped as well, although Unicode does not give it the White_Space property, so the
// set trimmed here is wider than that property. Blanks between words stay.
TEST(TextTest, TrimRemovesUnicodeWhiteSpaceOnly) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"  abc  ", "abc"},
        {"\t\n Иван \r\n", "Иван"},
        {"\u00A0\u2003значение\u3000\uFEFF", "значение"},
        {"a b", "a b"},
        {"", ""},
        {" \u00A0 ", ""},
        {"\u200Bx", "\u200Bx"},  // zero-width space is not white space
    };
    for (const auto& c : cases) EXPECT_EQ(trimText(c.input), c.expected) << c.input;
    EXPECT_TRUE(isBlank(" \u2028 "));
    EXPECT_FALSE(isBlank(" . "));
}

// A run of separators counts as one: the two no-break spaces yield no empty word between them.
// Blank and empty input give an empty list, not a list holding one empty word.
TEST(TextTest, SplitAtWhiteSpaceUsesUnicodeSpacesAndDropsEmptyWords) {
    EXPECT_EQ(splitAtWhiteSpace("  Иванов\u00a0\u00a0Пётр\tСергеевич \n"),
              (std::vector<std::string>{"Иванов", "Пётр", "Сергеевич"}));
    EXPECT_EQ(splitAtWhiteSpace("one"), (std::vector<std::string>{"one"}));
    EXPECT_TRUE(splitAtWhiteSpace(" \u3000 ").empty());
    EXPECT_TRUE(splitAtWhiteSpace("").empty());
}

TEST(TextTest, CaseMappingCoversCyrillic) {
    EXPECT_EQ(toLowerText("ПРОКАТ Bike ЁЛКА"), "прокат bike ёлка");
    // The byte-wise path for ASCII and basic Cyrillic agrees with Qt's
    // mapping over the whole block and beyond it.
    for (char32_t c = 0; c < 0x500; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const QString one = QString::fromUcs4(&c, 1);
        // The neighbours put each tested character between a Cyrillic letter and an ASCII one, so
        // the mapping must also carry on correctly after it: the final Z still has to become z.
        const std::string text = "Aя" + toStdString(one) + "Z";
        EXPECT_EQ(toLowerText(text), toStdString(toQString(text).toLower())) << static_cast<unsigned>(c);
    }
    // Lower-casing can change the lead byte too: П (D0 9F) becomes п (D0 BF), but Р (D0 A0)
    // becomes р (D1 80) and Ѐ (D0 80) becomes ѐ (D1 90). Adding a constant to the second byte
    // alone would break the later letters.
    EXPECT_EQ(toLowerText("ЀЏАПРЯѐџ ÀÉ Ѡ"), "ѐџапряѐџ àé ѡ");
    // A lead byte with nothing after it must not make the scan read past the end; the result has
    // to match what Qt makes of the broken byte.
    EXPECT_EQ(toLowerText(std::string("\xD0", 1)), toStdString(QString::fromUtf8("\xD0").toLower()));
    EXPECT_EQ(toUpperText("магазин"), "МАГАЗИН");
    EXPECT_EQ(normalizedKey("  Kassa "), "kassa");
    EXPECT_EQ(normalizedKey("\xC2\xA0 Закрыт\t"), "закрыт");
    // Only A-Z change: Cyrillic, Latin-1 and broken bytes stay as they are.
    EXPECT_EQ(toLowerAscii("Content-Type ABC-09 Ёж ÀÉ \xD0"), "content-type abc-09 Ёж ÀÉ \xD0");
    EXPECT_EQ(foldYo("Ёлка и ёж"), "Елка и еж");
}

// The emoji lies above U+FFFF and takes a surrogate pair, so "a😀b" is 1 + 2 + 1 = 4 units but 3
// code points. The euro sign has three bytes and still counts as one in both.
TEST(TextTest, LengthsCountUtf16UnitsAndCodePoints) {
    struct Case {
        std::string text;
        std::size_t units;
        std::size_t codePoints;
    };
    const std::vector<Case> cases = {
        {"", 0, 0}, {"abc", 3, 3}, {"Ёж", 2, 2}, {"😀", 2, 1}, {"a😀b", 4, 3}, {"€", 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf16Length(c.text), c.units) << c.text;
        EXPECT_EQ(codePointCount(c.text), c.codePoints) << c.text;
    }
}

TEST(TextTest, OrderFollowsUtf16CodeUnits) {
    // U+FB01 sorts after U+1F600 by code point but before it by UTF-16 units
    // (U+1F600 starts with the surrogate D83D).
    EXPECT_LT(compareUtf16("\U0001F600", "\uFB01"), 0);
    EXPECT_GT(compareUtf16("\uFB01", "\U0001F600"), 0);
    EXPECT_LT(compareUtf16("a", "b"), 0);
    EXPECT_LT(compareUtf16("ab", "abc"), 0);
    EXPECT_EQ(compareUtf16("Ёж", "Ёж"), 0);
    // Z is 5A and a is 61, so the order is by plain unit value, with no case folding or locale
    // rules.
    EXPECT_LT(compareUtf16("Z", "a"), 0);
    EXPECT_LT(compareUtf16("я", "ё"), 0);  // U+044F before U+0451
}

TEST(TextTest, OrderAfterACommonPrefixMatchesQString) {
    // Texts that first differ inside a multi-byte character, or after a long
    // shared prefix, order as QString orders their UTF-16 units.
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"Клиентов Клиент 1", "Клиентов Клиент 2"},
        {"Жаров", "Жбанов"},
        {"ж", "з"},  // D0 B6 and D0 B7: the first difference is a continuation byte
        {"Клиент\U0001F600", "Клиент\uFB01"},
        {"Клиент\U0001F600", "Клиент\U0001F601"},
        {"Клиент", "Клиентов"},
        {"Ёлкин", "Ёлкин"},
        {"abc\u00e9", "abc\u00ea"},
    };
    for (const auto& [a, b] : pairs) {
        const int expected = QString::fromUtf8(a).compare(QString::fromUtf8(b));
        // QString::compare promises only the sign of its result, so it is reduced to -1, 0 or 1.
        // The helper is then compared with exactly those values, and with the negated one when the
        // arguments are swapped.
        const int sign = expected < 0 ? -1 : (expected > 0 ? 1 : 0);
        EXPECT_EQ(compareUtf16(a, b), sign) << a << " vs " << b;
        EXPECT_EQ(compareUtf16(b, a), -sign) << b << " vs " << a;
    }
}

// The limit counts UTF-16 units. With a limit of 2, the emoji would need units 2 and 3, so it is
// dropped whole and the result is one unit shorter than allowed.
TEST(TextTest, TruncateNeverSplitsASurrogatePair) {
    EXPECT_EQ(truncateUtf16("abc", 2), "ab");
    EXPECT_EQ(truncateUtf16("a😀b", 2), "a");
    EXPECT_EQ(truncateUtf16("a😀b", 3), "a😀");
    EXPECT_EQ(truncateUtf16("Иван", 10), "Иван");
}

// The last two digits decide before the last one: 111 ends in 11 and takes the third form, while
// 101 ends in 01 and takes the first. Negative counts go by their magnitude.
TEST(TextTest, RussianPluralForms) {
    const std::string one = "день", few = "дня", many = "дней";
    const std::vector<std::pair<long long, std::string>> cases = {
        {0, many}, {1, one},  {2, few},   {4, few},   {5, many},   {11, many}, {12, many},  {14, many},
        {21, one}, {22, few}, {25, many}, {101, one}, {111, many}, {-1, one},  {1004, few},
    };
    for (const auto& [count, expected] : cases) EXPECT_EQ(russianPlural(count, one, few, many), expected) << count;
    // The smallest long long has no positive counterpart in its type, so a plain negation would
    // overflow on the way to the last digits.
    EXPECT_EQ(russianPlural(std::numeric_limits<long long>::min(), one, few, many), many);  // ...808
}

TEST(TextTest, ACountIsWrittenWithItsNounsForm) {
    const std::vector<std::pair<long long, std::string>> cases = {
        {0, "0 строк"},    {1, "1 строка"},   {2, "2 строки"},       {5, "5 строк"},      {11, "11 строк"},
        {21, "21 строка"}, {22, "22 строки"}, {25, "25 строк"},      {101, "101 строка"}, {111, "111 строк"},
        {12, "12 строк"},  {14, "14 строк"},  {1004, "1004 строки"}, {-2, "-2 строки"},
    };
    for (const auto& [count, expected] : cases) EXPECT_EQ(russianCount(count, "строка", "строки", "строк"), expected);
}

TEST(TextTest, Utf8ValidationAndConversion) {
    // U+FFFD written in the text is itself valid, so validity cannot be told by looking for that
    // character after decoding.
    EXPECT_TRUE(isValidUtf8("Привет �"));
    EXPECT_FALSE(isValidUtf8("\xC3"));
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));  // encoded surrogate
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));      // overlong
    EXPECT_EQ(toStdString(toQString("Ёж 😀")), "Ёж 😀");
    EXPECT_EQ(toQString("Ёж").size(), 2);
}

// The encoder's every length boundary reads back as the same code point.
TEST(TextTest, AppendUtf8WritesEachCodePointAsTheDecoderReadsIt) {
    const struct {
        char32_t point;
        std::string bytes;
    } cases[] = {
        {U'\0', std::string(1, '\0')},
        {U'\x7F', "\x7F"},
        {U'\x80', "\xC2\x80"},
        {U'Ж', "Ж"},
        {U'\x7FF', "\xDF\xBF"},
        {U'\x800', "\xE0\xA0\x80"},
        {U'€', "€"},
        {U'\xFFFF', "\xEF\xBF\xBF"},
        {U'\x10000', "\xF0\x90\x80\x80"},
        {U'😀', "😀"},
        {U'\x10FFFF', "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        // The leading character shows that the encoder appends instead of replacing, and makes the
        // decoder start at offset 1.
        std::string out = "a";
        appendUtf8(out, c.point);
        EXPECT_EQ(out, "a" + c.bytes) << static_cast<std::uint32_t>(c.point);
        const Utf8CodePoint read = decodeUtf8At(out, 1);
        EXPECT_TRUE(read.valid);
        EXPECT_EQ(read.codePoint, c.point);
        EXPECT_EQ(read.length, c.bytes.size());
    }
    // A lone surrogate is written as its three bytes, which no reader takes.
    std::string lone;
    appendUtf8(lone, U'\xD800');
    EXPECT_EQ(lone, "\xED\xA0\x80");
    EXPECT_FALSE(isValidUtf8(lone));
}

}  // namespace
}  // namespace nurv
