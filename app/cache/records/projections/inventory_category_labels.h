#pragma once
// How the application names an inventory item's category: the name stored
// when an item is projected and the label that lists, filters, records and
// pickers show. Both prefer the current category registry.

#include "cache/records/inventory_item_record.h"

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// Exactly "ic_" followed by 32 lower-case hexadecimal digits.
bool isInventoryCategoryId(std::string_view text);

// "adult", "child" or "sup", trimmed, any case.
bool isInventoryCategoryKind(std::string_view text);
// A kind word or a category id.
bool isInventoryCategoryReference(std::string_view text);
// "adult", "child" or "sup" for the kind word or its default name (trimmed,
// any case, whole text only); absent otherwise.
std::optional<std::string> categoryKindOfText(std::string_view text);

// The kind of a free category text, on its trimmed lower-cased form: "sup"
// for the paddle board words, "child" for "дет" without "кресл" or one of
// the youth words, else "adult".
std::string inventoryCategoryKindFromText(std::string_view text);
// The same rule as the bike card names it: the word class of a bike's
// category and name.
inline std::string classifyBikeCategoryWord(std::string_view text) { return inventoryCategoryKindFromText(text); }
// "Прокат взрослый", "Прокат детский" or "Сапборды" for the kind of a text.
std::string bikePriceGroupLabel(std::string_view text);
// What the inventory card's category field shows for a stored category: a
// kind word or category id unchanged, else the id of the current registry's
// category of that exact name, else the kind of the text.
std::string inventoryCategoryForForm(std::string_view category);

// A category id is returned unchanged; otherwise the kind guessed from the
// words of the category text and the price group: "sup", "child" (a child
// seat is not a children's bike) or "adult".
std::string guessCategoryKind(std::string_view category, std::string_view priceGroup);

// The category name stored in a projected item: the registry's name, for an
// unknown id the price group or "Категория " and eight digits of the id, the
// registry's name of the kind, else the default name of the guessed kind.
std::string inventoryCategoryDisplayName(std::string_view category, std::string_view priceGroup);

// The category label of an item. Unlike the display name it never invents a
// name: without a registry entry it is the stored name, else the category.
std::string inventoryCategoryKeyOfItem(const InventoryItemRecord& item);

}  // namespace nurv
