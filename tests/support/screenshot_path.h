#pragma once
// Where test screenshots go: PNG files in the build folder's one
// screenshots/ (the nearest folder above the test executable that holds
// CMakeCache.txt), however deep the executable lies.

#include <QCoreApplication>
#include <QDir>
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

}  // namespace nurv::testing
