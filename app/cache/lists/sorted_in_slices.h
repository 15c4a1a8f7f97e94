#pragma once
// A stable sort in slices with a turn of the event loop between them, for a
// pass that must not hold the loop for a long sort: runs of a slice's size
// are sorted one per slice (a run in order already is left as it is), then
// merged pairwise, a slice's worth of items at a time, unless they follow
// one another in order already. Runs sorted stably and merged taking the
// left run's item among equals give exactly what std::stable_sort gives.

#include "core/async/event_loop_turns.h"

#include <QCoroTask>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace nurv {

// Sorts `items` as std::stable_sort(items, before) would, sorting or merging
// at most `itemsPerSlice` items between two turns. False when the turns
// stop meanwhile; `items` are then left in no order, some moved from. The
// caller keeps `items` alive until the sort ends.
template <typename T, typename Before>
QCoro::Task<bool> stableSortInSlices(std::vector<T>& items, Before before, EventLoopTurns& turns,
                                     std::size_t itemsPerSlice) {
    const std::size_t slice = std::max<std::size_t>(itemsPerSlice, 1);
    const std::size_t count = items.size();
    for (std::size_t from = 0; from < count; from += slice) {
        if (from > 0) {
            const bool turned = co_await turns.next();
            if (!turned) co_return false;
        }
        const auto begin = items.begin() + static_cast<std::ptrdiff_t>(from);
        const auto end = begin + static_cast<std::ptrdiff_t>(std::min(slice, count - from));
        if (!std::is_sorted(begin, end, before)) std::stable_sort(begin, end, before);
    }
    // Runs that already follow one another need no merge.
    bool inOrder = true;
    for (std::size_t from = slice; from < count && inOrder; from += slice)
        inOrder = !before(items[from], items[from - 1]);
    if (inOrder) co_return true;
    for (std::size_t width = slice; width < count; width *= 2) {
        const bool beforePass = co_await turns.next();
        if (!beforePass) co_return false;
        std::vector<T> merged;
        merged.reserve(count);
        for (std::size_t left = 0; left < count; left += 2 * width) {
            const std::size_t middle = std::min(left + width, count);
            const std::size_t right = std::min(left + 2 * width, count);
            std::size_t a = left;
            std::size_t b = middle;
            while (a < middle || b < right) {
                const bool fromRight = a == middle || (b < right && before(items[b], items[a]));
                merged.push_back(std::move(items[fromRight ? b++ : a++]));
                if (merged.size() % slice != 0 || merged.size() == count) continue;
                const bool inPass = co_await turns.next();
                if (!inPass) co_return false;
            }
        }
        items = std::move(merged);
    }
    co_return true;
}

}  // namespace nurv
