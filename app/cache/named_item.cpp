/*
 * Reads an id and name pair from a row and tells ordinary expense categories from encashment ones
 * by name.
 */
#include "cache/named_item.h"

#include "cache/strict_row_values.h"
#include "core/cash_category_words.h"

namespace nurv {

NamedItem namedItemFromRow(const Json& row) {
    return NamedItem{strictRowInteger(row, "id"), strictRowText(row, "name")};
}

bool isOrdinaryExpenseCategory(const NamedItem& category) { return !isEncashmentText(category.name); }

}  // namespace nurv
