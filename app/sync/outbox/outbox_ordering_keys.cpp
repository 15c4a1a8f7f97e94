/*
 * Decides whether an outbox event has to wait for an earlier one by comparing keys that name what
 * the events touch. outboxOrderingKeys takes them from the event's entity and, for business
 * operations, also from ids in the payload. WaitingOutboxEvents collects the waiting events
 * through add, and holds then tests a later event against them by key and by the predecessor ids
 * its payload lists. sharesOrderingKey compares two key lists directly.
 */
#include "sync/outbox/outbox_ordering_keys.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/words/entity_types.h"
#include "sync/outbox/outbox_status.h"

#include <algorithm>

namespace nurv {

namespace {

// Collects keys made of a type, the separator byte 0x1f and a normalized id, so that bike 12 and
// part 12 stay distinct.
class KeyList {
public:
    void add(std::string_view type, const Json* value) {
        // An absent field, a null or a nested value adds no key, so optional payload fields need
        // no check by the caller.
        if (value == nullptr || value->is_null() || value->is_object() || value->is_array()) return;
        add(type, jsonTextForm(*value));
    }
    void add(std::string_view type, std::string_view id) {
        std::string key = normalizedKey(id);
        // A blank id would give unrelated events of one type a common key and make them wait for
        // each other.
        if (key.empty()) return;
        keys_.push_back(std::string(type) + '\x1f' + key);
    }
    // `key` of every object in the list `listKey` of `payload`.
    void addFromObjects(std::string_view type, const Json& payload, std::string_view listKey, std::string_view key) {
        const Json* list = findMember(payload, listKey);
        if (list == nullptr || !list->is_array()) return;
        for (const Json& element : *list) {
            if (element.is_object()) add(type, findMember(element, key));
        }
    }
    std::vector<std::string> take() {
        // std::unique drops equal neighbours alone, so the sort has to come first;
        // sharesOrderingKey needs the same order.
        std::sort(keys_.begin(), keys_.end());
        keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
        return std::move(keys_);
    }

private:
    std::vector<std::string> keys_;
};

// The type words must equal what canonicalEntityType returns for the same entities, or an
// operation and an event of the entity it touches would not share a key.
void addBusinessOperationKeys(KeyList& keys, const Json& payload) {
    if (!payload.is_object()) return;
    // The point's drawer and stock: when in doubt, everything of the point.
    for (const char* field : {"point_id", "target_point_id", "source_point_id"}) {
        keys.add("point", findMember(payload, field));
    }
    keys.add("rentals", findMember(payload, "rental_id"));
    keys.add("clients", findMember(payload, "client_id"));
    keys.add("clients", findMember(payload, "requested_client_id"));
    keys.add("cash_shifts", findMember(payload, "shift_id"));
    keys.add("repairs", findMember(payload, "repair_id"));
    keys.addFromObjects("parts", payload, "lines", "part_id");
    keys.addFromObjects("parts", payload, "stock_lines", "part_id");
    keys.addFromObjects("parts", payload, "lines", "source_part_id");
    keys.addFromObjects("parts", payload, "lines", "destination_part_id");
    keys.addFromObjects("bikes", payload, "items", "bike_id");
    if (const Json* sale = findMember(payload, "inventory_sale"); sale != nullptr && sale->is_object()) {
        keys.add("bikes", findMember(*sale, "bike_id"));
    }
}

std::vector<std::string> offlinePredecessors(const Json& payload) {
    std::vector<std::string> ids;
    const Json* list = payload.is_object() ? findMember(payload, "offline_predecessor_event_ids") : nullptr;
    if (list == nullptr || !list->is_array()) return ids;
    for (const Json& element : *list) {
        if (element.is_null()) continue;
        // Normalized the same way as the event ids in WaitingOutboxEvents::add, so that the lookup
        // in holds can match.
        std::string id = normalizedKey(jsonTextForm(element));
        if (!id.empty()) ids.push_back(std::move(id));
    }
    return ids;
}

}  // namespace

std::vector<std::string> outboxOrderingKeys(std::string_view entityType, std::string_view entityId,
                                            const Json& payload) {
    KeyList keys;
    const std::string type = canonicalEntityType(entityType);
    keys.add(type, entityId);
    if (type == outbox::kBusinessOperations) addBusinessOperationKeys(keys, payload);
    return keys.take();
}

std::vector<std::string> outboxOrderingKeys(const OutboxEventRecord& event) {
    return outboxOrderingKeys(event.entity_type, event.entity_id, event.payload);
}

// Both lists must be sorted ascending. The smaller key is skipped at each step because the other
// list has just larger ones left: with {a, c} and {b, c}, a is passed, then b, then c matches. An
// empty list shares nothing.
bool sharesOrderingKey(const std::vector<std::string>& sorted, const std::vector<std::string>& other) {
    auto a = sorted.begin();
    auto b = other.begin();
    while (a != sorted.end() && b != other.end()) {
        if (*a == *b) return true;
        if (*a < *b) {
            ++a;
        } else {
            ++b;
        }
    }
    return false;
}

void WaitingOutboxEvents::add(const OutboxEventRecord& event) {
    for (std::string& key : outboxOrderingKeys(event)) {
        const auto [found, inserted] = earliestByKey_.emplace(std::move(key), event.local_sequence);
        // emplace leaves an existing entry as it was, so the minimum is taken by hand: 9 followed
        // by 4 stores 4. The earliest sequence is enough, since holds asks whether some waiting
        // event comes before.
        if (!inserted) found->second = std::min(found->second, event.local_sequence);
    }
    const std::string id = normalizedKey(event.event_id);
    if (!id.empty()) sequenceByEventId_.emplace(id, event.local_sequence);
}

bool WaitingOutboxEvents::holds(const OutboxEventRecord& later) const {
    for (const std::string& key : outboxOrderingKeys(later)) {
        const auto found = earliestByKey_.find(key);
        // The strict comparison keeps an event that was itself added from holding itself: with 4
        // stored, event 6 waits and event 4 does not.
        if (found != earliestByKey_.end() && found->second < later.local_sequence) return true;
    }
    if (later.entity_type != outbox::kBusinessOperations) return false;
    for (const std::string& id : offlinePredecessors(later.payload)) {
        const auto found = sequenceByEventId_.find(id);
        // A listed predecessor that is not among the waiting events holds nothing back. One with a
        // higher sequence does not either, so two events that name each other cannot block both
        // ways.
        if (found != sequenceByEventId_.end() && found->second < later.local_sequence) return true;
    }
    return false;
}

}  // namespace nurv
