/*
 * Splits a comma-separated list and tallies the pieces that are valid ids, silently passing over
 * the others, so one bad piece does not spoil the rest.
 */
#include "repairs/operations/vocabulary/repair_id_lists.h"

#include "core/base/text.h"

#include <algorithm>
#include <optional>

namespace nurv {

namespace {

std::optional<std::int64_t> positiveIdOfPiece(const std::string& piece) {
    const std::string t = trimText(piece);
    if (t.empty()) return std::nullopt;
    std::size_t at = 0;
    if (t[0] == '+' || t[0] == '-') at = 1;
    if (at == t.size()) return std::nullopt;
    for (std::size_t i = at; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return std::nullopt;
    // Eighteen digits always fit int64, so stoll cannot throw for range. Leading zeros count
    // toward the limit.
    if (t.size() - at > 18) return std::nullopt;
    const std::int64_t value = std::stoll(t);
    // Zero and negative numbers get past the digit test and are dropped here; "+3" and "03" both
    // mean id 3.
    return value > 0 ? std::optional<std::int64_t>(value) : std::nullopt;
}

}  // namespace

RepairQuantities countIdList(const std::string& text) {
    RepairQuantities counts;
    std::size_t start = 0;
    // start may equal the size: after a trailing comma, or for an empty text, the last piece is
    // empty and counts nothing.
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (const std::optional<std::int64_t> id = positiveIdOfPiece(piece)) {
            // The list is the server's: a repeated id counts up to the bound.
            std::int64_t& count = counts[*id];
            count = std::min(count + 1, kRepairLineMaxCount);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return counts;
}

}  // namespace nurv
