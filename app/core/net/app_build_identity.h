#pragma once
// Who is calling: the build's identity as the server sees it in the
// identification headers.

#include "core/net/http_types.h"

#include <string>

namespace nurv {

struct AppBuildIdentity {
    std::string clientName;
    std::string platform;
    std::string appVersion;
    int buildNumber = 0;
    int protocolVersion = 0;
    std::string releaseId;
    std::string channel;

    // The identity of this build.
    static AppBuildIdentity current();
};

// X-KR-Client, X-KR-Platform, X-KR-App-Version, X-KR-Build-Number,
// X-KR-Protocol-Version, X-KR-Release-Id, X-KR-Install-Id (trimmed and
// lower-cased, only when not empty) and X-KR-Channel, in that order.
HttpHeaders buildClientIdentityHeaders(const AppBuildIdentity& identity, const std::string& installationId);

}  // namespace nurv
