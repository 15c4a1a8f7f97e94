/*
 * Turns loosely typed payload members into texts, numbers and flags, and tells deleted and
 * cancelled rows from live ones. Single-key readers search the payload through rowValue. Code that
 * needs several keys builds a PayloadKeyTable once and a PayloadFields per row, which walks the
 * members and is then read by index, so table and indexes must agree. The row tests at the end
 * work this way. PayloadFields keeps pointers into the row and copies nothing until a text is
 * asked for.
 */
#include "cache/records/values/payload_values.h"

#include "cache/records/values/row_value_rules.h"
#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "core/json/lenient_values.h"

#include <array>
#include <cassert>
#include <functional>

namespace nurv {

namespace {

bool isOneOfWords(std::string_view word, std::initializer_list<std::string_view> words) {
    for (const std::string_view candidate : words) {
        if (word == candidate) return true;
    }
    return false;
}

}  // namespace

const Json& payloadValue(const CachedEntityRecord& row, std::string_view key) { return rowValue(row.payload, key); }

std::string payloadText(const CachedEntityRecord& row, std::string_view key) {
    return coerceRowText(payloadValue(row, key));
}

std::string trimmedValueText(const Json& value) {
    if (value.is_string()) return std::string(trimmedView(value.get_ref<const std::string&>()));
    return trimText(coerceRowText(value));
}

std::string trimmedPayloadText(const CachedEntityRecord& row, std::string_view key) {
    return trimmedValueText(payloadValue(row, key));
}

std::optional<std::string> payloadOptionalText(const CachedEntityRecord& row, std::string_view key) {
    return coerceRowTextOrNull(payloadValue(row, key));
}

// Keys go into an open-addressed table with linear probing. At most 32 of the 128 slots fill, so a
// probe always reaches a free slot and ends. Only views are stored: the characters behind the keys
// must outlive the table, as string literals do.
PayloadKeyTable::PayloadKeyTable(std::initializer_list<std::string_view> keys) {
    assert(keys.size() <= kMaxKeys);
    for (const std::string_view key : keys) {
        if (count_ == kMaxKeys) break;
        // A repeated key uses up no index, so later keys move up: {"a", "b", "a", "c"} gives "c"
        // index 2, not 3. An enum naming the positions has to allow for that.
        if (indexOf(key) != count_) continue;  // listed twice: the first index
        std::size_t slot = slotOf(key);
        while (slots_[slot] != 0) slot = (slot + 1) % kSlots;
        keys_[count_] = key;
        slots_[slot] = static_cast<std::uint8_t>(count_ + 1);
        ++count_;
    }
}

std::size_t PayloadKeyTable::slotOf(std::string_view key) {
    std::size_t hash = key.size();
    for (const char c : key) hash = hash * 31 + static_cast<unsigned char>(c);
    return hash % kSlots;
}

// Keys are never removed, so the first free slot on the probe path proves the key absent. The
// constructor relies on the count_ result while the table is still filling.
std::size_t PayloadKeyTable::indexOf(std::string_view key) const {
    for (std::size_t slot = slotOf(key); slots_[slot] != 0; slot = (slot + 1) % kSlots) {
        const std::size_t index = slots_[slot] - 1u;
        if (keys_[index] == key) return index;
    }
    return count_;
}

PayloadFields::PayloadFields(const CachedEntityRecord& row, const PayloadKeyTable& table) {
    // With a payload that is no object all pointers stay null, and each field reads as absent.
    if (!row.payload.is_object()) return;
    std::size_t left = table.size();
    for (const auto& [key, value] : row.payload.get_ref<const Json::object_t&>()) {
        const std::size_t index = table.indexOf(key);
        // The first member of a key wins. Skipping repeats also keeps left exact; counting one key
        // twice would end the walk before the others were found.
        if (index == table.size() || members_[index] != nullptr) continue;
        members_[index] = &value;
        if (--left == 0) break;
    }
}

// Nothing is moved here: the row stays where it is and must live until the last take. The flag
// only permits takeText to empty its strings.
PayloadFields::PayloadFields(CachedEntityRecord&& row, const PayloadKeyTable& table)
    : PayloadFields(static_cast<const CachedEntityRecord&>(row), table) {
    movable_ = true;
}

// Read a field by other means before taking it, since later reads see the emptied member. Values
// that are not strings are converted and stay intact.
std::string PayloadFields::takeText(std::size_t index) {
    if (movable_ && index < members_.size() && members_[index] != nullptr && members_[index]->is_string()) {
        // The row is the caller's own and dropped after the projection.
        return std::move(const_cast<Json*>(members_[index])->get_ref<std::string&>());
    }
    return text(index);
}

std::optional<std::string> PayloadFields::takeOptionalText(std::size_t index) {
    // Tested first because takeText returns a plain string, in which absent and empty could not be
    // told apart.
    if ((*this)[index].is_null()) return std::nullopt;
    return takeText(index);
}

const Json& PayloadFields::operator[](std::size_t index) const {
    // One shared null lets absent members and indexes out of range return a reference that stays
    // valid.
    static const Json null;
    const Json* member = index < members_.size() ? members_[index] : nullptr;
    return member == nullptr ? null : *member;
}

std::string PayloadFields::text(std::size_t index) const { return coerceRowText((*this)[index]); }

std::string PayloadFields::trimmedText(std::size_t index) const { return trimmedValueText((*this)[index]); }

std::optional<std::string> PayloadFields::optionalText(std::size_t index) const {
    return coerceRowTextOrNull((*this)[index]);
}

std::int64_t readRoundedWholeNumber(const Json& value, std::int64_t fallback) {
    return coerceRowIntegerRounded(value, fallback);
}

// Fallback 0 sends unreadable input into the same below-1 exit. The text "0.9" rounds to 1 and is
// kept, while the number 0.9 is cut to 0 and gives absent.
std::optional<std::int64_t> readPositiveWholeNumber(const Json& value) {
    const std::int64_t number = readRoundedWholeNumber(value, 0);
    if (number < 1) return std::nullopt;
    return number;
}

bool readPayloadFlag(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    return isOneOfWords(normalizedKey(valueTextForm(value)), {"1", "true", "yes"});
}

std::int64_t entityNumber(std::string_view entityId) { return stablePositiveHash31(entityId); }

std::int64_t referencedEntityNumber(std::string_view entityId) {
    // A small cache per thread, keyed by the whole text: the references of
    // one list repeat (a rental's items, its client, bike and employee).
    struct Slot {
        std::string id;
        // -1 marks an unused slot; without it an empty id would match the empty text of a fresh
        // slot.
        std::int64_t number = -1;
    };
    constexpr std::size_t kSlots = 2048;
    thread_local std::array<Slot, kSlots> recent;
    // Each id has exactly one slot, and a colliding id simply replaces the previous one. The full
    // text is compared before a hit, so a collision costs a recomputation, not a wrong number. The
    // mask works only while kSlots is a power of two.
    Slot& slot = recent[std::hash<std::string_view>{}(entityId) & (kSlots - 1)];
    if (slot.number >= 0 && slot.id == entityId) return slot.number;
    slot.number = entityNumber(entityId);
    slot.id.assign(entityId);
    return slot.number;
}

std::optional<std::int64_t> optionalReferenceNumber(const Json& value) {
    const std::string text = trimmedValueText(value);
    if (text.empty()) return std::nullopt;
    return referencedEntityNumber(text);
}

namespace {

// The payload members the deletion and cancellation tests read, found in one
// walk over the payload.
enum RowStateKey : std::size_t { kDeletedAt, kIsDeleted, kDeleted, kStatus, kLocalState, kSyncState };

// The order must match RowStateKey, whose values index the fields; changing one alone makes the
// tests read the wrong members.
const PayloadKeyTable& rowStateKeys() {
    static const PayloadKeyTable keys{"deleted_at", "is_deleted", "deleted", "status", "local_state", "sync_state"};
    return keys;
}

// The trimmed, lower-cased text form of a value. A plain ASCII word that is
// already lower case, the usual status, is compared without a copy.
class NormalizedWord {
public:
    // The view points either into the value's own string or into owned_, so the value must outlive
    // this object.
    explicit NormalizedWord(const Json& value) {
        if (value.is_string()) {
            const std::string& text = value.get_ref<const std::string&>();
            if (isPlainLowerWord(text)) {
                word_ = text;
                return;
            }
        }
        owned_ = normalizedKey(valueTextForm(value));
        word_ = owned_;
    }
    NormalizedWord(const NormalizedWord&) = delete;  // the view may point into owned_
    NormalizedWord& operator=(const NormalizedWord&) = delete;
    std::string_view view() const { return word_; }

private:
    // Anything doubtful (capitals, control or non-ASCII bytes, outer blanks) is refused, which
    // costs only the slower path: "Deleted" goes through normalizedKey and becomes "deleted".
    static bool isPlainLowerWord(std::string_view text) {
        if (text.empty()) return true;
        if (text.front() == ' ' || text.back() == ' ') return false;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x80 || (byte >= 'A' && byte <= 'Z') || byte < 0x20) return false;
        }
        return true;
    }
    std::string owned_;
    std::string_view word_;
};

