#pragma once
// Screenshots of views for people to look at: PNG files in the build
// folder's one screenshots/ (the nearest folder above the test executable
// that holds CMakeCache.txt), however deep the executable lies.

#include "ui/theme/app_colors.h"

#include <QCoreApplication>
#include <QDir>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <string>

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

// Grabs the widget (shown offscreen at its current size) into name.png;
// true when the file was written.
inline bool saveScreenshot(QWidget& widget, const QString& name) {
    widget.ensurePolished();
    const QPixmap pixmap = widget.grab();
    return !pixmap.isNull() && pixmap.save(screenshotPath(name));
}

// Paints the widget's background in the active set's page background, as
// the workspace behind a view.
inline void fillWithPageBackground(QWidget& widget) {
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, currentAppColors().pageBackground);
    widget.setPalette(palette);
}

}  // namespace nurv::testing
