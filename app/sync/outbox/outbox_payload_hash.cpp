/*
 * Hashes the payload's canonical JSON, so key order changes nothing.
 */
#include "sync/outbox/outbox_payload_hash.h"

#include "core/json/canonical_json.h"

namespace nurv {

std::string outboxPayloadHash(const Json& payload) { return canonicalJsonSha256(payload); }

}  // namespace nurv
