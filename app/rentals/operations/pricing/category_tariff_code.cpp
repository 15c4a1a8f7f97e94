/*
 * Turns a form's tariff kind into the id that a category's tariff is stored under, and reduces a
 * kind or id back to a plain kind word. Both directions trim and lower-case first, so matching is
 * exact from then on. They are used as a pair: when the exact code of a kind finds no tariff, a
 * caller takes the word and asks for the code of that word in its own category.
 */
#include "rentals/operations/pricing/category_tariff_code.h"

#include "core/base/text.h"

#include <array>
#include <initializer_list>
#include <regex>
#include <string_view>

namespace nurv {

namespace {

bool categoryTariffCodeIsOneOf(const std::string& text, std::initializer_list<std::string_view> words) {
    for (std::string_view word : words) {
        if (text == word) return true;
    }
    return false;
}

std::string personCategoryCode(const std::string& prefix, const std::string& kind) {
    if (categoryTariffCodeIsOneOf(kind, {"hourly", "hour", "почасовой"})) return prefix + "hourly";
    if (categoryTariffCodeIsOneOf(kind, {"daily", "day", "сутки"})) return prefix + "daily";
    if (categoryTariffCodeIsOneOf(kind, {"night", "ночь", "ночной"})) return prefix + "night";
    return {};
}

// SUP boards have no hourly code: "hourly" and "day" both give ct_sup_day. "night" matches nothing
// here, so the caller returns the bare word.
std::string supCategoryCode(const std::string& kind) {
    if (categoryTariffCodeIsOneOf(kind, {"hourly", "hour", "day", "день", "sup_day"})) return "ct_sup_day";
    if (categoryTariffCodeIsOneOf(kind, {"sup_daily", "sup_2_days", "daily", "сутки"})) return "ct_sup_daily";
    if (kind == "sup_week") return "ct_sup_week";
    if (kind == "sup_month") return "ct_sup_month";
    return {};
}

}  // namespace

// The prefix alone is refused, and case matters, so callers lower-case the text first. The static
// pattern is compiled once, on the first call.
bool isCustomCategoryTariffCode(const std::string& text) {
    static const std::regex pattern("^ct_[a-z0-9_]{1,29}$");
    return std::regex_match(text, pattern);
}

std::string categoryTariffCode(const std::string& categoryKey, const std::string& tariffKind) {
    const std::string kind = toLowerText(trimText(tariffKind));
    // This test precedes the category, so ct_adult_daily comes back unchanged even for a child
    // category.
    if (isCustomCategoryTariffCode(kind)) return kind;
    const std::string category = toLowerText(trimText(categoryKey));
    std::string code;
    if (category == "adult") code = personCategoryCode("ct_adult_", kind);
    if (category == "child") code = personCategoryCode("ct_child_", kind);
    if (category == "sup") code = supCategoryCode(kind);
    return code.empty() ? kind : code;
}

// The whole word "day" means "daily", while the ending "_day" gives "day": ct_sup_day becomes
// "day", which leads back to ct_sup_day for a SUP category.
std::string tariffKindWord(const std::string& tariffKindOrId) {
    const std::string t = toLowerText(trimText(tariffKindOrId));
    if (t == "mixed") return t;
    if (categoryTariffCodeIsOneOf(t, {"hourly", "hour", "почасовой"})) return "hourly";
    if (categoryTariffCodeIsOneOf(t, {"daily", "day", "сутки"})) return "daily";
    if (categoryTariffCodeIsOneOf(t, {"night", "ночь", "ночной"})) return "night";
    static const std::array<std::pair<std::string_view, std::string_view>, 6> endings = {{
        {"_hourly", "hourly"},
        {"_daily", "daily"},
        {"_night", "night"},
        {"_week", "week"},
        {"_month", "month"},
        {"_day", "day"},
    }};
    for (const auto& [ending, word] : endings) {
        if (t.ends_with(ending)) return std::string(word);
    }
    return t;
}

}  // namespace nurv
