#pragma once
// A rental point as lists and pickers use it.

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

struct RentalPoint {
    std::int64_t id = 0;
    std::string name;
    // The point's reference on the server.
    std::optional<std::string> external_id;
};

}  // namespace nurv
