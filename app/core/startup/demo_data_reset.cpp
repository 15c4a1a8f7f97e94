#include "core/startup/demo_data_reset.h"

#include "core/async/async_completion.h"
#include "core/base/json.h"
#include "core/base/text.h"
#include "core/files/atomic_file.h"
#include "core/files/json_file_store.h"
#include "core/net/app_http_client.h"
#include "core/net/backend_config.h"

#include <fstream>
#include <iterator>
#include <set>

namespace nurv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTestFolderPrefix = "nurv_demo_test";
constexpr std::string_view kWalSuffix = "-wal";
constexpr std::string_view kShmSuffix = "-shm";

std::optional<std::string> readStoredEpoch(const fs::path& file) {
    if (!fs::exists(file)) return std::nullopt;
    std::ifstream stream(file, std::ios::binary);
    if (!fs::is_regular_file(file) || !stream) {
        throw fs::filesystem_error("Cannot open demo epoch file", file, std::make_error_code(std::errc::io_error));
    }
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) {
        throw fs::filesystem_error("Cannot read demo epoch file", file, std::make_error_code(std::errc::io_error));
    }
    std::string text = trimText(bytes);
    if (text.empty()) return std::nullopt;
    return text;
}

// The database file that a "-wal" or "-shm" name belongs to, when that file
// is among `names`.
std::optional<std::string> companionBase(const std::string& name, const std::set<std::string>& names) {
    for (std::string_view suffix : {kWalSuffix, kShmSuffix}) {
        if (name.size() > suffix.size() && name.ends_with(suffix)) {
            std::string base = name.substr(0, name.size() - suffix.size());
            if (names.contains(base)) return base;
        }
    }
    return std::nullopt;
}

std::string withoutTrailingSlashes(std::string text) {
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

using RemovePath = std::function<bool(const fs::path&)>;

void deleteEntry(const fs::path& path, const RemovePath& removePath);

void deleteFolderEntries(const fs::path& folder, const std::optional<std::string>& keep, const RemovePath& removePath) {
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.insert(it->path().filename().string());
    }
    std::vector<std::string> companions;
    for (const std::string& name : names) {
        if (keep && name == *keep) continue;
        if (companionBase(name, names)) {
            companions.push_back(name);
            continue;
        }
        deleteEntry(folder / name, removePath);
    }
    for (const std::string& name : companions) {
        std::error_code statError;
        const fs::path base = folder / *companionBase(name, names);
        if (!fs::exists(fs::symlink_status(base, statError))) deleteEntry(folder / name, removePath);
    }
}

// A file or link is removed itself (a link's target is never followed); a
// folder loses what it can of its content, then goes when it is empty.
void deleteEntry(const fs::path& path, const RemovePath& removePath) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error) return;
    if (fs::is_directory(status)) deleteFolderEntries(path, std::nullopt, removePath);
    removePath(path);
}

bool removeQuietly(const fs::path& path) {
    std::error_code error;
    fs::remove(path, error);
    return !error;
}

}  // namespace

void wipeFolderEntries(const fs::path& folder, const std::optional<std::string>& keep, const RemovePath& removePath) {
    deleteFolderEntries(folder, keep, removePath ? removePath : RemovePath(removeQuietly));
}

bool isDemoResetFolder(const fs::path& folder) {
    const std::string name = folder.filename().string();
    return name == kDemoDataFolderName || name.starts_with(kTestFolderPrefix);
}

DemoResetSettings demoResetSettings(bool demoEdition, const AppDataLocation& location, const BackendConfig& config,
                                    Clock& clock) {
    DemoResetSettings settings;
    settings.demoEdition = demoEdition;
    settings.folder = demoDataDirectory(location);
    settings.baseUrl = config.baseUrl();
    settings.clock = &clock;
    settings.state = &DemoEpochState::process();
    return settings;
}

QCoro::Task<std::optional<std::string>> fetchServerDemoEpoch(std::string baseUrl, Clock* clock) {
    // A client of its own: the shared client's header watch and offline
    // window do not apply to this question. Its byte limit stops an endless
    // answer as soon as it is passed.
    AppHttpClient client(*clock);
    const AppHttpClientCloser closer{client};
    HttpRequest request;
    request.method = "GET";
    request.url = withoutTrailingSlashes(std::move(baseUrl)) + "/health";
    request.timeout = kDemoHealthTimeout;
    request.responseByteLimit = kDemoHealthByteLimit;
    std::optional<RawHttpResponse> answer;
    try {
        answer = co_await client.send(std::move(request));
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    if (!isValidUtf8(answer->body)) co_return std::nullopt;
    const auto json = tryParseJson(answer->body);
    if (!json) co_return std::nullopt;
    if (const auto value = memberString(*json, "demo_epoch"); value && isDemoEpoch(*value)) co_return *value;
    co_return std::nullopt;
}

QCoro::Task<void> resetDemoDataOnNewEpoch(DemoResetSettings settings) {
    if (!settings.demoEdition || !settings.folder) co_return;
    const fs::path folder = *settings.folder;
    if (!isDemoResetFolder(folder)) co_return;
    DemoEpochState& state = settings.state != nullptr ? *settings.state : DemoEpochState::process();
    Clock* clock = settings.clock != nullptr ? settings.clock : &Clock::system();

    const fs::path epochFile = folder / kDemoEpochFileName;
    const std::optional<std::string> stored = readStoredEpoch(epochFile);
    const std::optional<std::string> server = co_await fetchServerDemoEpoch(settings.baseUrl, clock);
    if (!server) {
        state.setCurrentDemoEpoch(stored);
        co_return;
    }
    if (server != stored && fs::is_directory(folder)) {
        wipeFolderEntries(folder, std::string(kGuideStateFileName), settings.removePath);
        std::error_code error;
        if (fs::exists(fs::symlink_status(mainDatabaseFilePath(folder), error))) {
            // The old database is still there: keep the old epoch so that the
            // next start wipes again, and the first response of the new epoch
            // asks for that restart.
            if (stored) writeFileAtomically(epochFile, *stored);
            state.setCurrentDemoEpoch(stored);
            co_return;
        }
    }
    fs::create_directories(folder);
    writeFileAtomically(epochFile, *server);
    state.setCurrentDemoEpoch(server);
}

}  // namespace nurv
