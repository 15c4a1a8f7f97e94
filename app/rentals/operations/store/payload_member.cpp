/*
 * Looks a key up without copying the value or inserting the key.
 */
#include "rentals/operations/store/payload_member.h"

#include "core/json/lenient_values.h"

namespace nurv {

namespace {

const Json kPayloadMemberNull;

}  // namespace

// The reference may point into the object, so the object must outlive it; do not keep the result
// of a call on a temporary.
const Json& payloadMember(const Json& object, const char* key) {
    if (!object.is_object()) return kPayloadMemberNull;
    const auto found = object.find(key);
    return found == object.end() ? kPayloadMemberNull : *found;
}

std::string payloadMemberText(const Json& object, const char* key) { return jsonTextForm(payloadMember(object, key)); }

}  // namespace nurv
