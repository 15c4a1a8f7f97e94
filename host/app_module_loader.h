#pragma once

#include "app_entry.h"

#include <QLibrary>
#include <QString>

namespace nurv::host {

// Loads the application module from the "data" folder beside the executable
// and resolves its entry point.
class AppModuleLoader {
public:
    explicit AppModuleLoader(const QString& executableDir);

    // Returns the entry point, or nullptr with errorText() filled in.
    NurvAppMainFn load();
    // After load(): the module's WebRTC hand-over, or nullptr when it has none.
    NurvAppInstallWebRtcFn webRtcInstaller();
    QString errorText() const { return error_; }
    QString modulePath() const { return library_.fileName(); }

private:
    QLibrary library_;
    QString error_;
};

}  // namespace nurv::host
