#pragma once
// Texts that leave the point computer for support (heartbeat values, log
// excerpts, error texts): one line, credentials, tokens, user folders and
// e-mail addresses replaced, bounded in length. Lengths count characters.

#include <string>
#include <string_view>

namespace nurv {

// The first `n` characters (n below 0: none); a shorter text unchanged.
std::string truncateToLength(std::string_view text, int n);
// Control characters to blanks, white-space runs to one blank, trimmed, cut
// to `limit`.
std::string normalizeDiagnosticText(std::string_view text, int limit);
// The redaction pipeline: normalised at twice the limit, then bearer
// credentials, secret key/value pairs, secret query values, URL credentials,
// bank and JSON web tokens, user folders, e-mail addresses and opaque runs of
// 40 or more characters replaced; cut to `limit`.
std::string redactSensitiveText(std::string_view text, int limit);
// An error text for diagnostics: a statement dump omitted, the part from a
// "sql:"/"args="/"body:"… word on dropped, quoted secrets replaced, then
// redactSensitiveText at 700.
std::string redactDiagnosticError(std::string_view text);

}  // namespace nurv
