// Backend configuration file texts: the input holds up to four parts split at
// NUL bytes (api-key.txt, scripts/api-key.local.ps1, backend.txt, the build's
// base address); a missing part is a missing file. Construction gives a
// configuration or, for a file that is no UTF-8, the documented
// filesystem_error; the values come out trimmed and normalised.

#include "core/base/text.h"
#include "core/net/backend_config.h"

#include "fuzz_support.h"

#include <cstdlib>
#include <fstream>

namespace nurv {
namespace {

namespace fs = std::filesystem;

const fs::path& workFolder() {
    static const fuzz::TemporaryFolder folder("nurv-fuzz-config");
    static const bool prepared = fs::create_directories(folder.path() / "scripts");
    (void)prepared;
    return folder.path();
}

// The old file is removed rather than truncated: on ext4 a file truncated
// and written again is flushed to the disk when it is closed, which made
// every execution wait for three writes (under 200 executions a second).
void writeOrRemove(const fs::path& path, const std::optional<std::string_view>& bytes) {
    fs::remove(path);
    if (!bytes) return;
    std::ofstream stream(path, std::ios::binary);
    stream.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    std::vector<std::optional<std::string_view>> parts(4);
    std::string_view rest = fuzz::inputText(data, size);
    for (std::size_t i = 0; i < parts.size() && (i == 0 || !rest.empty()); ++i) {
        const std::size_t cut = rest.find('\0');
        parts[i] = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    const fs::path& folder = workFolder();
    writeOrRemove(folder / "api-key.txt", parts[0]);
    writeOrRemove(folder / "scripts" / "api-key.local.ps1", parts[1]);
    writeOrRemove(folder / "backend.txt", parts[2]);

    BackendConfigSources sources;
    sources.workingFolder = folder;
    sources.build.baseUrl = std::string(parts[3].value_or(""));
    sources.build.updateChannel = std::string(parts[3].value_or("stable"));
    try {
        const BackendConfig config(sources);
        fuzz::require(trimText(config.apiKey()) == config.apiKey(), "API key is not trimmed");
        fuzz::require(config.baseUrl().empty() || config.baseUrl().back() != '/', "base address ends with /");
        fuzz::require(config.updateChannel() == "stable" || config.updateChannel() == "canary", "odd channel");
        for (const auto& part : parts) {
            const std::optional<std::string> text = part ? std::optional<std::string>(*part) : std::nullopt;
            const std::optional<std::string> url = resolveServerUrlAgainst(config.baseUrl(), text);
            if (url) fuzz::require(!isBlank(*url), "a blank server address resolved");
            if (!text || isBlank(*text)) fuzz::require(!url, "a blank path resolved to an address");
        }
    } catch (const fs::filesystem_error& error) {
        fuzz::require(error.code() == std::make_error_code(std::errc::illegal_byte_sequence),
                      std::string("configuration failed otherwise: ") + error.what());
    }
    parseBackendKind(fuzz::inputText(data, size));
    return 0;
}
