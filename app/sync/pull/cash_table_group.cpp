#include "sync/pull/cash_table_group.h"

#include <algorithm>

namespace nurv {

bool isCashTableGroupMember(std::string_view name) {
    return std::find(kCashTableGroup.begin(), kCashTableGroup.end(), name) != kCashTableGroup.end();
}

}  // namespace nurv
