#pragma once
// Screenshots of a shell dialog in the light and the dark set: the dialog
// shown over a themed window, rendered on the page background.

#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/ui_screenshots.h"

#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include "support/async_test.h"

namespace nurv::testing {

// `make` builds the dialog over the given window; name_light.png and
// name_dark.png are written.
inline void saveDialogScreenshots(const std::function<std::unique_ptr<QDialog>(QWidget* window)>& make,
                                  const QString& name) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget window;
        registerAppPalette(&window, dark);
        window.resize(900, 600);
        std::unique_ptr<QDialog> dialog = make(&window);
        dialog->adjustSize();
        dialog->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog.get()));
        QImage image(dialog->size() + QSize(40, 40), QImage::Format_ARGB32);
        image.fill(currentAppColors().pageBackground);
        QPainter painter(&image);
        dialog->render(&painter, QPoint(20, 20), QRegion(), QWidget::DrawChildren);
        painter.end();
        EXPECT_TRUE(image.save(screenshotPath(name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")))));
    }
    setAppDarkMode(false);
}

}  // namespace nurv::testing
