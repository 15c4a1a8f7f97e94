#pragma once
// Downloads of client card photos from their addresses: http and https
// only, at most 25 MiB, within 20 s. The request headers (the server's
// credentials) go only to the configured server; a photo elsewhere is
// fetched without them.

#include "core/base/clock.h"
#include "core/net/http_types.h"

#include <QByteArray>
#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

class AppHttpClient;

inline constexpr std::int64_t kRemotePhotoByteLimit = 26214400;

struct RemotePhotoFetcher {
    std::int64_t byteLimit = kRemotePhotoByteLimit;
    Duration budget = std::chrono::seconds(20);
    // A new client for each download, closed when it ends.
    std::function<std::unique_ptr<AppHttpClient>()> clientFactory;
    // The configured server's base address.
    std::string serverBaseUrl;

    // The photo's bytes; nothing for an address that is not http or https,
    // an answer outside 200..299, or a body (declared or read) above the
    // limit. A download that takes longer than the budget fails with
    // DeadlineExceededError "Remote photo download timed out".
    QCoro::Task<std::optional<QByteArray>> download(std::string address, HttpHeaders headers = {}) const;
};

// Same scheme, host and port.
bool sameServer(const std::string& address, const std::string& baseUrl);

}  // namespace nurv
