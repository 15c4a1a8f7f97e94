#pragma once
// What the shell's category registry needs of the shell to talk to the
// server: the account the work is done for, the two request functions and
// the sources of time and operation ids.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

using InventoryCategoryRequest = std::function<QCoro::Task<Json>(std::string method, std::optional<Json> body)>;

struct InventoryCategoryServer {
    // The trimmed server id of the signed-in user; empty while nobody is.
    std::function<std::string()> accountKey;
    // The current equipment version, once repeated at version 2.
    InventoryCategoryRequest request;
    // The first equipment version, for a server that knows only that one.
    InventoryCategoryRequest compatibilityRequest;
    std::function<Instant()> now;
    std::function<std::string()> newOperationId;
};

}  // namespace nurv
