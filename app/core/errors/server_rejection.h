#pragma once
// The one Russian sentence the user sees for a failed operation: what the
// server refused, what stayed unchanged and what to do next, chosen by the
// first matching rule of the rejection rule table.

#include "core/base/json.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// Shown for an empty failure text that no rule knows.
inline constexpr std::string_view kUnknownRejectionText =
    "Операция не выполнена. Повторите попытку или нажмите «Синх».";

// `error` is the failure as text or as a JSON value (its text form is
// matched; a JSON object or JSON text may carry the payload); `detail` is
// an optional stored server answer or detail text, matched as well and
// searched first for the payload. The haystack is the plain error text, a
// blank and the detail, lower-cased; the first rule with a term in it
// decides. Without a rule, the stock shortage patterns are tried on the
// plain error text; else that text is returned (with secrets redacted), or
// kUnknownRejectionText when it is empty. Never fails.
std::string describeServerRejection(const Json& error, const std::optional<std::string>& detail = std::nullopt);
// The same for a caught failure: its what() text (an exception of no known
// type has the empty text).
std::string describeServerRejection(const std::exception& error,
                                    const std::optional<std::string>& detail = std::nullopt);
std::string describeServerRejection(const std::exception_ptr& error,
                                    const std::optional<std::string>& detail = std::nullopt);

}  // namespace nurv
