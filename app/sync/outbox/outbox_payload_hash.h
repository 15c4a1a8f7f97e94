#pragma once
// The identity hash of an outbox payload: SHA-256 of its compact JSON with
// the keys sorted at every level, as 64 lower-case hex digits.

#include "core/base/json.h"

#include <string>

namespace nurv {

std::string outboxPayloadHash(const Json& payload);

}  // namespace nurv
