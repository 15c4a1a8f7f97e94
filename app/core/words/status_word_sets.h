#pragma once
// The shared status vocabulary: the words that mark a repair as open or
// closed, a rental or a cash shift as finished, a row as voided, and the
// entity types of repair money. Each test uses its own set; they differ on
// purpose. Members are trimmed, lower-cased words.

#include <array>
#include <string_view>

namespace nurv {

inline constexpr std::array<std::string_view, 17> openRepairStatuses = {
    "active", "accepted", "created", "in progress", "in-progress", "in_progress", "in work",      "in-work", "in_work",
    "new",    "open",     "pending", "ready",       "received",    "repair",      "repair_ready", "work"};

inline constexpr std::array<std::string_view, 12> closedRepairStatuses = {
    "closed", "completed", "cancelled", "canceled", "issued",   "done",
    "paid",   "выдан",     "закрыт",    "закрыта",  "завершен", "завершена"};

inline constexpr std::array<std::string_view, 15> finishedRentalStatuses = {
    "canceled", "cancelled", "closed",  "completed", "done",     "finished",  "paid",     "returned",
    "закрыт",   "закрыта",   "закрыто", "завершен",  "завершён", "завершена", "завершено"};

inline constexpr std::array<std::string_view, 11> closedShiftStatuses = {
    "closed",  "completed", "done",     "finished",  "закрыт",   "закрыта",
    "закрыто", "завершен",  "завершён", "завершена", "завершено"};

inline constexpr std::array<std::string_view, 6> voidedRowStatuses = {"cancelled", "canceled", "void",
                                                                      "voided",    "deleted",  "removed"};

inline constexpr std::array<std::string_view, 2> repairMoneyEntityTypes = {"repair_refund", "repair_prepayment"};

template <std::size_t N>
bool isStatusWordIn(const std::array<std::string_view, N>& words, std::string_view normalisedStatus) {
    for (std::string_view word : words) {
        if (word == normalisedStatus) return true;
    }
    return false;
}

}  // namespace nurv
