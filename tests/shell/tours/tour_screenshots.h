#pragma once
// Screenshots of a tour view in the light and the dark set: the view built
// after the set is switched, shown on the page background.

#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/ui_screenshots.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include "support/async_test.h"

namespace nurv::testing {

// `make` builds the view; name_light.png and name_dark.png are written.
inline void saveTourScreenshots(const std::function<std::unique_ptr<QWidget>()>& make, QSize size,
                                const QString& name) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget host;
        registerAppPalette(&host, dark);
        fillWithPageBackground(host);
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(20, 20, 20, 20);
        std::unique_ptr<QWidget> view = make();
        column->addWidget(view.release(), 0, Qt::AlignTop);
        host.resize(size);
        host.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&host));
        QApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(host, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
    }
    setAppDarkMode(false);
}

}  // namespace nurv::testing
