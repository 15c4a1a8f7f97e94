#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_theme.h"
#include "ui_screenshots.h"

#include <QGridLayout>
#include <QLabel>

#include <gtest/gtest.h>

namespace nurv {
namespace {

class AppColorsTest : public ::testing::Test {
protected:
    void TearDown() override { setAppDarkMode(false); }
};

TEST_F(AppColorsTest, SetsHoldTheirRolesAndOnlyTheBarrierIsTranslucent) {
    ASSERT_EQ(lightAppColors().roles().size(), 33u);
    ASSERT_EQ(lightAppPalette().roles().size(), 22u);
    EXPECT_EQ(lightAppColors().text, QColor(0x10, 0x2A, 0x43));
    EXPECT_EQ(lightAppPalette().text, QColor(0x13, 0x20, 0x2B));
    EXPECT_EQ(darkAppColors().pageBackground, QColor(0x0F, 0x16, 0x1D));
    EXPECT_EQ(darkAppPalette().dangerBorder, QColor(0x6B, 0x2A, 0x28));
    EXPECT_EQ(lightAppColors().barrier.alpha(), 56);
    EXPECT_EQ(darkAppColors().barrier.alpha(), 153);
    for (const AppColors* set : {&lightAppColors(), &darkAppColors()}) {
        for (const auto& [name, color] : set->roles()) {
            if (name != "barrier") {
                EXPECT_EQ(color.alpha(), 255) << name;
            }
        }
    }
    EXPECT_FALSE(lightAppColors().isDark);
    EXPECT_TRUE(darkAppColors().isDark);
}

TEST_F(AppColorsTest, PickFollowsTheActiveSetOnly) {
    const QColor light(Qt::white);
    const QColor dark(Qt::black);
    EXPECT_EQ(pickLightOrDarkColor(light, dark), light);
    int heard = 0;
    const int listener = appDarkMode().addListener([&](const bool&) { ++heard; });
    setAppDarkMode(true);
    EXPECT_EQ(pickLightOrDarkColor(light, dark), dark);
    EXPECT_EQ(&currentAppColors(), &darkAppColors());
    setAppDarkMode(false);
    EXPECT_EQ(pickLightOrDarkColor(light, dark), light);
    EXPECT_EQ(heard, 2);
    appDarkMode().removeListener(listener);
}

TEST_F(AppColorsTest, PaletteOfAContextAndModeRefinements) {
    QWidget outside;
    QWidget host;
    auto* child = new QWidget(&host);
    EXPECT_EQ(&appPaletteOf(child), &lightAppPalette());
    const AppThemeData dark = applyThemeModeRefinements(buildAppTheme(darkAppColors()), true, true);
    applyAppTheme(&host, dark);
    EXPECT_EQ(&appPaletteOf(child), &darkAppPalette());
    EXPECT_EQ(&appPaletteOf(&outside), &lightAppPalette());
    EXPECT_EQ(host.property("visualDensity").toInt(), -2);
    EXPECT_EQ(dark.components.primary, QColor(0x3F, 0xB6, 0xD8));
    EXPECT_EQ(dark.components.inputFill, QColor(0x12, 0x1B, 0x23));
    EXPECT_EQ(dark.canvas, QColor(0x0F, 0x16, 0x1D));
    const AppThemeData light = applyThemeModeRefinements(buildAppTheme(lightAppColors()), false, false);
    applyAppTheme(&host, light);
    EXPECT_EQ(&appPaletteOf(child), &lightAppPalette());
    EXPECT_EQ(host.property("visualDensity").toInt(), 0);
    EXPECT_EQ(light.components.primary, lightAppColors().primary);
}

TEST_F(AppColorsTest, TextStyleOverrides) {
    const TextTheme theme = buildTextThemeOverrides(baseTextTheme());
    ASSERT_EQ(theme.size(), 15u);
    EXPECT_EQ(theme[0].font.families().front(), QStringLiteral("Unbounded"));
    EXPECT_EQ(theme[0].font.weight(), QFont::DemiBold);
    EXPECT_DOUBLE_EQ(theme[0].lineHeight, 1.1);
    EXPECT_EQ(theme[3].font.weight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(theme[5].lineHeight, 1.16);
    EXPECT_EQ(theme[9].font.families(),
              (QStringList{QStringLiteral("Manrope"), QStringLiteral("Segoe UI"), QStringLiteral("Arial")}));
    EXPECT_EQ(theme[14].font.weight(), QFont::Medium);
    EXPECT_EQ(theme[14].font.pixelSize(), 11);  // sizes stay the base theme's
    EXPECT_EQ(theme[14].font.letterSpacing(), 0);
}

// A sheet of every colour role of both sets and the fifteen text styles.
QWidget* roleSheet() {
    auto* sheet = new QWidget();
    sheet->setObjectName(QStringLiteral("colourRoleSheet"));
    sheet->setAutoFillBackground(true);
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, currentAppColors().pageBackground);
    sheet->setPalette(palette);
    auto* grid = new QGridLayout(sheet);
    int row = 0;
    auto swatch = [&](const std::string_view& name, const QColor& color, int column) {
        auto* label = new QLabel(QString::fromLatin1(name.data(), static_cast<int>(name.size())));
        label->setMinimumWidth(170);
        label->setAutoFillBackground(true);
        QPalette p = label->palette();
        p.setColor(QPalette::Window, color);
        p.setColor(QPalette::WindowText, color.lightness() > 140 ? QColor(0x10, 0x2A, 0x43) : QColor(Qt::white));
        label->setPalette(p);
        grid->addWidget(label, row, column);
    };
    for (const auto& [name, color] : currentAppColors().roles()) {
        swatch(name, color, 0);
        ++row;
    }
    row = 0;
    const AppPalette& palette22 = currentAppColors().isDark ? darkAppPalette() : lightAppPalette();
    for (const auto& [name, color] : palette22.roles()) {
        swatch(name, color, 1);
        ++row;
    }
    row = 0;
    const TextTheme theme = buildTextThemeOverrides(baseTextTheme());
    for (const TextStyle& style : theme) {
        auto* label = new QLabel(style.name + QStringLiteral(" Прокат"));
        label->setFont(style.font);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, currentAppColors().text);
        label->setPalette(p);
        grid->addWidget(label, row, 2, 2, 1);
        row += 2;
    }
    return sheet;
}

TEST_F(AppColorsTest, ScreenshotsOfTheRoleSheet) {
    for (bool dark : {false, true}) {
        setAppDarkMode(dark);
        // Columns: the 33 roles and the 22 palette colours of the mode, the text styles.
        std::unique_ptr<QWidget> sheet(roleSheet());
        sheet->resize(1100, 1000);
        sheet->show();
        EXPECT_TRUE(testing::saveScreenshot(*sheet, dark ? "colour_roles_dark" : "colour_roles_light"));
    }
}

}  // namespace
}  // namespace nurv
