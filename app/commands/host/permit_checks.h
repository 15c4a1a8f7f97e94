#pragma once
// Two small checks of the cash payout permit reader: the exact key sets of
// the signed envelope and of its payload, and the signing key id's form.

#include "core/base/json.h"

#include <string_view>
#include <vector>

namespace nurv {

// The object must have exactly the expected keys (as many, every one
// present), else the FormatError "Cash payout permit has unexpected
// fields."; a value that is no object is refused the same way.
void requirePermitKeySet(const Json& object, const std::vector<std::string_view>& expectedKeys);

// ^[A-Za-z0-9._-]{1,64}$
bool isPermitSigningKeyId(std::string_view keyId);

}  // namespace nurv
