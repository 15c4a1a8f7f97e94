#include "core/net/backend_config.h"

#include "core/base/text.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#ifndef NURV_BACKEND_BASE_URL
#define NURV_BACKEND_BASE_URL "https://desktop-demo.nurv.example"
#endif
#ifndef NURV_UPDATE_CHANNEL
#define NURV_UPDATE_CHANNEL "stable"
#endif
#ifndef NURV_CLIENT_SHADOW_READ
#define NURV_CLIENT_SHADOW_READ 0
#endif

namespace nurv {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* kApiKeyVariable = "KARISTO_API_KEY";
constexpr const char* kBackendVariable = "KARISTO_BACKEND";

std::string dropByteOrderMark(std::string text) {
    if (text.starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
    return text;
}

// A configuration file's trimmed text; nothing when the file does not exist
// or holds only white space.
std::optional<std::string> readConfigFile(const fs::path& path) {
    std::error_code statError;
    if (!fs::is_regular_file(path, statError)) return std::nullopt;
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw fs::filesystem_error("Cannot open configuration file", path,
                                   std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
    }
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) {
        throw fs::filesystem_error("Cannot read configuration file", path, std::make_error_code(std::errc::io_error));
    }
    if (!isValidUtf8(bytes)) {
        throw fs::filesystem_error("Configuration file is not valid UTF-8", path,
                                   std::make_error_code(std::errc::illegal_byte_sequence));
    }
    std::string text = trimText(dropByteOrderMark(std::move(bytes)));
    if (text.empty()) return std::nullopt;
    return text;
}

// The candidates for a file name: beside the executable, then relative to
// the working directory.
std::vector<fs::path> candidates(const BackendConfigSources& sources, const fs::path& relative) {
    std::vector<fs::path> paths;
    if (!sources.executableFolder.empty()) paths.push_back(sources.executableFolder / relative);
    paths.push_back(sources.workingFolder.empty() ? relative : sources.workingFolder / relative);
    return paths;
}

std::string environmentValue(const BackendConfigSources& sources, const std::string& name) {
    const auto it = sources.environment.find(name);
    return it == sources.environment.end() ? std::string() : trimText(it->second);
}

bool isQuote(char c) { return c == '"' || c == '\''; }

// The value of a PowerShell line `$ApiKey = "value"` (or single quotes,
// blanks optional around "="), or nothing when the line is no such
// assignment.
std::optional<std::string> apiKeyAssignment(std::string_view line) {
    const std::string whole = trimText(line);
    constexpr std::string_view kName = "$ApiKey";
    if (!whole.starts_with(kName)) return std::nullopt;
    const std::string afterName = trimText(std::string_view(whole).substr(kName.size()));
    if (!afterName.starts_with('=')) return std::nullopt;
    const std::string quoted = trimText(std::string_view(afterName).substr(1));
    if (quoted.size() < 3 || !isQuote(quoted.front()) || !isQuote(quoted.back())) return std::nullopt;
    const std::string_view value = std::string_view(quoted).substr(1, quoted.size() - 2);
    for (char c : value) {
        if (isQuote(c)) return std::nullopt;
    }
    return std::string(value);
}

// The key held by an API key file: the quoted value of the first assignment
// line, else the whole text; trimmed.
std::string apiKeyFromFileText(const std::string& fileText) {
    const std::string text = trimText(dropByteOrderMark(fileText));
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        if (const auto value = apiKeyAssignment(std::string_view(text).substr(start, end - start))) {
            return trimText(*value);
        }
        start = end + 1;
    }
    return text;
}

