#include "rentals/operations/store/payload_member.h"

#include "core/json/lenient_values.h"

namespace nurv {

namespace {

const Json kNull;

}  // namespace

const Json& payloadMember(const Json& object, const char* key) {
    if (!object.is_object()) return kNull;
    const auto found = object.find(key);
    return found == object.end() ? kNull : *found;
}

std::string payloadMemberText(const Json& object, const char* key) { return jsonTextForm(payloadMember(object, key)); }

}  // namespace nurv
