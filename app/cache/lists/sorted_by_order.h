#pragma once
// A stable sort of large records that moves each record about once: the
// order is found on indices, then the records are moved into it in place.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

namespace nurv {

// Puts records[order[k]] at position k for every k, moving each record about
// once (cycle by cycle) instead of into a second list of the same size.
// `order` must hold each index once; it ends as 0, 1, 2, ...
template <typename Record>
void moveIntoOrder(std::vector<Record>& records, std::vector<std::size_t>& order) {
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        Record first = std::move(records[start]);
        std::size_t at = start;
        while (order[at] != start) {
            const std::size_t from = order[at];
            records[at] = std::move(records[from]);
            order[at] = at;
            at = from;
        }
        records[at] = std::move(first);
        order[at] = at;
    }
}

template <typename Record, typename Before>
std::vector<Record> sortedByOrder(std::vector<Record> records, Before before) {
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return before(records[a], records[b]); });
    moveIntoOrder(records, order);
    return records;
}

}  // namespace nurv