bool markedDeleted(const CachedEntityRecord& row, const PayloadFields& fields) {
    if (row.operation == "delete") return true;
    // The content is not read as a date; whatever has a non-blank text form marks the row deleted.
    if (const Json& deletedAt = fields[kDeletedAt]; !deletedAt.is_null() && !isBlank(valueTextForm(deletedAt))) {
        return true;
    }
    if (readPayloadFlag(fields[kIsDeleted])) return true;
    if (readPayloadFlag(fields[kDeleted])) return true;
    const NormalizedWord status(fields[kStatus]);
    // The Russian stem is searched as a substring so that inflected forms such as "удалён" and
    // "удалена" match too.
    if (isOneOfWords(status.view(), {"delete", "deleted", "removed"}) ||
        status.view().find("удал") != std::string_view::npos) {
        return true;
    }
    const Json& localState = fields[kLocalState];
    // sync_state counts only when local_state is absent or null; a blank local_state still hides
    // it.
    const NormalizedWord stateWord(localState.is_null() ? fields[kSyncState] : localState);
    return isOneOfWords(stateWord.view(), {"delete", "deleted", "removed", "pending_delete"}) ||
           stateWord.view().find("delete") != std::string_view::npos;
}

bool markedCancelled(const PayloadFields& fields) {
    return isOneOfWords(NormalizedWord(fields[kStatus]).view(), {"cancelled", "canceled", "void", "voided"});
}

}  // namespace

bool isDeletedRow(const CachedEntityRecord& row) { return markedDeleted(row, PayloadFields(row, rowStateKeys())); }

bool isLiveRow(const CachedEntityRecord& row) { return !isDeletedRow(row); }

// Looks at cancellation alone: a row with status "deleted" passes here.
bool isNotCancelledRow(const CachedEntityRecord& row) { return !markedCancelled(PayloadFields(row, rowStateKeys())); }

// Both tests share one walk over the payload, which calling isLiveRow and isNotCancelledRow in
// turn would do twice.
bool isLiveActiveRow(const CachedEntityRecord& row) {
    const PayloadFields fields(row, rowStateKeys());
    return !markedDeleted(row, fields) && !markedCancelled(fields);
}

}  // namespace nurv
