#pragma once
// The canonical JSON of stored pipeline values (staged payloads, change
// identities, stored envelopes): keys sorted at every level, no white space.
// Refusals are FormatErrors: a non-finite number ("Non-finite JSON number is
// forbidden.") and a value JSON cannot hold ("Unsupported canonical JSON
// value binary.").

#include "core/base/json.h"

#include <string>

namespace nurv {

Json canonicalizePilotJsonValue(const Json& value);
std::string encodePilotCanonicalJson(const Json& value);

}  // namespace nurv
