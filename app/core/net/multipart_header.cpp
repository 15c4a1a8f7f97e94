/*
 * Copies a name byte by byte without four ASCII characters, so multi-byte UTF-8 letters stay
 * whole.
 */
#include "core/net/multipart_header.h"

namespace nurv {

std::string multipartHeaderSafeName(const std::string& name) {
    std::string safe;
    for (const char c : name) {
        if (c == '"' || c == '\r' || c == '\n' || c == '\\') continue;
        safe += c;
    }
    return safe;
}

}  // namespace nurv
