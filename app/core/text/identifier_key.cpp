/*
 * Two ways to fit outside text into an identifier: sanitizeIdentifierKey repairs it, putting "_"
 * for what its set lacks, while normalizeDiagnosticId gives up the whole text over one wrong
 * character. Each has its own character set, and capitals and ":" pass only in the diagnostic one.
 */
#include "core/text/identifier_key.h"

#include "core/base/text.h"

#include <algorithm>

namespace nurv {

namespace {

bool identifierKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
}

bool diagnosticIdChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == ':' || c == '-';
}

}  // namespace

std::string sanitizeIdentifierKey(std::string_view text, int maximum) {
    const std::string lower = normalizedKey(text);
    std::string key;
    for (std::size_t i = 0; i < lower.size();) {
        const auto byte = static_cast<unsigned char>(lower[i]);
        // A character of several UTF-8 bytes is one character outside the set.
        std::size_t length = byte < 0x80 ? 1 : byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
        length = std::min(length, lower.size() - i);
        const char c = length == 1 && identifierKeyChar(lower[i]) ? lower[i] : '_';
        // An underscore of the text itself folds with the replacements: "a_é b" gives "a_b".
        if (!(c == '_' && !key.empty() && key.back() == '_')) key += c;
        i += length;
    }
    // The key is ASCII by now, so the cut cannot split a character. A negative maximum becomes 0
    // before the cast, which would otherwise turn it into a huge size.
    key.resize(std::min<std::size_t>(key.size(), static_cast<std::size_t>(std::max(maximum, 0))));
    return key;
}

std::string normalizeDiagnosticId(std::string_view text) {
    std::string id = trimText(text);
    if (id.empty() || !std::all_of(id.begin(), id.end(), diagnosticIdChar)) return {};
    id.resize(std::min<std::size_t>(id.size(), 128));
    return id;
}

}  // namespace nurv
