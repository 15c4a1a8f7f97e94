#include "core/json/loose_json.h"

#include "core/base/errors.h"

namespace nurv {

Json decodeServerJsonObject(Json value) {
    if (!value.is_object()) throw FormatError("Некорректный ответ сервера");
    return value;
}

std::vector<Json> jsonObjectList(const Json& value) {
    std::vector<Json> out;
    if (!value.is_array()) return out;
    for (const Json& element : value) {
        if (element.is_object()) out.push_back(element);
    }
    return out;
}

Json jsonMapField(const Json& map, std::string_view key) {
    const Json* member = findMember(map, key);
    return member && member->is_object() ? *member : Json::object();
}

}  // namespace nurv
