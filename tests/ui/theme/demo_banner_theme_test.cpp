/*
 * Shows a banner inside the themed application content and moves the dark flag from light to dark
 * and back, reading the text and link colours from the widgets' palettes after each step. The flag
 * is global, so it is set to light before anything is built.
 */
#include "core/screens/demo_banner.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/application_content.h"
#include "ui_screenshots.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include "support/async_test.h"

namespace nurv {
namespace {

// The demo banner sits inside the themed application content: after a
// switch its text and its link take the new set's colours.
TEST(DemoBannerTheme, TheBannerFollowsASwitchOfTheTheme) {
    setAppDarkMode(false);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* banner = new DemoBanner({});
    layout->addWidget(banner);
    layout->addStretch(1);
    std::unique_ptr<ApplicationContent> content(wrapApplicationContent(column));
    content->resize(900, 80);
    content->show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(content.get()));
    auto* text = banner->findChild<QLabel*>(QStringLiteral("nurv-demo-banner-text"));
    ASSERT_NE(text, nullptr);
    // The link's colour by dark flag: the third pass finds the light entry of the first, so a
    // return to light must give the same colour.
    std::map<bool, QColor> link;
    for (const bool dark : {false, true, false}) {
        SCOPED_TRACE(dark);
        setAppDarkMode(dark);
        QApplication::processEvents();
        const AppColors& c = currentAppColors();
        // A style sheet's colours enter a widget's palette when it is polished, so polish before
        // reading.
        text->ensurePolished();
        EXPECT_EQ(text->palette().color(QPalette::WindowText), c.text);
        banner->guideButton()->ensurePolished();
        const QColor shownLink = banner->guideButton()->palette().color(QPalette::ButtonText);
        if (link.count(dark)) {
            EXPECT_EQ(link[dark], shownLink);
        }
        link[dark] = shownLink;
        EXPECT_TRUE(testing::saveScreenshot(
            *content, dark ? QStringLiteral("demo_banner_dark") : QStringLiteral("demo_banner_light")));
    }
    // The loop compares the link only with its own earlier colour; this catches one that never
    // changes.
    EXPECT_NE(link[false], link[true]);
}

}  // namespace
}  // namespace nurv
