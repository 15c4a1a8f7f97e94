/*
 * Turns category ids, kind words and free text into the kind or label shown for an inventory item.
 * Exact ids and kind words are recognised first, the registry supplies the current name, and
 * guessing from words is the last resort. Kind matching works on trimmed, lower-cased text, while
 * ids are matched as written. Nothing is kept between calls, so a label can change as soon as the
 * registered catalog does.
 */
#include "cache/records/projections/inventory_category_labels.h"

#include "cache/records/projections/inventory_category_registry.h"
#include "core/base/text.h"

#include <initializer_list>

namespace nurv {

namespace {

constexpr std::string_view kIdPrefix = "ic_";
constexpr std::size_t kIdDigits = 32;

bool containsAny(const std::string& text, std::initializer_list<std::string_view> words) {
    for (std::string_view word : words) {
        if (text.find(word) != std::string::npos) return true;
    }
    return false;
}

std::string defaultCategoryName(std::string_view kind) {
    if (kind == "child") return "Прокат детский";
    if (kind == "sup") return "Сапборды";
    return "Прокат взрослый";
}

// The registry's name of the kind of the first text that names one.
std::optional<std::string> registryNameOfKind(std::string_view first, std::string_view second) {
    // The second text is consulted only when the first names no kind at all, not when the registry
    // lacks a name for the first one's kind.
    std::optional<std::string> kind = categoryKindOfText(first);
    if (!kind) kind = categoryKindOfText(second);
    if (!kind) return std::nullopt;
    return categoryRegistryName(*kind);
}

}  // namespace

bool isInventoryCategoryId(std::string_view text) {
    // The length test comes first, so the loop below sees exactly 32 characters. Nothing is
    // trimmed, and upper-case digits are refused.
    if (text.size() != kIdPrefix.size() + kIdDigits || !text.starts_with(kIdPrefix)) return false;
    for (char c : text.substr(kIdPrefix.size())) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

bool isInventoryCategoryKind(std::string_view text) {
    const std::string key = toLowerText(trimText(text));
    return key == "adult" || key == "child" || key == "sup";
}

bool isInventoryCategoryReference(std::string_view text) {
    return isInventoryCategoryKind(text) || isInventoryCategoryId(text);
}

std::optional<std::string> categoryKindOfText(std::string_view text) {
    const std::string key = toLowerText(trimText(text));
    // The Russian literals here are the lower-cased names of defaultCategoryName. Change both
    // together, or a stored default name no longer maps back to its kind.
    if (key == "adult" || key == "прокат взрослый") return "adult";
    if (key == "child" || key == "прокат детский") return "child";
    if (key == "sup" || key == "сапборды") return "sup";
    return std::nullopt;
}

std::string inventoryCategoryKindFromText(std::string_view text) {
    const std::string lower = toLowerText(trimText(text));
    // Paddle board words are tested before the youth words, so "детский сапборд" gives "sup", not
    // "child".
    if (containsAny(lower, {"сап", "sup", "sapboard", "paddleboard", "paddle board"})) return "sup";
    // A child seat ("детское кресло") is not a children's bike.
    if (lower.find("дет") != std::string::npos && lower.find("кресл") == std::string::npos) return "child";
    if (containsAny(lower, {"child", "kid", "junior", "подрост", "teen", "bmx"})) return "child";
    return "adult";
}

std::string bikePriceGroupLabel(std::string_view text) {
    return defaultCategoryName(inventoryCategoryKindFromText(text));
}

std::string inventoryCategoryForForm(std::string_view category) {
    const std::string text = trimText(category);
    // Only the exact lower-case words pass here. "Sup" goes on to the registry names and, when
    // none matches, still ends as "sup" by the word rule.
    if (text == "adult" || text == "child" || text == "sup" || isInventoryCategoryId(text)) return text;
    if (const std::optional<InventoryCategoryCatalog> catalog = currentCategoryRegistry()) {
        for (const InventoryCategory& entry : catalog->categories) {
            if (entry.name == text) return entry.id;
        }
    }
    return inventoryCategoryKindFromText(text);
}

std::string guessCategoryKind(std::string_view category, std::string_view priceGroup) {
    if (isInventoryCategoryId(category)) return std::string(category);
    // Either text can decide: "adult" with the price group "Детский" gives "child". The blank
    // keeps the end of one text and the start of the other from joining into a word.
    std::string joined(category);
    joined += ' ';
    joined += priceGroup;
    return inventoryCategoryKindFromText(joined);
}

std::string inventoryCategoryDisplayName(std::string_view category, std::string_view priceGroup) {
    const std::string categoryText(category);
    if (std::optional<std::string> name = categoryRegistryName(categoryText)) return *name;
    if (isInventoryCategoryId(category)) {
        std::string group = trimText(priceGroup);
        if (!group.empty()) return group;
        // Skips the prefix and takes eight digits: an id starting "ic_0123abcd" gives "Категория
        // 0123abcd".
        return "Категория " + categoryText.substr(kIdPrefix.size(), 8);
    }
    if (std::optional<std::string> name = registryNameOfKind(category, priceGroup)) return *name;
    // An id has already returned above, so the guess is one of the three kind words here.
    return defaultCategoryName(guessCategoryKind(category, priceGroup));
}

std::string inventoryCategoryKeyOfItem(const InventoryItemRecord& item) {
    if (std::optional<std::string> name = categoryRegistryName(item.category)) return *name;
    // An unknown id skips the kind lookup, so its stored name is shown as it is, even when that
    // name is also a kind's default name.
    if (!isInventoryCategoryId(item.category)) {
        if (std::optional<std::string> name = registryNameOfKind(item.category, item.category_name)) return *name;
    }
    if (!isBlank(item.category_name)) return item.category_name;
    return item.category;
}

}  // namespace nurv
