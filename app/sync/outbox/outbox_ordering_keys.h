#pragma once
// The points of order of an outbox event: what its delivery reads or
// changes on the server, so that a later event sharing one of them never
// reaches the server before it. An entity event has its entity; a business
// operation has its own entity, the points it works at (their stock and
// drawer), and the parts, rentals, clients, shifts, repairs and bikes its
// payload names.

#include "cache/store/outbox_event_record.h"
#include "core/base/json.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nurv {

// Sorted, without repeats; ids compared trimmed and lower-cased.
std::vector<std::string> outboxOrderingKeys(std::string_view entityType, std::string_view entityId,
                                            const Json& payload);
std::vector<std::string> outboxOrderingKeys(const OutboxEventRecord& event);

// Both sorted.
bool sharesOrderingKey(const std::vector<std::string>& sorted, const std::vector<std::string>& other);

// The events a claim leaves waiting (not due, in flight, held back), by the
// earliest local sequence of each of their points of order: a later event
// that shares one, or names one of them as its offline predecessor, waits
// too.
class WaitingOutboxEvents {
public:
    void add(const OutboxEventRecord& event);
    bool holds(const OutboxEventRecord& later) const;

private:
    std::unordered_map<std::string, std::int64_t> earliestByKey_;
    std::unordered_map<std::string, std::int64_t> sequenceByEventId_;
};

}  // namespace nurv
