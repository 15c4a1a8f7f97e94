/*
 * Trims comment texts and joins them without leaving blank lines at the seam: " Paid " and " Late
 * " give "Paid\nLate", while a blank comment gives "Late" alone.
 */
#include "rentals/operations/update/append_comment_line.h"

#include "core/base/text.h"

namespace nurv {

std::optional<std::string> trimmedOrNull(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string trimmed = trimText(*text);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

std::string appendCommentLine(const std::optional<std::string>& comment, const std::string& line) {
    const std::optional<std::string> base = trimmedOrNull(comment);
    const std::string tail = trimText(line);
    if (!base) return tail;
    return *base + "\n" + tail;
}

}  // namespace nurv
