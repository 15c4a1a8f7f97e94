#include "core/base/errors.h"

#include "core/base/json.h"

namespace nurv {

std::string boundedErrorBody(std::string body) {
    if (jsonNestsDeeperThan(body, kMaxErrorBodyNesting)) return {};
    return body;
}

}  // namespace nurv
