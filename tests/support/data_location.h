#pragma once
// The application data location of a test: APPDATA and the platform's
// support folder inside the test's own temporary folder.

#include "core/files/app_data_directory.h"

#include <filesystem>

namespace nurv::testing {

inline AppDataLocation dataLocationIn(const std::filesystem::path& folder) {
    AppDataLocation location;
    location.appDataEnv = folder.string();
    location.platformSupportDir = folder / "platform";
    return location;
}

}  // namespace nurv::testing
