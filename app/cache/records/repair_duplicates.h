#pragma once
// Collapsing the repair records that describe the same repair order (read
// from two caches, or entered twice with the same content) into one, the
// record the server knows preferred.

#include "cache/records/repair_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// One record per repair, groups in the order their key first appears. Two
// open orders without an assignee that share a key are both kept.
std::vector<RepairRecord> collapseDuplicateRepairRecords(const std::vector<RepairRecord>& repairs);
// The same, moving the kept records out of `repairs` instead of copying them.
std::vector<RepairRecord> collapseDuplicateRepairRecords(std::vector<RepairRecord>&& repairs);

// "local:" and the local repair id of an unconfirmed local row; else
// "content:" and the ten content parts; "open:"/"closed:" and the id for a
// repair without content.
std::string repairDedupKey(const RepairRecord& repair);

// True when `candidate` replaces `kept`.
bool preferRepairRecord(const RepairRecord& candidate, const RepairRecord& kept);

bool hasRepairAssignee(const RepairRecord& repair);

// Milliseconds since the epoch of the first of updated_at, closed_at and
// created_at that reads as a time; 0 when none does.
std::int64_t repairRecordLatestMillis(const RepairRecord& repair);

// The local minute ("2025-3-07T09:05" style, the year unpadded) of a time;
// an unreadable text itself, cut at 16 characters; nothing when blank.
std::optional<std::string> repairTimeKey(const std::optional<std::string>& text);

}  // namespace nurv
