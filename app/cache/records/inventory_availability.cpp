#include "cache/records/inventory_availability.h"

#include "core/base/text.h"

namespace nurv {

bool isInventoryItemAvailable(const InventoryItemRecord& item) {
    const std::string status = toLowerText(trimText(item.status));
    return status.empty() || status == "free" || status == "available";
}

}  // namespace nurv
