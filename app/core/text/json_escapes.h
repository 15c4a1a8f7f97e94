#pragma once
// A server's message as a person reads it (defined beside the redaction,
// whose reader of JSON escapes it shares).

#include <string>
#include <string_view>

namespace nurv {

// The text with its JSON string escapes decoded at every level of nesting
// (a message that quotes a JSON text), control characters as spaces,
// everything else as it stands.
std::string withoutJsonEscapes(std::string_view text);

}  // namespace nurv
