#include "sync/outbox/outbox_submission.h"

#include "sync/outbox/outbox_status.h"

namespace nurv {

OutboxSubmission OutboxSubmission::fromEvent(const OutboxEventRecord& event) {
    return OutboxSubmission{event.event_id, event.entity_type,  event.entity_id, event.operation,
                            event.payload,  event.payload_hash, event.revision};
}

Json OutboxSubmission::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["entity_type"] = entity_type;
    json["entity_id"] = entity_id;
    json["operation"] = operation;
    json["payload"] = payload;
    json["payload_hash"] = payload_hash;
    json["revision"] = revision;
    return json;
}

bool isOdometerBusinessOperation(const OutboxSubmission& submission) {
    if (submission.entity_type != outbox::kBusinessOperations || !submission.payload.is_object()) return false;
    const auto it = submission.payload.find("odometer_readings");
    return it != submission.payload.end() && !it->is_null();
}

}  // namespace nurv
