/*
 * Looks keys up through findMember; a static null keeps the returned reference valid on a miss.
 */
#include "core/base/payload_members.h"

namespace nurv {

const Json& DecodedPayloadMembers::member(std::string_view key) const {
    static const Json absent;
    const Json* found = findMember(payload_, key);
    return found == nullptr ? absent : *found;
}

}  // namespace nurv
