#pragma once
// The category a spare part or shop item is shown under, the category guessed
// from a part's name, and the text keys by which parts are compared and
// found (article key, part key). Pure functions, shared by the repair
// pickers, the stock operations and the shop.

#include "cache/records/part_stock_record.h"

#include <string>
#include <string_view>

namespace nurv {

inline constexpr const char* kNoPartCategory = "Без категории";

// Lower-cased with "ё" as "е", the text holds one of the accessory stems
// ("аксесс", "шлем", "фонар", ...).
bool isAccessoryPartName(std::string_view text);

// A rim, spoke, tyre, tube or wheel; "монтажная лопат…" and the wheel as a
// mere place ("для колес", "заднего колеса", ...) are not.
bool isWheelPart(std::string_view name);

// The first category whose stems the lower-cased name holds, in a fixed
// order; "Без категории" when none does.
std::string guessPartCategoryFromName(std::string_view text);

// The trimmed category, the wheel categories as "Колёса"; an empty one
// "Колёса" for a wheel part's name, else "Без категории".
std::string partCategoryDisplay(std::string_view category, std::string_view name);

// The part's own category as displayed, else the one guessed from its name
// and article.
std::string partDisplayCategory(const PartStockRecord& part);

// Trimmed, lower-cased, everything outside 0-9, a-z, а-я and ё removed:
// "AB-12" and "ab 12" both give "ab12".
std::string compactArticleKey(std::string_view text);

// The part's server reference trimmed, else "part-name:" and its name in the
// catalogue text form.
std::string partKey(const PartStockRecord& part);

}  // namespace nurv
