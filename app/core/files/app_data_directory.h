#pragma once
// The application data folder, under which every database and state file of
// the application lies.

#include <filesystem>
#include <optional>
#include <string>

namespace nurv {

// Where the folder is looked for. fromProcess() reads the real environment;
// tests fill the fields themselves.
struct AppDataLocation {
    std::string buildOverride;              // fixed by the build; empty when shipped
    std::optional<std::string> appDataEnv;  // the APPDATA environment variable
    std::filesystem::path platformSupportDir;

    static AppDataLocation fromProcess();
};

inline constexpr const char* kDemoDataFolderName = "NURV Demo";
inline constexpr const char* kMainDatabaseFolderName = "KaristoNext";
inline constexpr const char* kMainDatabaseFileName = "karisto_next.db";

// "NURV Demo" under the trimmed APPDATA value; nothing when APPDATA is unset
// or blank. Does not create the folder.
std::optional<std::filesystem::path> demoDataDirectory(const AppDataLocation& location);

// The build override, else the demo folder, else the platform's application
// support folder; created with its parents when missing. Throws StateError
// when it cannot be created.
std::filesystem::path appDataDirectory(const AppDataLocation& location);

// The folder of the main database (KaristoNext in the data folder), and the
// database file in it. Neither creates anything.
std::filesystem::path mainDatabaseDirectory(const std::filesystem::path& dataDir);
std::filesystem::path mainDatabaseFilePath(const std::filesystem::path& dataDir);

}  // namespace nurv
