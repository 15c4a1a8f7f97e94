/*
 * Sorts free-text item statuses into free, sold, written off, in repair and busy. Busy is what
 * remains once the other tests have said no, so a new status word counts as busy until one of them
 * knows it. serverBikeStatus separately maps local words to payload words.
 */
#include "cache/records/inventory_availability.h"

#include "core/base/text.h"

namespace nurv {

bool isInventoryItemAvailable(const InventoryItemRecord& item) {
    const std::string status = toLowerText(trimText(item.status));
    // Only the local and server words for free: a unit whose status is any
    // other text counts as occupied, so it cannot be deleted or rented out.
    return status.empty() || status == "free" || status == "available";
}

bool isWrittenOffStatus(std::string_view status) {
    const std::string lower = toLowerText(status);
    return lower == "written_off" || lower.find("списан") != std::string::npos;
}

bool isInventoryItemSold(const InventoryItemRecord& item) {
    const std::string status = toLowerText(trimText(item.status));
    // Matching the stem also catches longer forms, such as "продана".
    return status == "sold" || status == "sale" || status.find("продан") != std::string::npos;
}

bool isBikeMarkedBusy(const InventoryItemRecord& item) {
    if (isInventoryItemAvailable(item) || isInventoryItemSold(item)) return false;
    // Trimmed here because isWrittenOffStatus lower-cases but does not trim, so " written_off"
    // passed raw would miss the exact word.
    const std::string status = toLowerText(trimText(item.status));
    if (isWrittenOffStatus(status)) return false;
    return !(status == "repair" || status == "in_repair" || status.find("ремонт") != std::string::npos);
}

InventoryItemRecord copyBikeAsFree(const InventoryItemRecord& item) {
    InventoryItemRecord free = item;
    free.status = "free";
    return free;
}

std::string serverBikeStatus(std::string_view status) {
    const std::string word = toLowerText(trimText(status));
    if (word.empty() || word == "free" || word == "available") return "available";
    if (word == "rented" || word == "busy" || word == "occupied") return "rented";
    if (word == "repair" || word == "maintenance") return "maintenance";
    // "reserved" and words unknown here go out trimmed and lower-cased: " Reserved " becomes
    // "reserved".
    return word;
}

}  // namespace nurv
