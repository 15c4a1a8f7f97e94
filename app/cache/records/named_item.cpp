/*
 * Reads an id and name pair from a row and judges categories by name alone, so renaming one can
 * change whether it counts as ordinary.
 */
#include "cache/records/named_item.h"

#include "cache/records/values/strict_row_values.h"
#include "core/words/cash_category_words.h"

namespace nurv {

NamedItem namedItemFromRow(const Json& row) {
    return NamedItem{strictRowInteger(row, "id"), strictRowText(row, "name")};
}

bool isOrdinaryExpenseCategory(const NamedItem& category) { return !isEncashmentText(category.name); }

}  // namespace nurv
