#pragma once
// What the two catalogue editor panels show and allow: the service price
// item editor ("Позиция прайса") and the spare part editor ("Складская
// позиция"). Their owners keep the form texts and perform the operations;
// these are the panels' pure rules, table-tested.

#include "cache/goods/part_categories.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// --- service price item editor ---

struct ServicePriceItemTexts {
    std::string name;
    std::string category;
    std::string description;
    std::string price;
    std::string minutes;
};

struct ServicePriceItemEditorInputs {
    ServicePriceItemTexts texts;
    // The edited service's id; none for a new one.
    std::optional<std::string> editedServiceId;
    std::vector<std::string> categoryNames;
    bool busy = false;
    // The category list can be edited (the catalogue engine serves it).
    bool categoryListEditable = false;
};

// The category names, then the current category when it is not empty and
// not among them.
std::vector<std::string> serviceCategoryChoices(const std::vector<std::string>& names, const std::string& current);

// --- spare part editor ---

struct SparePartTexts {
    std::string name;
    std::string article;
    std::string category;
    std::string description;
    std::string quantity;
    std::string purchasePrice;
    std::string salePrice;
};

struct SparePartPoint {
    std::int64_t id = 0;
    std::string name;
};

struct SparePartEditorInputs {
    SparePartTexts texts;
    std::optional<std::string> editedPartId;  // none for a new part
    // Always holding "Без категории".
    std::vector<std::string> categoryNames;
    std::vector<SparePartPoint> points;
    std::optional<std::int64_t> chosenPointId;
    bool mayCreateParts = false;
    bool mayEditParts = false;
    // The user is an administrator login.
    bool administrator = false;
    bool busy = false;
    bool categoryListEditable = false;
};

// Everything the spare part panel derives from its inputs.
struct SparePartEditorState {
    bool isNew = true;
    bool writable = false;
    bool saveEnabled = false;
    bool newActionEnabled = false;
    bool pointSelectShown = false;
    bool pointSelectEnabled = false;
    bool pointNoteShown = false;
    bool fieldsEnabled = false;  // name, article, category, description, prices
    bool quantityEnabled = false;
    bool quantityNoteShown = false;
    std::string shownCategory;
    std::string categoryKey;  // "part-category-" + shown category
    std::string submitLabel;  // "Добавить запчасть", "Сохранить запчасть", "Только просмотр"
    std::string title;  // "Новая запчасть" or "Запчасть"
};

// The category text when it is one of the names, else "Без категории".
std::string sparePartShownCategory(const std::string& category, const std::vector<std::string>& names);

SparePartEditorState sparePartEditorState(const SparePartEditorInputs& inputs);

}  // namespace nurv
