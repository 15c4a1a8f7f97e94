#include "app_module_loader.h"

#include <QDir>

namespace nurv::host {

AppModuleLoader::AppModuleLoader(const QString& executableDir) {
    // QLibrary adds the platform's prefix and suffix (libapp.so, app.dll).
    library_.setFileName(QDir(executableDir).filePath(QStringLiteral("data/app")));
}

NurvAppMainFn AppModuleLoader::load() {
    if (!library_.load()) {
        error_ = library_.errorString();
        return nullptr;
    }
    auto entry = reinterpret_cast<NurvAppMainFn>(library_.resolve(NURV_APP_ENTRY_SYMBOL));
    if (entry == nullptr) {
        error_ = library_.errorString();
    }
    return entry;
}

NurvAppInstallWebRtcFn AppModuleLoader::webRtcInstaller() {
    if (!library_.isLoaded()) return nullptr;
    return reinterpret_cast<NurvAppInstallWebRtcFn>(library_.resolve(NURV_APP_WEBRTC_SYMBOL));
}

}  // namespace nurv::host
