// The update feed's answer: the body read as strict UTF-8 JSON and then as
// the manifest against several base addresses. Every failure is the
// documented FormatError; an accepted manifest names a package that is
// trusted against its base address when read back from its own text, with a
// digest of 64 lower-case hex digits and a version.

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/net/api_error_mapping.h"
#include "core/update/update_manifest.h"
#include "core/update/update_version.h"

#include "fuzz_support.h"

#include <algorithm>

namespace nurv {
namespace {

void checkManifest(const UpdateManifest& manifest, const QUrl& base) {
    fuzz::require(!manifest.version.empty() && manifest.version == trimText(manifest.version), "bad version");
    fuzz::require(manifest.sha256.size() == 64 &&
                      std::all_of(manifest.sha256.begin(), manifest.sha256.end(),
                                  [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }),
                  "bad digest");
    const QUrl package(toQString(manifest.packageUrl), QUrl::StrictMode);
    fuzz::require(isTrustedPackageUrl(package, base), "package untrusted when read back: " + manifest.packageUrl);
    fuzz::require(!package.path().toLower().endsWith(".zip"), "zip package accepted");
    isUpdateAvailable(manifest);
    isUpdateMandatory(manifest);
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    static const QUrl bases[] = {QUrl("https://srv.example/api"), QUrl("http://127.0.0.1:8080/api/"),
                                 QUrl("https://srv.example:8443")};
    const std::string_view text = fuzz::inputText(data, size);
    isNewerThanInstalled(text);
    isUpdateChannelConfigured(text);
    manifestFlag(Json(std::string(text)));

    RawHttpResponse response;
    response.status = 200;
    response.body = std::string(text);
    Json document;
    try {
        document = Json::parse(decodeStrictUtf8Body(response));
    } catch (const FormatError&) {
        return 0;
    } catch (const Json::exception&) {
        return 0;  // the feed turns a parse failure into a FormatError
    }
    if (!document.is_object()) return 0;
    for (const QUrl& base : bases) {
        try {
            checkManifest(readUpdateManifest(document, base), base);
        } catch (const FormatError&) {
        }
    }
    return 0;
}
