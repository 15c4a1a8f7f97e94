#include "core/words/cash_category_words.h"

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

}  // namespace

bool isEncashmentText(std::string_view text) {
    static const std::vector<std::string> keys =
        keysOf({"Инкассация", "инкассация", "ИНКАССАЦИЯ", "Encashment", "encashment", "Cash withdrawal",
                "cash withdrawal", "Withdrawal", "withdrawal"});
    const std::string key = normaliseWordKey(text);
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool isAdvanceCategoryText(std::string_view text) {
    static const std::vector<std::string> keys =
        keysOf({"advance", "employee debt", "cash debt", "аванс", "долг сотрудника", "кассовый долг",
                misdecodeUtf8AsCp1251("Аванс", 1), misdecodeUtf8AsCp1251("Аванс", 2)});
    const std::string key = normaliseWordKey(text);
    for (const std::string& word : keys) {
        if (key.find(word) != std::string::npos) return true;
    }
    return false;
}

bool isDepositText(std::string_view text) {
    static const std::vector<std::string> words = {
        "cash deposit",     "cash_deposit",     "drawer deposit",      "drawer_deposit",      "внесение наличных",
        "внесение налички", "пополнение кассы", "пополнение наличных", "снятие с расчетника", "снятие с расчётника",
        "rental deposit",   "rental_deposit",   "денежный залог",      "залог за прокат"};
    return containsAnyWordKey(normaliseWordKey(text), words);
}

}  // namespace nurv
