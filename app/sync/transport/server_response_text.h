#pragma once
// A server answer as the outbox stores it: an object as its JSON text,
// anything else as its plain text form.

#include "core/base/json.h"

#include <string>

namespace nurv {

std::string serverResponseText(const Json& answer);

}  // namespace nurv
