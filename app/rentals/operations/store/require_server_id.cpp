/*
 * Trims an optional id and refuses an absent one exactly like a blank one; the id's format is not
 * checked.
 */
#include "rentals/operations/store/require_server_id.h"

#include "core/base/errors.h"
#include "core/base/text.h"

namespace nurv {

std::string requireServerId(const std::optional<std::string>& value, const std::string& label) {
    const std::string id = trimText(value.value_or(""));
    if (id.empty()) throw StateError("Не найден серверный идентификатор " + label + ".");
    return id;
}

}  // namespace nurv
