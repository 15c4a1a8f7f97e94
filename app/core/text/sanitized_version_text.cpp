#include "core/text/sanitized_version_text.h"

#include "core/base/text.h"

namespace nurv {

std::string sanitizedVersionText(std::string_view version) {
    const std::string trimmed = trimText(version);
    std::string text;
    for (std::size_t i = 0; i < trimmed.size();) {
        const Utf8CodePoint point = decodeUtf8At(trimmed, i);
        const char32_t c = point.codePoint;
        const bool allowed = point.valid && ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ||
                                             (c >= U'0' && c <= U'9') || c == U'_' || c == U'.' || c == U'-');
        text += allowed ? static_cast<char>(c) : '_';
        i += point.length;
    }
    return text.empty() ? "unknown" : text;
}

}  // namespace nurv
