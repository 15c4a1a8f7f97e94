#pragma once
// The payload forms of cash commands: the payload of a cached row, its form
// without the row's own status fields, the canonical text two payloads are
// compared by, and the name-based ids of projections.

#include "cache/store/cached_entity_record.h"
#include "core/base/json.h"

#include <string>
#include <string_view>

namespace nurv {

// The row's payload as an object; an empty object for anything else.
Json payloadOfEntityRow(const CachedEntityRecord& row);
// That payload without status, revision, command_fingerprint and
// command_status: the command as it was staged.
Json comparablePayloadOfRow(const CachedEntityRecord& row);
// The compact JSON text of the value with the keys of every object sorted.
std::string canonicalPayloadJson(const Json& value);
// SHA-256 in hexadecimal of canonicalPayloadJson.
std::string canonicalPayloadFingerprint(const Json& value);

// The RFC 4122 version-5 UUID of the namespace UUID and the name's UTF-8
// bytes, lower-case 8-4-4-4-12.
std::string nameBasedCashUuid(std::string_view namespaceUuid, std::string_view name);

}  // namespace nurv
