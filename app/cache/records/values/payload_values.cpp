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

bool isOneOf(const std::string& word, std::initializer_list<std::string_view> words) {
    for (const std::string_view candidate : words) {
        if (word == candidate) return true;
    }
    return false;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

}  // namespace

const Json& payloadValue(const CachedEntityRecord& row, std::string_view key) { return rowValue(row.payload, key); }

std::string payloadText(const CachedEntityRecord& row, std::string_view key) {
    return coerceRowText(payloadValue(row, key));
}

std::optional<std::string> payloadOptionalText(const CachedEntityRecord& row, std::string_view key) {
    return coerceRowTextOrNull(payloadValue(row, key));
}

PayloadKeyTable::PayloadKeyTable(std::initializer_list<std::string_view> keys) {
    assert(keys.size() <= kMaxKeys);
    for (const std::string_view key : keys) {
        if (count_ == kMaxKeys) break;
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

std::size_t PayloadKeyTable::indexOf(std::string_view key) const {
    for (std::size_t slot = slotOf(key); slots_[slot] != 0; slot = (slot + 1) % kSlots) {
        const std::size_t index = slots_[slot] - 1u;
        if (keys_[index] == key) return index;
    }
    return count_;
}

PayloadFields::PayloadFields(const CachedEntityRecord& row, const PayloadKeyTable& table) {
    if (!row.payload.is_object()) return;
    std::size_t left = table.size();
    for (const auto& [key, value] : row.payload.get_ref<const Json::object_t&>()) {
        const std::size_t index = table.indexOf(key);
        if (index == table.size() || members_[index] != nullptr) continue;
        members_[index] = &value;
        if (--left == 0) break;
    }
}

const Json& PayloadFields::operator[](std::size_t index) const {
    static const Json null;
    const Json* member = index < members_.size() ? members_[index] : nullptr;
    return member == nullptr ? null : *member;
}

std::string PayloadFields::text(std::size_t index) const { return coerceRowText((*this)[index]); }

std::optional<std::string> PayloadFields::optionalText(std::size_t index) const {
    return coerceRowTextOrNull((*this)[index]);
}

std::int64_t readRoundedWholeNumber(const Json& value, std::int64_t fallback) {
    return coerceRowIntegerRounded(value, fallback);
}

std::optional<std::int64_t> readPositiveWholeNumber(const Json& value) {
    const std::int64_t number = readRoundedWholeNumber(value, 0);
    if (number < 1) return std::nullopt;
    return number;
}

bool readPayloadFlag(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    return isOneOf(normalizedKey(valueTextForm(value)), {"1", "true", "yes"});
}

std::int64_t entityNumber(std::string_view entityId) { return stablePositiveHash31(entityId); }

std::int64_t referencedEntityNumber(std::string_view entityId) {
    // A small cache per thread, keyed by the whole text: the references of
    // one list repeat (a rental's items, its client, bike and employee).
    struct Slot {
        std::string id;
        std::int64_t number = -1;
    };
    constexpr std::size_t kSlots = 2048;
    thread_local std::array<Slot, kSlots> recent;
    Slot& slot = recent[std::hash<std::string_view>{}(entityId) & (kSlots - 1)];
    if (slot.number >= 0 && slot.id == entityId) return slot.number;
    slot.number = entityNumber(entityId);
    slot.id.assign(entityId);
    return slot.number;
}

std::optional<std::int64_t> optionalReferenceNumber(const Json& value) {
    const std::string text = trimText(coerceRowText(value));
    if (text.empty()) return std::nullopt;
    return referencedEntityNumber(text);
}

bool isDeletedRow(const CachedEntityRecord& row) {
    if (row.operation == "delete") return true;
    if (!trimText(payloadText(row, "deleted_at")).empty()) return true;
    if (readPayloadFlag(payloadValue(row, "is_deleted"))) return true;
    if (readPayloadFlag(payloadValue(row, "deleted"))) return true;
    const std::string status = normalizedKey(payloadText(row, "status"));
    if (isOneOf(status, {"delete", "deleted", "removed"}) || contains(status, "удал")) return true;
    const Json& localState = payloadValue(row, "local_state");
    const std::string stateWord =
        normalizedKey(coerceRowText(localState.is_null() ? payloadValue(row, "sync_state") : localState));
    return isOneOf(stateWord, {"delete", "deleted", "removed", "pending_delete"}) || contains(stateWord, "delete");
}

bool isLiveRow(const CachedEntityRecord& row) { return !isDeletedRow(row); }

bool isNotCancelledRow(const CachedEntityRecord& row) {
    return !isOneOf(normalizedKey(payloadText(row, "status")), {"cancelled", "canceled", "void", "voided"});
}

bool isLiveActiveRow(const CachedEntityRecord& row) { return !isDeletedRow(row) && isNotCancelledRow(row); }

}  // namespace nurv
