#pragma once
// Which server the application talks to and how: the base address, the API
// key of the legacy backend, the backend generation and the update channel.
// Every construction reads all sources anew, so an edited file takes effect
// the next time a configuration is built.

#include "core/enums/enums_core.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nurv {

// Values fixed by the build.
struct BackendBuildSettings {
    std::string baseUrl;
    // Fallback API key. The product never carries a key inside the binary:
    // this is empty unless a caller supplies one.
    std::string apiKey;
    std::string updateChannel;
    // Allows the read-only client shadow comparison for administrators; off
    // in the delivered build.
    bool clientShadowReadEnabled = false;

    // The settings of this build (NURV_BACKEND_BASE_URL, NURV_UPDATE_CHANNEL
    // and NURV_CLIENT_SHADOW_READ may be defined at compile time).
    static BackendBuildSettings current();
};

// Where a configuration is read from.
struct BackendConfigSources {
    // Environment variables by name (KARISTO_API_KEY, KARISTO_BACKEND).
    std::map<std::string, std::string> environment;
    // Folder of the running executable; empty when unknown (skipped).
    std::filesystem::path executableFolder;
    // The working directory, against which relative file names resolve.
    std::filesystem::path workingFolder;
    BackendBuildSettings build;

    // The running process: its environment, executable folder, working
    // directory and this build's settings.
    static BackendConfigSources fromProcess();
};

// "next", "new", "api-admin" and "clean" (trimmed, any case) give next; any
// other text gives legacy.
BackendKind parseBackendKind(std::string_view text);

class BackendConfig {
public:
    // Reads the running process's sources.
    BackendConfig();
    // Reads the given sources. A file that exists but cannot be read, or
    // is not valid UTF-8, raises std::filesystem::filesystem_error.
    explicit BackendConfig(const BackendConfigSources& sources);

    // Without a trailing "/"; server paths ("/api/...") are appended to it.
    const std::string& baseUrl() const { return baseUrl_; }
    // Possibly empty; only the legacy backend sends it.
    const std::string& apiKey() const { return apiKey_; }
    BackendKind backendKind() const { return backendKind_; }
    // "stable" or "canary".
    const std::string& updateChannel() const { return updateChannel_; }
    // clientShadowReadEnabled: the build's switch of the client shadow read.
    bool clientShadowReadEnabled() const { return clientShadowReadEnabled_; }

private:
    std::string baseUrl_;
    std::string apiKey_;
    BackendKind backendKind_ = BackendKind::next;
    std::string updateChannel_;
    bool clientShadowReadEnabled_ = false;
};

// Turns a server-relative path stored in a record into an absolute address
// against the base address of a freshly built configuration. Blank gives
// nothing; an address beginning with "http://" or "https://" is returned
// unchanged.
std::optional<std::string> resolveServerUrl(const std::optional<std::string>& text);
// The same against a given base address.
std::optional<std::string> resolveServerUrlAgainst(const std::string& baseUrl, const std::optional<std::string>& text);
std::optional<std::string> resolveServerUrl(const std::optional<std::string>& text,
                                            const BackendConfigSources& sources);

}  // namespace nurv
