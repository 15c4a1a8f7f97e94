/*
 * Holds this build's identity as constants and turns an identity into request headers, normalising
 * the text as it is copied.
 */
#include "core/net/app_build_identity.h"

#include "core/base/text.h"

namespace nurv {

AppBuildIdentity AppBuildIdentity::current() {
    // Filled by position: swapping two text members of the struct would still compile and send
    // wrong headers. The release id repeats the version and build number, so the three change
    // together.
    return AppBuildIdentity{"nurv-demo", "windows", "3.0.42", 696, 2, "nurv-demo-3.0.42-696", "stable"};
}

HttpHeaders buildClientIdentityHeaders(const AppBuildIdentity& identity, const std::string& installationId) {
    HttpHeaders headers{
        {"X-KR-Client", trimText(identity.clientName)},
        {"X-KR-Platform", normalizedKey(identity.platform)},
        {"X-KR-App-Version", trimText(identity.appVersion)},
        {"X-KR-Build-Number", std::to_string(identity.buildNumber)},
        {"X-KR-Protocol-Version", std::to_string(identity.protocolVersion)},
        {"X-KR-Release-Id", trimText(identity.releaseId)},
    };
    const std::string install = normalizedKey(installationId);
    // Tested after normalising, so an id of blanks alone adds no header.
    if (!install.empty()) headers.emplace_back("X-KR-Install-Id", install);
    headers.emplace_back("X-KR-Channel", normalizedKey(identity.channel));
    return headers;
}

}  // namespace nurv
