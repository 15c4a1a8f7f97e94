/*
 * Sorts cash records into kinds by looking for known words in their text. Text and word lists both
 * pass through normaliseWordKey, so the two sides are compared in the same form. The functions
 * ending in Key and the contains tests expect a key that is already normalised, usually from
 * cashRecordWordKey, while those ending in Text normalise their argument themselves. The lists are
 * built on first use and then only read. The kinds can overlap, so a caller that needs a single
 * one has to choose the order of its tests.
 */
#include "core/words/cash_category_words.h"

#include "core/base/text.h"
#include "core/words/word_key.h"

#include <algorithm>
#include <string>
#include <vector>

namespace nurv {

namespace {

std::vector<std::string> keysOf(std::vector<std::string> words) {
    for (std::string& word : words) word = normaliseWordKey(word);
    return words;
}

// Whether the text holds any of the words, which are normalised already.
bool matchesAnyWord(std::string_view key, const std::vector<std::string>& keys) {
    // An empty word would be found in any key, so the lists must not contain one.
    for (const std::string& word : keys) {
        if (key.find(word) != std::string_view::npos) return true;
    }
    return false;
}

// The two parts may stand in any order, apart from each other and inside longer words: "новый
// горный велосипед" passes with "нов" and "велосипед" though it lacks the phrase "новый
// велосипед".
bool containsBoth(std::string_view key, std::string_view a, std::string_view b) {
    return key.find(a) != std::string_view::npos && key.find(b) != std::string_view::npos;
}

// The static list is normalised once, at the first call, and lives until the program ends, so the
// returned reference stays valid. The other list functions work the same way.
const std::vector<std::string>& newBikeWords() {
    static const std::vector<std::string> keys =
        keysOf({"магазин: новый велосипед", "новый велосипед", "нового велосипеда", "new bike"});
    return keys;
}

const std::vector<std::string>& usedBikeWords() {
    static const std::vector<std::string> keys =
        keysOf({"магазин: старый велосипед", "старый велосипед", "старого велосипеда", "бу велосипед", "б/у велосипед",
                "used bike", "old bike"});
    return keys;
}

const std::vector<std::string>& repairWords() {
    // The forms from misdecodeUtf8AsCp1251 let records whose Cyrillic was garbled by a wrong
    // decoding still be recognised.
    static const std::vector<std::string> keys =
        keysOf({"repair", "ремонт", misdecodeUtf8AsCp1251("ремонт", 1), misdecodeUtf8AsCp1251("емонт", 2)});
    return keys;
}

const std::vector<std::string>& partAndShopWords() {
    // These are stems rather than full words, so that inflected forms match: "запчаст" covers
    // "запчасти" and "запчастей".
    static const std::vector<std::string> keys = keysOf({
        "part",
        "parts",
        "запчаст",
        "магазин",
        "продаж",
        "товар",
        misdecodeUtf8AsCp1251("Запчасти", 1),
        misdecodeUtf8AsCp1251("запчаст", 1),
        misdecodeUtf8AsCp1251("запчаст", 2),
        misdecodeUtf8AsCp1251("магазин", 1),
        misdecodeUtf8AsCp1251("магазин", 2),
        misdecodeUtf8AsCp1251("продаж", 1),
        misdecodeUtf8AsCp1251("продаж", 2),
    });
    return keys;
}

const std::vector<std::string>& rentalWords() {
    static const std::vector<std::string> keys =
        keysOf({"rental", "прокат", misdecodeUtf8AsCp1251("Прокат", 1), misdecodeUtf8AsCp1251("прокат", 3)});
    return keys;
}

}  // namespace

// The blank keeps the last word of the category from running into the first word of the comment.
std::string cashRecordWordKey(std::string_view category, std::string_view comment) {
    std::string text;
    text.reserve(category.size() + comment.size() + 1);
    text.append(category);
    text += ' ';
    text.append(comment);
    return normaliseWordKey(text);
}

bool isNewBikeSaleKey(std::string_view key) {
    return matchesAnyWord(key, newBikeWords()) || containsBoth(key, "нов", "велосипед") ||
           containsBoth(key, "new", "bike");
}

bool isUsedBikeSaleKey(std::string_view key) {
    return matchesAnyWord(key, usedBikeWords()) || containsBoth(key, "стар", "велосипед") ||
           containsBoth(key, "old", "bike") || containsBoth(key, "used", "bike");
}

// New and used do not exclude each other: a key naming both "нов" and "стар" with "велосипед"
// passes both tests.
bool isShopBikeSaleKey(std::string_view key) { return isUsedBikeSaleKey(key) || isNewBikeSaleKey(key); }

bool containsRepairWord(std::string_view key) { return matchesAnyWord(key, repairWords()); }

bool containsRentalWord(std::string_view key) { return matchesAnyWord(key, rentalWords()); }

bool containsPartAndShopWord(std::string_view key) { return matchesAnyWord(key, partAndShopWords()); }

bool isPartSaleKey(std::string_view key) {
    // Repairs and bikes are ruled out first because their texts can hold shop words too: "магазин:
    // новый велосипед" contains "магазин" and would otherwise count as a part sale. A rental word
    // does not rule a part sale out.
    if (containsRepairWord(key) || isShopBikeSaleKey(key)) return false;
    return containsPartAndShopWord(key);
}

bool isEncashmentText(std::string_view text) {
    static const std::vector<std::string> keys =
        keysOf({"Инкассация", "инкассация", "ИНКАССАЦИЯ", "Encashment", "encashment", "Cash withdrawal",
                "cash withdrawal", "Withdrawal", "withdrawal"});
    const std::string key = normaliseWordKey(text);
    // Compares the whole key, unlike matchesAnyWord, so a comment that merely mentions a
    // withdrawal does not turn its record into an encashment.
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool isClientDebtPaymentText(std::string_view text) {
    static const std::vector<std::string> keys = keysOf({"Погашение долга клиента", "Client debt payment"});
    const std::string key = normaliseWordKey(text);
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A substring test on the normalised text, so words around the match do no harm: "аванс за май" is
// an advance.
bool isAdvanceCategoryText(std::string_view text) {
    static const std::vector<std::string> keys =
        keysOf({"advance", "employee debt", "cash debt", "аванс", "долг сотрудника", "кассовый долг",
                misdecodeUtf8AsCp1251("Аванс", 1), misdecodeUtf8AsCp1251("Аванс", 2)});
    return matchesAnyWord(normaliseWordKey(text), keys);
}

bool isDepositText(std::string_view text) { return isDepositWordKey(normaliseWordKey(text)); }

bool isDepositWordKey(std::string_view key) {
    // Spellings with a blank and an underscore, and with "е" and "ё", are listed separately.
    // Rental deposits belong here as well, and their words also satisfy containsRentalWord, so the
    // two tests can both be true for one record.
    static const std::vector<std::string> keys =
        keysOf({"cash deposit", "cash_deposit", "drawer deposit", "drawer_deposit", "внесение наличных",
                "внесение налички", "пополнение кассы", "пополнение наличных", "снятие с расчетника",
                "снятие с расчётника", "rental deposit", "rental_deposit", "денежный залог", "залог за прокат"});
    return matchesAnyWord(key, keys);
}

// The labels must match in full and in case after trimming: "Rental" is translated, "rental" comes
// back as it is.
std::string localizeCashCategoryLabel(const std::string& text) {
    const std::string trimmed = trimText(text);
    if (trimmed == "Rental deposit") return "Залог за прокат";
    if (trimmed == "Rental") return "Прокат";
    return trimmed;
}

}  // namespace nurv
