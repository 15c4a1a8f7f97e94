#pragma once
// Whether a repair order is still open, by its status word and closing time.

#include "cache/records/repair_record.h"

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// With s the trimmed, lower-cased status: open when s is an open word other
// than "pending" (even with a closing time); else closed when closed_at is
// not blank; else open for "pending"; closed for a closed word; open for any
// other word, the empty one included.
bool isRepairOrderOpen(std::string_view status, const std::optional<std::string>& closedAt);
bool isRepairOrderOpen(const RepairRecord& repair);
// The status, trimmed and lower-cased, is a closing word of repairs
// (closed, completed, cancelled, issued, done, paid and the Russian forms).
bool isClosingRepairStatus(std::string_view status);

}  // namespace nurv
