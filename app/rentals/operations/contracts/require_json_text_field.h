#pragma once
// The reader of required text fields of server answers.

#include "core/base/json.h"

#include <string>

namespace nurv {

// The field's text form, trimmed (absent or null as empty); an empty result
// raises the FormatError "Отсутствует поле <key>".
std::string requireJsonTextField(const Json& object, const std::string& key);

}  // namespace nurv
