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

// Writes a screenshot of the walks that render many windows at zlib's
// fastest level (Qt's PNG quality 80): at the default level the writing took
// about a tenth of a walk's time; the files are about a sixth larger.
inline bool saveScreenshot(const QImage& image, const QString& name) {
    return image.save(screenshotPath(name), "PNG", 80);
}

}  // namespace nurv::testing
