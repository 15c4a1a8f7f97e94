#pragma once
// The comment texts of rental changes: optional texts trimmed to none when
// blank, and the audit lines a change appends to the rental's comment.

#include <optional>
#include <string>

namespace nurv {

// The trimmed text; none when it is absent or blank.
std::optional<std::string> trimmedOrNull(const std::optional<std::string>& text);
// The trimmed comment (when not empty) and the trimmed line joined by a line
// break; just the line when the comment is empty or none.
std::string appendCommentLine(const std::optional<std::string>& comment, const std::string& line);

}  // namespace nurv
