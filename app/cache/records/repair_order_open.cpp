#include "cache/records/repair_order_open.h"

#include "core/base/text.h"

#include <algorithm>
#include <array>

namespace nurv {

namespace {

constexpr std::array<std::string_view, 17> kOpenRepairStatuses = {
    "active", "accepted", "created", "in progress", "in-progress", "in_progress", "in work",      "in-work", "in_work",
    "new",    "open",     "pending", "ready",       "received",    "repair",      "repair_ready", "work"};

constexpr std::array<std::string_view, 12> kRepairOrderOpenClosedRepairStatuses = {
    "closed", "completed", "cancelled", "canceled", "issued",   "done",
    "paid",   "выдан",     "закрыт",    "закрыта",  "завершен", "завершена"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

bool isRepairOrderOpen(std::string_view status, const std::optional<std::string>& closedAt) {
    const std::string s = normalizedKey(status);
    const bool openWord = contains(kOpenRepairStatuses, s);
    if (openWord && s != "pending") return true;
    if (closedAt && !isBlank(*closedAt)) return false;
    if (openWord) return true;
    return !contains(kRepairOrderOpenClosedRepairStatuses, s);
}

bool isRepairOrderOpen(const RepairRecord& repair) { return isRepairOrderOpen(repair.status, repair.closed_at); }

bool isClosingRepairStatus(std::string_view status) {
    return contains(kRepairOrderOpenClosedRepairStatuses, normalizedKey(status));
}

}  // namespace nurv
