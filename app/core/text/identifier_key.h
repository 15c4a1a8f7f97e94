#pragma once
// A safe key made of any text: for identifiers that reach the server or a
// diagnostics report (support command words, platform names, error type
// names).

#include <string>
#include <string_view>

namespace nurv {

// Lower-cased and trimmed; every character outside a-z, 0-9, "_", "." and
// "-" becomes "_", runs of "_" fold into one; cut to `maximum` (below 0: 0).
std::string sanitizeIdentifierKey(std::string_view text, int maximum = 64);

// An identifier fit for a diagnostics report: trimmed, of [A-Za-z0-9_.:-]
// only and cut to 128; empty for anything else.
std::string normalizeDiagnosticId(std::string_view text);

}  // namespace nurv
