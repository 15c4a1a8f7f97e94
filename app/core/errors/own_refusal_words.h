#pragma once
// The Russian words of the program's own English refusals that a person's
// choice or stale data causes (a bike given out meanwhile, a booking that
// changed, a client that is gone, a sign-in that lapsed) and that no
// rejection rule tells: what a person reads in their place, saying what to
// do. The English stays the raised text and goes to the log.

#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// The words for `text` (the plain text of a refusal: it begins with the
// refusal's first words and ends with its last, an id or an amount between
// them), or none.
std::optional<std::string> ownRefusalWords(std::string_view text);

}  // namespace nurv
