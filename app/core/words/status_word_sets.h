#pragma once
// The status words that mark a repair, a rental or a cash shift as finished.
// Each test uses its own set; they differ on purpose.

#include <array>
#include <string_view>

namespace nurv {

inline constexpr std::array<std::string_view, 12> kClosedRepairStatuses = {
    "closed", "completed", "cancelled", "canceled", "issued",   "done",
    "paid",   "выдан",     "закрыт",    "закрыта",  "завершен", "завершена"};

inline constexpr std::array<std::string_view, 15> kFinishedRentalStatuses = {
    "canceled", "cancelled", "closed",  "completed", "done",     "finished",  "paid",     "returned",
    "закрыт",   "закрыта",   "закрыто", "завершен",  "завершён", "завершена", "завершено"};

inline constexpr std::array<std::string_view, 11> kClosedShiftStatuses = {
    "closed",  "completed", "done",     "finished",  "закрыт",   "закрыта",
    "закрыто", "завершен",  "завершён", "завершена", "завершено"};

template <std::size_t N>
bool isStatusWordIn(const std::array<std::string_view, N>& words, std::string_view normalisedStatus) {
    for (std::string_view word : words) {
        if (word == normalisedStatus) return true;
    }
    return false;
}

}  // namespace nurv
