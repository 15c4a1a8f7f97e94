#pragma once
// Keeps secrets out of texts that are logged, shown or stored.

#include <string>
#include <string_view>
#include <vector>

namespace nurv {

inline constexpr std::string_view redactedMarker = "<redacted>";

// Replaces the value that follows an authorization, password, token (access,
// refresh, ...), API key or device key word and a ":" or "=" by "<redacted>",
// and the credential after "Bearer" or "Basic". Quoted values keep their
// quotes; the words themselves stay. Case-insensitive.
std::string redactSecretText(std::string_view text);

// Replaces every occurrence of each non-empty secret by "<redacted>": in
// every mix of its JSON string escapes and URL encoding (%XX, "+" for a
// space), in base64 (either alphabet, alone or inside a longer encoded
// text) and in hexadecimal (either letter case; secrets of four bytes and
// more). The encodings compose two deep (base64 of the base64, base64 of
// every character as a \u escape, hexadecimal of the base64, base64 of the
// UTF-16 bytes...), and a secret cut short is replaced too: a stretch that
// spells its first six characters or more.
std::string redactSecretValues(std::string_view text, const std::vector<std::string>& secrets);

}  // namespace nurv
