#pragma once
// One outbox event in the form the submit transports send it, and the test
// that holds back business operations carrying odometer readings.

#include "cache/store/outbox_event_record.h"
#include "core/base/json.h"

#include <cstdint>
#include <string>

namespace nurv {

struct OutboxSubmission {
    std::string id;  // the event id
    std::string entity_type;
    std::string entity_id;
    std::string operation;
    Json payload = Json::object();
    std::string payload_hash;
    std::int64_t revision = 1;

    static OutboxSubmission fromEvent(const OutboxEventRecord& event);
    // {id, entity_type, entity_id, operation, payload, payload_hash, revision}
    // in this order; the payload as an object, not as text.
    Json toJson() const;
};

// A business operation whose payload has non-null odometer readings.
bool isOdometerBusinessOperation(const OutboxSubmission& submission);

}  // namespace nurv
