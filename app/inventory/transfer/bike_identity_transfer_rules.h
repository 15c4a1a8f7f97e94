#pragma once
// Which cards may take part in moving a printed number and QR sticker from a
// sold or written-off bike to a new one, how the old card is found by the
// digits of its sticker, and when the confirmation may be sent.

#include "cache/records/inventory_item_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kIdentityTransferWord = "ПЕРЕНЕСТИ";
inline constexpr std::size_t kIdentityTransferReasonMin = 3;
inline constexpr std::size_t kIdentityTransferReasonMax = 1000;

// No local state, a server id and a revision, available, and the status
// exactly "free" or "available".
bool isIdentityTransferTarget(const InventoryItemRecord& unit);
// Classified "sold" or "written_off".
bool isSoldOrWrittenOff(const InventoryItemRecord& unit);
// Sold or written off, no local state, a number, a server id and a
// revision, and another bike than the target.
bool isIdentityTransferSource(const InventoryItemRecord& unit, const InventoryItemRecord& target);
// The bikes passing the source test, by inventory number ascending.
std::vector<InventoryItemRecord> identityTransferCandidates(const std::vector<InventoryItemRecord>& bikes,
                                                            const InventoryItemRecord& target);

// The trimmed digits read as an integer, none when they are not one.
std::optional<std::int64_t> readIdentitySourceNumber(const std::string& text);
// The one candidate with that number that still passes the source test;
// none for no number, no such card or several.
std::optional<InventoryItemRecord> matchIdentitySourceCard(const std::string& text, const InventoryItemRecord& target,
                                                           const std::vector<InventoryItemRecord>& candidates);

// "Кратко укажите причину" while the reason is not empty and its trimmed
// text is shorter than 3 characters; none otherwise.
std::optional<std::string> identityTransferReasonError(const std::string& reason);
// No blockers, a trimmed reason of 3 to 1000 characters and the trimmed
// confirmation exactly the upper-case word.
bool canSubmitIdentityTransfer(bool hasBlockers, const std::string& reason, const std::string& confirmation);

}  // namespace nurv
