#pragma once
// Screenshots of views for people to look at (`screenshotPath`), in the
// application's colour set.

#include "support/image_colours.h"
#include "support/screenshot_path.h"
#include "ui/theme/app_colors.h"

#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <string>

namespace nurv::testing {

// Grabs the widget (shown offscreen at its current size) into name.png;
// true when the file was written and shows more than a blank fill.
inline bool saveScreenshot(QWidget& widget, const QString& name) {
    widget.ensurePolished();
    const QPixmap pixmap = widget.grab();
    return !pixmap.isNull() && pixmap.save(screenshotPath(name)) && !looksBlank(pixmap.toImage());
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
