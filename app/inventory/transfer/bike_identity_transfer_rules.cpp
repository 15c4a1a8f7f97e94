/*
 * Pure checks over inventory records decide which bikes may give up their number and which may
 * take one, and turn typed sticker digits into a single card. identityTransferCandidates filters
 * with the source test that matchIdentitySourceCard applies again at lookup, so a list built
 * earlier or for another target still cannot yield an unfit card. The last two functions judge the
 * typed texts: one gives the message to show, the other decides whether sending is allowed.
 */
#include "inventory/transfer/bike_identity_transfer_rules.h"

#include "cache/records/inventory_availability.h"
#include "core/base/text.h"
#include "rentals/operations/rules/bike_availability.h"

#include <algorithm>
#include <charconv>

namespace nurv {

namespace {

// Any non-blank local_state turns the card down, whatever it says; a blank local_ref or a revision
// of 0 does too.
bool identityCardHasServerSide(const InventoryItemRecord& unit) {
    return trimText(unit.local_state).empty() && !trimText(unit.local_ref.value_or(std::string())).empty() &&
           unit.revision > 0;
}

}  // namespace

bool isIdentityTransferTarget(const InventoryItemRecord& unit) {
    if (!identityCardHasServerSide(unit) || !isInventoryItemAvailable(unit)) return false;
    const std::string status = toLowerText(trimText(unit.status));
    return status == "free" || status == "available";
}

bool isSoldOrWrittenOff(const InventoryItemRecord& unit) {
    const std::string status = bikeAvailabilityStatus(unit);
    return status == "sold" || status == "written_off";
}

bool isIdentityTransferSource(const InventoryItemRecord& unit, const InventoryItemRecord& target) {
    // The optional number is tested before it is dereferenced, and 0 or a negative number counts
    // as none.
    return isSoldOrWrittenOff(unit) && identityCardHasServerSide(unit) && unit.inventory_number &&
           *unit.inventory_number > 0 && !isSameBike(unit, target);
}

std::vector<InventoryItemRecord> identityTransferCandidates(const std::vector<InventoryItemRecord>& bikes,
                                                            const InventoryItemRecord& target) {
    std::vector<InventoryItemRecord> candidates;
    for (const InventoryItemRecord& bike : bikes)
        if (isIdentityTransferSource(bike, target)) candidates.push_back(bike);
    // The sort is stable, so cards sharing a number keep their order from bikes.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const InventoryItemRecord& a, const InventoryItemRecord& b) {
                         return a.inventory_number.value_or(0) < b.inventory_number.value_or(0);
                     });
    return candidates;
}

std::optional<std::int64_t> readIdentitySourceNumber(const std::string& text) {
    const std::string digits = trimText(text);
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    const char* end = digits.data() + digits.size();
    // from_chars stops at the first character it cannot read: "12a" yields 12 but leaves ptr short
    // of end, so it is refused. A leading plus and a value beyond 64 bits are refused too, while
    // "0042" gives 42.
    const auto [ptr, error] = std::from_chars(digits.data(), end, value);
    if (error != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::optional<InventoryItemRecord> matchIdentitySourceCard(const std::string& text, const InventoryItemRecord& target,
                                                           const std::vector<InventoryItemRecord>& candidates) {
    const std::optional<std::int64_t> number = readIdentitySourceNumber(text);
    if (!number) return std::nullopt;
    std::optional<InventoryItemRecord> match;
    for (const InventoryItemRecord& candidate : candidates) {
        if (candidate.inventory_number != number || !isIdentityTransferSource(candidate, target)) continue;
        if (match) return std::nullopt;  // two cards with one number: no match
        match = candidate;
    }
    return match;
}

std::optional<std::string> identityTransferReasonError(const std::string& reason) {
    // An untouched field shows no message, though canSubmitIdentityTransfer still refuses it.
    // Three spaces are not empty, trim to length 0 and do get the message.
    if (reason.empty()) return std::nullopt;
    if (utf16Length(trimText(reason)) < kIdentityTransferReasonMin) return std::string("Кратко укажите причину");
    return std::nullopt;
}

bool canSubmitIdentityTransfer(bool hasBlockers, const std::string& reason, const std::string& confirmation) {
    // Length is counted in UTF-16 units after trimming, both bounds included: " ok " counts 2 and
    // is refused.
    const std::size_t length = utf16Length(trimText(reason));
    return !hasBlockers && length >= kIdentityTransferReasonMin && length <= kIdentityTransferReasonMax &&
           trimText(confirmation) == kIdentityTransferWord;
}

}  // namespace nurv
