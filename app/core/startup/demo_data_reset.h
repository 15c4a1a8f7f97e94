#pragma once
// The start-up reset of the demo edition: when the demo server reports a
// demo epoch other than the one stored beside the local data, the data
// folder is emptied (only the guide state file stays) and the new epoch is
// stored, so that yesterday's local data never meet the fresh server.

#include "core/base/clock.h"
#include "core/files/app_data_directory.h"
#include "core/startup/demo_epoch.h"

#include <QCoroTask>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace nurv {

class BackendConfig;

inline constexpr const char* kDemoEpochFileName = "demo_epoch.txt";
inline constexpr Duration kDemoHealthTimeout = std::chrono::seconds(4);
// The health answer is a few fields; anything longer is no demo server's.
inline constexpr std::int64_t kDemoHealthByteLimit = 64 * 1024;

struct DemoResetSettings {
    // Only the demo edition has a demo server; in every other edition the
    // reset does nothing at all.
    bool demoEdition = false;
    // The demo data folder; nothing when it cannot be named.
    std::optional<std::filesystem::path> folder;
    // The server base address; trailing "/" are removed before "/health".
    std::string baseUrl;
    Clock* clock = nullptr;
    DemoEpochState* state = nullptr;
    // Removes one file, link or empty folder and tells whether it is gone;
    // std::filesystem::remove when empty. Tests make it fail on purpose.
    std::function<bool(const std::filesystem::path&)> removePath;
};

// The settings of the running process: the demo folder of `location`, the
// base address of `config`, the process's epoch state.
DemoResetSettings demoResetSettings(bool demoEdition, const AppDataLocation& location, const BackendConfig& config,
                                    Clock& clock);

// Whether the reset may touch a folder of this name: "NURV Demo", or a test
// folder whose name starts with "nurv_demo_test".
bool isDemoResetFolder(const std::filesystem::path& folder);

// Asks the server for its epoch (its own network access, 4 s on the clock)
// and resets the folder when the epoch is new. Nothing is deleted when the
// server cannot be asked. A database file goes together with its -wal and
// -shm files: when it cannot be deleted they stay as well. The new epoch is
// written only after the wipe, and not at all while the main database
// survived it, so the next start tries again. Failures to read the epoch
// file, to create the folder or to write the epoch file are raised.
// Coroutine: takes its settings by value.
QCoro::Task<void> resetDemoDataOnNewEpoch(DemoResetSettings settings);

// Deletes every direct entry of `folder` but `keep`, sub-folders with their
// content, links without their targets; a failure leaves that entry and the
// next one is tried. Database files go before their -wal and -shm files,
// which stay when the database could not be deleted.
void wipeFolderEntries(const std::filesystem::path& folder, const std::optional<std::string>& keep,
                       const std::function<bool(const std::filesystem::path&)>& removePath = {});

// The epoch of the server's health answer: its body decoded as UTF-8 and
// parsed as JSON, the text under "demo_epoch" when it is an epoch. Any
// failure (network, time-out, an answer past kDemoHealthByteLimit, body)
// gives nothing.
QCoro::Task<std::optional<std::string>> fetchServerDemoEpoch(std::string baseUrl, Clock* clock);

}  // namespace nurv
