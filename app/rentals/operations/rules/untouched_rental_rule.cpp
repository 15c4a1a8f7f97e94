/*
 * Decides whether a rental's items still count as untouched by comparing their status words with
 * two fixed lists and looking at their marks. The comparison is exact, so statuses must arrive
 * already normalised as UntouchedRuleItem describes.
 */
#include "rentals/operations/rules/untouched_rental_rule.h"

#include <algorithm>
#include <array>

namespace nurv {

namespace {

constexpr std::array<std::string_view, 4> kUntouchedOpenStatuses = {"active", "open", "started", "rented"};
constexpr std::array<std::string_view, 14> kFinishedItemStatuses = {
    "cancelled", "canceled", "completed", "closed",  "done",     "finished",  "paid",
    "returned",  "закрыт",   "закрыта",   "закрыто", "завершен", "завершена", "завершено"};

template <std::size_t N>
bool isWordOf(const std::array<std::string_view, N>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

bool isUntouchedOpenItem(const UntouchedRuleItem& item) {
    return isWordOf(kUntouchedOpenStatuses, item.status) && !item.closingMarked && !item.reopened;
}

bool isFinishedItemStatusWord(std::string_view status) { return isWordOf(kFinishedItemStatuses, status); }

bool isUntouchedOpenRentalItems(const std::vector<UntouchedRuleItem>& items) {
    if (items.empty()) return false;
    bool anyOpen = false;
    for (const UntouchedRuleItem& item : items) {
        if (item.reopened) return false;
        const bool open = isUntouchedOpenItem(item);
        // An open status with a closing mark fails here too, because "active" is not a finished
        // word; so does a status in neither list.
        if (!open && !isFinishedItemStatusWord(item.status)) return false;
        anyOpen = anyOpen || open;
    }
    // Finished items alone are not enough: "active" with "returned" gives true, two "returned"
    // give false.
    return anyOpen;
}

}  // namespace nurv
