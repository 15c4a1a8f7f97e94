#pragma once
// Where test screenshots go: PNG files in the build folder's one
// screenshots/ (the nearest folder above the test executable that holds
// CMakeCache.txt), however deep the executable lies.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QString>

namespace nurv::testing {

inline QString screenshotPath(const QString& name) {
    const QDir executable(QCoreApplication::applicationDirPath());
    QDir build = executable;
    while (!build.exists(QStringLiteral("CMakeCache.txt")) && build.cdUp()) {
    }
    if (!build.exists(QStringLiteral("CMakeCache.txt"))) build = executable;
    build.mkpath(QStringLiteral("screenshots"));
    return build.filePath(QStringLiteral("screenshots/") + name + QStringLiteral(".png"));
}

// Writes a screenshot of the walks that render many windows: zlib's fastest
// level (the PNG quality of 80), which at the default level took about a
// tenth of a walk's time, for files about a third larger.
inline bool saveScreenshot(const QImage& image, const QString& name) {
    return image.save(screenshotPath(name), "PNG", 80);
}

}  // namespace nurv::testing