std::string resolveApiKey(const BackendConfigSources& sources) {
    std::string key = environmentValue(sources, kApiKeyVariable);
    if (!key.empty()) return key;
    const fs::path apiKeyFile = "api-key.txt";
    const fs::path scriptFile = fs::path("scripts") / "api-key.local.ps1";
    std::vector<fs::path> paths;
    if (!sources.executableFolder.empty()) {
        paths.push_back(sources.executableFolder / apiKeyFile);
        paths.push_back(sources.executableFolder / scriptFile);
    }
    const fs::path& work = sources.workingFolder;
    paths.push_back(work.empty() ? apiKeyFile : work / apiKeyFile);
    paths.push_back(work.empty() ? scriptFile : work / scriptFile);
    for (const fs::path& path : paths) {
        const std::optional<std::string> text = readConfigFile(path);
        if (!text) continue;
        key = apiKeyFromFileText(*text);
        if (!key.empty()) return key;
    }
    return trimText(sources.build.apiKey);
}

BackendKind resolveBackendKind(const BackendConfigSources& sources) {
    const std::string fromEnvironment = environmentValue(sources, kBackendVariable);
    if (!fromEnvironment.empty()) return parseBackendKind(fromEnvironment);
    for (const fs::path& path : candidates(sources, "backend.txt")) {
        if (const std::optional<std::string> text = readConfigFile(path)) return parseBackendKind(*text);
    }
    return BackendKind::next;
}

std::string normalizeBaseUrl(std::string_view text) {
    std::string url = trimText(text);
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

}  // namespace

BackendBuildSettings BackendBuildSettings::current() {
    BackendBuildSettings settings;
    settings.baseUrl = NURV_BACKEND_BASE_URL;
    settings.updateChannel = NURV_UPDATE_CHANNEL;
    settings.clientShadowReadEnabled = NURV_CLIENT_SHADOW_READ != 0;
    return settings;
}

BackendConfigSources BackendConfigSources::fromProcess() {
    BackendConfigSources sources;
    for (const char* name : {kApiKeyVariable, kBackendVariable}) {
        if (qEnvironmentVariableIsSet(name)) sources.environment[name] = toStdString(qEnvironmentVariable(name));
    }
    if (QCoreApplication::instance() != nullptr) {
        sources.executableFolder = fs::path(QCoreApplication::applicationDirPath().toStdU16String());
    }
    std::error_code error;
    sources.workingFolder = fs::current_path(error);
    sources.build = BackendBuildSettings::current();
    return sources;
}

BackendKind parseBackendKind(std::string_view text) {
    const std::string word = toLowerText(trimText(text));
    if (word == "next" || word == "new" || word == "api-admin" || word == "clean") return BackendKind::next;
    return BackendKind::legacy;
}

BackendConfig::BackendConfig() : BackendConfig(BackendConfigSources::fromProcess()) {}

BackendConfig::BackendConfig(const BackendConfigSources& sources)
    : baseUrl_(normalizeBaseUrl(sources.build.baseUrl)),
      apiKey_(resolveApiKey(sources)),
      backendKind_(resolveBackendKind(sources)),
      updateChannel_(toLowerText(trimText(sources.build.updateChannel)) == "stable" ? "stable" : "canary"),
      clientShadowReadEnabled_(sources.build.clientShadowReadEnabled) {}

std::optional<std::string> resolveServerUrlAgainst(const std::string& baseUrl, const std::optional<std::string>& text) {
    const std::string path = text ? trimText(*text) : std::string();
    if (path.empty()) return std::nullopt;
    if (path.starts_with("http://") || path.starts_with("https://")) return path;
    if (baseUrl.empty()) return std::nullopt;
    return baseUrl + (path.starts_with('/') ? "" : "/") + path;
}

std::optional<std::string> resolveServerUrl(const std::optional<std::string>& text,
                                            const BackendConfigSources& sources) {
    if (!text || isBlank(*text)) return std::nullopt;
    return resolveServerUrlAgainst(BackendConfig(sources).baseUrl(), text);
}

std::optional<std::string> resolveServerUrl(const std::optional<std::string>& text) {
    return resolveServerUrl(text, BackendConfigSources::fromProcess());
}

}  // namespace nurv
