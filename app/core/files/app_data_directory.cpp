#include "core/files/app_data_directory.h"

#include "core/base/errors.h"
#include "core/base/text.h"

#include <QStandardPaths>

namespace nurv {

#ifndef NURV_DATA_DIR_OVERRIDE
#define NURV_DATA_DIR_OVERRIDE ""
#endif

AppDataLocation AppDataLocation::fromProcess() {
    AppDataLocation location;
    location.buildOverride = NURV_DATA_DIR_OVERRIDE;
    if (qEnvironmentVariableIsSet("APPDATA")) location.appDataEnv = qEnvironmentVariable("APPDATA").toStdString();
    const QString generic = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!generic.isEmpty()) location.platformSupportDir = std::filesystem::path(generic.toStdString()) / "NURV";
    return location;
}

std::optional<std::filesystem::path> demoDataDirectory(const AppDataLocation& location) {
    if (!location.appDataEnv) return std::nullopt;
    const std::string trimmed = trimText(*location.appDataEnv);
    if (trimmed.empty()) return std::nullopt;
    return std::filesystem::path(trimmed) / kDemoDataFolderName;
}

std::filesystem::path appDataDirectory(const AppDataLocation& location) {
    std::filesystem::path folder;
    if (const std::string override = trimText(location.buildOverride); !override.empty()) {
        folder = override;
    } else if (auto demo = demoDataDirectory(location)) {
        folder = *demo;
    } else if (!location.platformSupportDir.empty()) {
        folder = location.platformSupportDir;
    } else {
        throw StateError("Не найдена папка данных приложения.");
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder)) {
        throw StateError("Не удалось создать папку данных приложения: " + folder.string());
    }
    return folder;
}

std::filesystem::path mainDatabaseDirectory(const std::filesystem::path& dataDir) {
    return dataDir / kMainDatabaseFolderName;
}

std::filesystem::path mainDatabaseFilePath(const std::filesystem::path& dataDir) {
    return mainDatabaseDirectory(dataDir) / kMainDatabaseFileName;
}

}  // namespace nurv
