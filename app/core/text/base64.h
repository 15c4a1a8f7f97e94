#pragma once
// Base64 of RFC 4648: either alphabet for writing and for reading.

#include <string>
#include <string_view>

namespace nurv {

// URL-safe base64 ("-" and "_"), with "=" padding.
std::string encodeBase64Url(std::string_view bytes);

// Standard alphabet ("+" and "/"), with "=" padding.
std::string toBase64(std::string_view bytes);

// Decodes base64 in the standard or the URL-safe alphabet (the two may be
// mixed), with its "=" padding. Anything else raises a FormatError.
std::string decodeBase64(std::string_view text);

}  // namespace nurv
