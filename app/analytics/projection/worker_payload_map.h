#pragma once
// The maps that cross to and from the workers: the projection rebuild's
// request and result, the report snapshot request.

#include "core/base/json.h"

#include <cstddef>

namespace nurv {

// An object with room for its members: a growing ordered object copies its
// members (the key is const, so a member cannot move), big lists included.
inline Json objectWithRoomFor(std::size_t members) {
    Json map = Json::object();
    map.get_ref<Json::object_t&>().reserve(members);
    return map;
}

}  // namespace nurv
