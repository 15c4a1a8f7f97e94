#pragma once
// The server's choice of transport for new business operations
// (GET /api/operations/v1/capabilities), kept per API client and device for
// 300 s, with one request in flight.

#include "core/async/async_completion.h"
#include "core/base/clock.h"
#include "core/base/json.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv {

class ApiClient;

struct OperationCapabilities {
    std::string preferredTransport;  // "legacy_sync" or "operations_v1"
};

// Reads an answer: the fields of `operation_api` or of the top level.
OperationCapabilities parseOperationCapabilities(const Json& answer);

class OperationCapabilityCache {
public:
    OperationCapabilityCache(ApiClient& api, Clock& clock = Clock::system()) : api_(api), clock_(clock) {}

    // The cached answer for the device when younger than 300 s, else the
    // request in flight for it, else a new request. A 404 means
    // "legacy_sync" and is cached; other failures reach the caller and are
    // not cached.
    QCoro::Task<OperationCapabilities> fetchOperationCapabilities(std::string deviceId, std::string deviceKey,
                                                                  Duration timeout);

private:
    QCoro::Task<OperationCapabilities> requestCapabilities(std::string deviceId, std::string deviceKey,
                                                           Duration timeout);

    struct Cached {
        OperationCapabilities capabilities;
        Instant fetchedAt;
        std::string key;
    };
    struct InFlight {
        std::string key;
        Completion<OperationCapabilities> completion;
    };
    ApiClient& api_;
    Clock& clock_;
    std::optional<Cached> cached_;
    std::optional<InFlight> inFlight_;
};

}  // namespace nurv
