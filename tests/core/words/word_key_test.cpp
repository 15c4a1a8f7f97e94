/*
 * Checks how free text becomes a key and how the payment and cash category rules read such text,
 * including text whose UTF-8 bytes were once decoded as Windows-1251. The misdecoding helper is
 * first pinned against literal strings, then used by the later tests to produce damaged labels. If
 * its own test fails, the failures in those tests may follow from it.
 */
#include "core/words/word_key.h"
#include "core/words/cash_category_words.h"
#include "core/words/payment_type.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(WordKey, NormalisesCaseAndWhiteSpace) {
    // Tabs, repeated spaces and the no-break space all count as white space: inner runs shrink to
    // one space and the outer ones go.
    EXPECT_EQ(normaliseWordKey("  Cash \t  Withdrawal\u00a0 "), "cash withdrawal");
    EXPECT_EQ(normaliseWordKey("ИНКАССАЦИЯ"), "инкассация");
    EXPECT_EQ(normaliseWordKey(""), "");
    // The listed words are normalised too, so "Карта" matches the key "карта". This function needs
    // the whole key to be equal, while containsAnyWordKey accepts a part of it.
    EXPECT_TRUE(matchesAnyWordKey("карта", {"Карта"}));
    EXPECT_FALSE(matchesAnyWordKey("карта банка", {"Карта"}));
    EXPECT_TRUE(containsAnyWordKey("карта банка", {"Карта"}));
    EXPECT_FALSE(containsAnyWordKey("x", {}));
}

TEST(WordKey, MisdecodingReadsUtf8AsWindows1251) {
    // The letter "Н" is the bytes D0 9D in UTF-8, which Windows-1251 reads as "Р" and "ќ". Each
    // Cyrillic letter thus becomes two characters.
    EXPECT_EQ(misdecodeUtf8AsCp1251("Нал"), "РќР°Р»");
    EXPECT_EQ(misdecodeUtf8AsCp1251("Кар"), "РљР°СЂ");
    EXPECT_EQ(misdecodeUtf8AsCp1251("Пер"), "РџРµСЂ");
    // Twice: "Р" becomes "Р\u00a0" and "ќ" becomes "Сњ".
    EXPECT_EQ(misdecodeUtf8AsCp1251("Н", 2), "Р\u00a0Сњ");
    // ASCII bytes mean the same in both encodings, so any number of rounds leaves them alone.
    EXPECT_EQ(misdecodeUtf8AsCp1251("abc", 3), "abc");
}

TEST(PaymentType, ClassifiesLabels) {
    // A blank label counts as cash. Known labels are recognised even after one or two
    // misdecodings. Anything else comes back as its normalised key: "Наличные  (касса 2)" is not
    // cash, since the whole label must match, and only loses its capital and the double space.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "cash"},
        {"   ", "cash"},
        {" Наличные ", "cash"},
        {"cash", "cash"},
        {misdecodeUtf8AsCp1251("Наличные"), "cash"},
        {misdecodeUtf8AsCp1251("Наличные", 2), "cash"},
        {misdecodeUtf8AsCp1251("наличные", 2), "cash"},
        {"КАРТА", "card"},
        {misdecodeUtf8AsCp1251("Карта"), "card"},
        {"Перевод", "transfer"},
        {"Online", "online"},
        {"Бонусы", "bonus"},
        {"СБП", "сбп"},
        {"Наличные  (касса 2)", "наличные (касса 2)"},
    };
    for (const auto& [label, expected] : cases) EXPECT_EQ(classifyPaymentType(label), expected) << label;
}

TEST(CashCategoryWords, EncashmentNeedsTheWholeText) {
    EXPECT_TRUE(isEncashmentText(" ИНКАССАЦИЯ "));
    EXPECT_TRUE(isEncashmentText("Cash   withdrawal"));
    // A date after the word is enough to refuse the text, unlike the advance rule below, which
    // searches inside it.
    EXPECT_FALSE(isEncashmentText("Инкассация 05.05"));
    EXPECT_FALSE(isEncashmentText(""));
}

TEST(CashCategoryWords, AdvanceIsFoundInsideTheText) {
    EXPECT_TRUE(isAdvanceCategoryText("Аванс сотруднику"));
    EXPECT_TRUE(isAdvanceCategoryText("Кассовый долг"));
    EXPECT_TRUE(isAdvanceCategoryText(misdecodeUtf8AsCp1251("Аванс")));
    // The damaged word is found with other text after it, so the search covers misdecoded forms as
    // well as clean ones.
    EXPECT_TRUE(isAdvanceCategoryText(misdecodeUtf8AsCp1251("Аванс", 2) + " май"));
    EXPECT_FALSE(isAdvanceCategoryText("Хоз"));
}

}  // namespace
}  // namespace nurv
