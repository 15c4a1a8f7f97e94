#pragma once
// The host session the command pipeline's pilot may serve: the shell's
// login generation with the signed-in user, device and point. Two sessions
// are the same when all four are.

#include <cstdint>
#include <string>

namespace nurv {

struct CoordinatorHostSession {
    std::int64_t generation = 0;
    std::string userId;
    std::string deviceId;
    std::string pointId;
    bool operator==(const CoordinatorHostSession&) const = default;
};

}  // namespace nurv
