/*
 * Reads cached row payloads and gives JSON a stable text and fingerprint, so that equal content
 * can be recognised.
 */
#include "cash/shifts/checks/cash_command_payload.h"

#include "core/crypto/digests.h"
#include "core/crypto/identifiers.h"
#include "core/json/canonical_json.h"

namespace nurv {

Json payloadOfEntityRow(const CachedEntityRecord& row) {
    return row.payload.is_object() ? row.payload : Json::object();
}

Json comparablePayloadOfRow(const CachedEntityRecord& row) {
    Json payload = payloadOfEntityRow(row);
    // Works on a copy; rows that differ in these keys alone compare equal, and an absent key is no
    // error.
    for (const char* key : {"status", "revision", "command_fingerprint", "command_status"}) payload.erase(key);
    return payload;
}

// Keys are sorted at every depth, so their original order cannot change the fingerprint.
std::string canonicalPayloadJson(const Json& value) { return writeCompactJson(sortJsonKeysDeep(value)); }

std::string canonicalPayloadFingerprint(const Json& value) { return sha256HexOfText(canonicalPayloadJson(value)); }

std::string nameBasedCashUuid(std::string_view namespaceUuid, std::string_view name) {
    return deriveNameBasedUuid(namespaceUuid, name);
}

}  // namespace nurv
