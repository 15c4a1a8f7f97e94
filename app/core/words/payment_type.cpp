/*
 * Reduces a payment label to its word key, looks the key up in fixed word lists and books money
 * under the fact name of the type found. The cash test and the income functions all rest on this
 * one classification, so a word added to a list changes each of them.
 */
#include "core/words/payment_type.h"

#include "core/words/word_key.h"

#include <algorithm>
#include <vector>

namespace nurv {

namespace {

struct PaymentWords {
    const char* type;
    std::vector<std::string> keys;
};

// Labels are normalised before the lookup, so the listed words must be too: the damaged forms
// contain capitals such as "Р", which would never equal a lower-cased key.
std::vector<std::string> paymentTypeKeysOf(std::vector<std::string> words) {
    for (std::string& word : words) word = normaliseWordKey(word);
    return words;
}

const std::vector<PaymentWords>& paymentWordLists() {
    // Built once, on the first call, and shared by later lookups. The first list that holds the
    // key wins.
    static const std::vector<PaymentWords> lists = {
        {"cash", paymentTypeKeysOf({"cash", "наличные", misdecodeUtf8AsCp1251("Наличные", 1),
                                    misdecodeUtf8AsCp1251("наличные", 2), misdecodeUtf8AsCp1251("Наличные", 2)})},
        {"card",
         paymentTypeKeysOf({"card", "карта", misdecodeUtf8AsCp1251("Карта", 1), misdecodeUtf8AsCp1251("карта", 2)})},
        {"transfer", paymentTypeKeysOf({"transfer", "перевод", misdecodeUtf8AsCp1251("Перевод", 1),
                                        misdecodeUtf8AsCp1251("перевод", 2)})},
        {"online", paymentTypeKeysOf(
                       {"online", "онлайн", misdecodeUtf8AsCp1251("онлайн", 1), misdecodeUtf8AsCp1251("онлайн", 2)})},
        {"bonus", paymentTypeKeysOf({"bonus", "bonuses", "бонус", "бонусы"})},
    };
    return lists;
}

}  // namespace

std::string classifyPaymentType(std::string_view label) {
    std::string key = normaliseWordKey(label);
    // A label of blanks alone also ends here, since its key is empty.
    if (key.empty()) return "cash";
    for (const PaymentWords& list : paymentWordLists()) {
        if (std::find(list.keys.begin(), list.keys.end(), key) != list.keys.end()) return list.type;
    }
    return key;
}

bool isCashPaymentMethod(std::string_view label) { return classifyPaymentType(label) == "cash"; }

// The result views a string literal, so it stays valid after the local `type` is gone.
std::string_view paymentTypeIncomeFact(std::string_view label, bool includeBonus) {
    const std::string type = classifyPaymentType(label);
    if (type == "cash") return "cash_income_minor";
    if (type == "card") return "card_income_minor";
    if (type == "transfer") return "transfer_income_minor";
    if (type == "bonus" && includeBonus) return "bonus_income_minor";
    return {};
}

void addPaymentTypeIncome(std::map<std::string, std::int64_t>& facts, std::string_view label, std::int64_t amountMinor,
                          bool includeBonus) {
    // Leaving before the map is touched keeps a zero amount from creating an entry. Otherwise a
    // missing fact starts at 0: 5000 and then -2000 leave 3000.
    if (amountMinor == 0) return;
    const std::string_view fact = paymentTypeIncomeFact(label, includeBonus);
    if (fact.empty()) return;
    facts[std::string(fact)] += amountMinor;
}

}  // namespace nurv
