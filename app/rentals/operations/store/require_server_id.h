#pragma once
// The server id that a business operation of any subsystem must name.

#include <optional>
#include <string>

namespace nurv {

// The trimmed text; the StateError "Не найден серверный идентификатор " +
// label + "." when it is absent or blank (label e.g. "точки").
std::string requireServerId(const std::optional<std::string>& value, const std::string& label);

}  // namespace nurv
