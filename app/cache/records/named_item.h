#pragma once
// An integer id with a name: the element of expense category lists.

#include "core/base/json.h"

#include <cstdint>
#include <string>

namespace nurv {

struct NamedItem {
    std::int64_t id = 0;
    std::string name;
};

// One expense_categories_cache row; a column of the wrong kind raises
// RowValueTypeError.
NamedItem namedItemFromRow(const Json& row);

// True unless the category's name is an encashment word; the legacy cash
// lists keep only such categories.
bool isOrdinaryExpenseCategory(const NamedItem& category);

}  // namespace nurv
