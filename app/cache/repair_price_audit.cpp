#include "cache/repair_price_audit.h"

#include "core/text.h"

namespace nurv {

namespace {

constexpr std::string_view kAuditWords = "аудит ручной цены ремонта";

std::size_t skipWhiteSpace(std::string_view text, std::size_t pos) {
    while (pos < text.size()) {
        const Utf8CodePoint cp = decodeUtf8At(text, pos);
        if (!isUnicodeWhiteSpace(cp.codePoint)) break;
        pos += cp.length;
    }
    return pos;
}

// The audit words stand at `pos` in any case (their Cyrillic letters keep
// their byte length when lower-cased) and end the text or are followed by
// blanks and a bar.
bool auditBlockAt(std::string_view text, std::size_t pos) {
    if (text.size() - pos < kAuditWords.size()) return false;
    if (toLowerText(text.substr(pos, kAuditWords.size())) != kAuditWords) return false;
    const std::size_t after = pos + kAuditWords.size();
    if (after == text.size()) return true;
    const std::size_t bar = skipWhiteSpace(text, after);
    return bar < text.size() && text[bar] == '|';
}

}  // namespace

std::string stripRepairPriceAudit(std::string_view text) {
    const std::string trimmed = trimText(text);
    const std::string_view view = trimmed;
    for (std::size_t pos = 0; pos < view.size(); ++pos) {
        std::size_t breakEnd = pos;
        if (view[breakEnd] == '\r' && breakEnd + 1 < view.size() && view[breakEnd + 1] == '\n') ++breakEnd;
        if (view[breakEnd] != '\n') continue;
        // Blanks after the break (further breaks among them) lead to the words.
        if (auditBlockAt(view, skipWhiteSpace(view, breakEnd + 1))) return trimText(view.substr(0, pos));
    }
    return trimmed;
}

}  // namespace nurv
