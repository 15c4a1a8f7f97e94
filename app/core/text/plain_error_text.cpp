/*
 * Strips wrapper prefixes from the front of an error text, in whatever order they are nested.
 */
#include "core/text/plain_error_text.h"

#include "core/base/text.h"

#include <array>

namespace nurv {

std::string plainErrorText(std::string_view text) {
    static constexpr std::array<std::string_view, 2> kPrefixes = {"Bad state: ", "Exception: "};
    std::string plain = trimText(text);
    // Repeats until a pass removes nothing: dropping "Exception: " may uncover a "Bad state: "
    // already tried in that pass.
    for (bool removed = true; removed;) {
        removed = false;
        for (const std::string_view prefix : kPrefixes) {
            if (plain.starts_with(prefix)) {
                plain = trimText(std::string_view(plain).substr(prefix.size()));
                removed = true;
            }
        }
    }
    return plain;
}

}  // namespace nurv
