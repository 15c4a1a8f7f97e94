#pragma once
// Shared pieces of the HTTP layer tests: a configuration that points at the
// fake server, and a fixed installation id.

#include "core/net/app_http_client.h"
#include "core/net/backend_config.h"
#include "support/async_test.h"

#include <QCoroTask>

#include <string>

namespace nurv::testing {

inline BackendConfig configFor(const std::string& baseUrl, const std::string& apiKey = "") {
    BackendConfigSources sources;
    sources.build.baseUrl = baseUrl;
    sources.build.updateChannel = "stable";
    sources.workingFolder = "/nonexistent-nurv-config";
    if (!apiKey.empty()) sources.environment["KARISTO_API_KEY"] = apiKey;
    return BackendConfig(sources);
}

inline QCoro::Task<std::string> fixedInstallationId() { co_return std::string(" 0A1B2C3D-Install "); }

// Turns the loop until every request of the client is on its connection,
// so that moving the clock past the connect time-out cannot hit them.
inline bool waitUntilConnected(const AppHttpClient& client) {
    return spinUntil([&] { return client.connectingRequests() == 0; });
}

// True when the task ended with an error of type E; its text goes to `text`.
template <typename E, typename T>
bool failedWith(const StartedTask<T>& task, std::string* text = nullptr) {
    if (!task.done() || !task.error()) return false;
    try {
        std::rethrow_exception(task.error());
    } catch (const E& error) {
        if (text != nullptr) *text = error.what();
        return true;
    } catch (...) {
    }
    return false;
}

}  // namespace nurv::testing
