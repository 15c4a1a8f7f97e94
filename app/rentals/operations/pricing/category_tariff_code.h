#pragma once
// Tariff codes of a category for a tariff kind, and the kind word of a kind
// or tariff code: how a form's kind finds the category tariff it means.

#include <string>

namespace nurv {

// A custom code (^ct_[a-z0-9_]{1,29}$, after trim and lower-case) unchanged;
// else the built-in code of the category (adult, child, sup) for the kind
// word; else the kind trimmed and lower-cased.
std::string categoryTariffCode(const std::string& categoryKey, const std::string& tariffKind);

// "mixed", "hourly", "daily", "night" from the words, then by the code's
// ending (_hourly, _daily, _night, _week, _month, _day); else the text
// trimmed and lower-cased.
std::string tariffKindWord(const std::string& tariffKindOrId);

// True for "^ct_[a-z0-9_]{1,29}$".
bool isCustomCategoryTariffCode(const std::string& text);

}  // namespace nurv
