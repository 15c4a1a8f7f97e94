#pragma once
// The value readers by which cached entity payloads become record fields,
// the numeric ids that projected records carry, and the tests by which lists
// drop deleted and cancelled rows. A payload value is absent when the key is
// missing or holds null. None of these fails.

#include "cache/store/cached_entity_record.h"
#include "core/base/json.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// The value of a payload key, null when absent.
const Json& payloadValue(const CachedEntityRecord& row, std::string_view key);
// The text form of a payload key, empty when absent; not trimmed.
std::string payloadText(const CachedEntityRecord& row, std::string_view key);
// The same text trimmed, copied once.
std::string trimmedPayloadText(const CachedEntityRecord& row, std::string_view key);
// The trimmed text form of a value, copied once.
std::string trimmedValueText(const Json& value);
// The text form of a payload key, absent when absent; not trimmed.
std::optional<std::string> payloadOptionalText(const CachedEntityRecord& row, std::string_view key);

// A fixed list of the payload keys a projection reads, with a small hash
// table over them, so that one walk over a payload's members finds them all
// (instead of one search through the members per key). At most kMaxKeys.
class PayloadKeyTable {
public:
    static constexpr std::size_t kMaxKeys = 32;
    PayloadKeyTable(std::initializer_list<std::string_view> keys);
    std::size_t size() const { return count_; }
    // The index of `key` in the list, or size() when it is not listed.
    std::size_t indexOf(std::string_view key) const;

private:
    static constexpr std::size_t kSlots = 128;
    static std::size_t slotOf(std::string_view key);
    std::array<std::string_view, kMaxKeys> keys_{};
    std::array<std::uint8_t, kSlots> slots_{};  // index + 1, 0 for a free slot
    std::size_t count_ = 0;
};

// The members of one payload under the keys of a table: fields[i] is what
// payloadValue(row, key i) gives (the first member of that key, null when
// absent). The row must outlive it.
class PayloadFields {
public:
    PayloadFields(const CachedEntityRecord& row, const PayloadKeyTable& table);
    // Over a row that is dropped after its projection: takeText may move
    // its texts out.
    PayloadFields(CachedEntityRecord&& row, const PayloadKeyTable& table);
    const Json& operator[](std::size_t index) const;
    // The payload holds the key, even with null.
    bool contains(std::size_t index) const { return index < members_.size() && members_[index] != nullptr; }
    std::string text(std::size_t index) const;
    // text(index) trimmed, copied once.
    std::string trimmedText(std::size_t index) const;
    std::optional<std::string> optionalText(std::size_t index) const;
    // text(index); over a dropped row a text member's string is moved out
    // (the member is left an empty text), else copied.
    std::string takeText(std::size_t index);
    std::optional<std::string> takeOptionalText(std::size_t index);

private:
    std::array<const Json*, PayloadKeyTable::kMaxKeys> members_{};
    bool movable_ = false;
};

// An integer as it is; another number cut toward zero; a text trimmed, read
// as a decimal whole number, else as a real number (decimal comma allowed)
// rounded halves away from zero. Absent, blank or unreadable give `fallback`.
std::int64_t readRoundedWholeNumber(const Json& value, std::int64_t fallback = 0);
// readRoundedWholeNumber with fallback 0; below 1 gives absent.
std::optional<std::int64_t> readPositiveWholeNumber(const Json& value);
// A boolean as it is; anything else by its text form, trimmed and
// lower-cased: only "1", "true" and "yes" are true (so 1.0 and 2 are false).
bool readPayloadFlag(const Json& value);

// The stable positive 31-bit number of an entity id text. Every projected
// record takes it as its integer id, and references to other entities are
// turned into numbers the same way, so both sides agree.
std::int64_t entityNumber(std::string_view entityId);
// The same number through a small per-thread cache, for ids that repeat
// within a list (references, the rental of several items); a row's own
// distinct id is cheaper without it.
std::int64_t referencedEntityNumber(std::string_view entityId);
// The trimmed text form; empty gives absent, else its entity number.
std::optional<std::int64_t> optionalReferenceNumber(const Json& value);

// True when the operation is "delete", or the payload marks the row deleted
// (deleted_at, is_deleted, deleted, a status word, a local state word).
bool isDeletedRow(const CachedEntityRecord& row);
bool isLiveRow(const CachedEntityRecord& row);
// False when the payload's status, trimmed and lower-cased, is "cancelled",
// "canceled", "void" or "voided".
bool isNotCancelledRow(const CachedEntityRecord& row);
// Not deleted and not cancelled.
bool isLiveActiveRow(const CachedEntityRecord& row);

}  // namespace nurv
