#pragma once
// A stable sort of large records that moves each record once: the order is
// found on indices, then the records are moved into it.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

namespace nurv {

template <typename Record, typename Before>
std::vector<Record> sortedByOrder(std::vector<Record> records, Before before) {
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return before(records[a], records[b]); });
    std::vector<Record> sorted;
    sorted.reserve(records.size());
    for (std::size_t index : order) sorted.push_back(std::move(records[index]));
    return sorted;
}

}  // namespace nurv
