/*
 * Looks a name up in the fixed list by exact, case-sensitive comparison.
 */
#include "sync/pull/cash_table_group.h"

#include <algorithm>

namespace nurv {

bool isCashTableGroupMember(std::string_view name) {
    return std::find(cashTableGroup.begin(), cashTableGroup.end(), name) != cashTableGroup.end();
}

}  // namespace nurv
