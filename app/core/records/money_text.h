#pragma once
// A server's amount as a person reads it.

#include "core/base/json.h"

#include <string>

namespace nurv {

// A number, or a text that reads as one (toDoubleLenient), as
// formatRublesExact writes it; "—" when absent, null or empty; a text that
// reads as no finite number as it stands with " ₽".
std::string serverMoneyText(const Json& value);

}  // namespace nurv
