/*
 * Guards the colour sets of the light and dark themes, from the stored values to the pixels on
 * screen. The first tests compare each role with a literal table; the next follow the global mode
 * switch and the palette a widget gets from its themed host. The rendering tests then apply a
 * whole theme to a host and count pixels in a grabbed image, which also catches a right colour
 * painted in the wrong place. The dark mode flag is shared by the whole process, so the fixture
 * resets it after each test.
 */
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_theme.h"
#include "ui_screenshots.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

#include <iterator>
#include <string_view>

namespace nurv {
namespace {

// Tests may leave the mode dark, even when they stop early on a failed assertion; the reset in
// TearDown still runs and gives the next test a light start.
class AppColorsTest : public ::testing::Test {
protected:
    void TearDown() override { setAppDarkMode(false); }
};

TEST_F(AppColorsTest, SetsHoldTheirRolesAndOnlyTheBarrierIsTranslucent) {
    // The sizes are asserted first: a role added to a set has to be added to the expected tables
    // and the role sheet's description too.
    ASSERT_EQ(lightAppColors().roles().size(), 33u);
    ASSERT_EQ(lightAppPalette().roles().size(), 22u);
    EXPECT_EQ(lightAppColors().text, QColor(0x10, 0x2A, 0x43));
    EXPECT_EQ(lightAppPalette().text, QColor(0x13, 0x20, 0x2B));
    EXPECT_EQ(darkAppColors().pageBackground, QColor(0x0F, 0x16, 0x1D));
    EXPECT_EQ(darkAppPalette().dangerBorder, QColor(0x6B, 0x2A, 0x28));
    // The barrier is drawn over other content, so it alone lets something through. 56 and 153 are
    // the alpha bytes 0x38 and 0x99 of its row in the table below.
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

// Every role of both sets against the table of the palette. Two light roles
// differ on purpose: the unselected section tabs draw their title in `text`
// (#102A43) on `navItemFill`, which reads only on a light fill; the table's
// navy #153B5C and its hover #1C496F gave a contrast near 1.4. They are the
// light tints #EAF1F6 and #DCE8F0 (the tabs test checks 4.5:1 for both).
// The light `textSecondary`, `textMuted`, `warning` and `success` are
// darker than the table's #52697A, #5A6B7B, #A15C00 (#9A5700 on the bar)
// and #0B7A59: small text in the application's font drawn in those read
// 3.9-4.49:1 on the pale fills and tints.
TEST_F(AppColorsTest, EveryRoleOfBothSetsHoldsTheTableValue) {
    struct Role {
        const char* name;
        unsigned light;
        unsigned dark;
    };
    // Values are written as 0xAARRGGBB, light first and then dark. Rows stand in the order in
    // which roles() lists them, because the comparison goes by index.
    const Role colours[] = {
        {"text", 0xFF102A43, 0xFFE6EDF3},
        {"textSecondary", 0xFF455A6B, 0xFFB7C5D2},
        {"textMuted", 0xFF4B5C6B, 0xFF9AABBB},
        {"border", 0xFFDDE6EE, 0xFF26333F},
        {"borderStrong", 0xFFD5E0EA, 0xFF364655},
        {"pageBackground", 0xFFF4F7FA, 0xFF0F161D},
        {"titleBarBackground", 0xFF102E4A, 0xFF0A1016},
        {"navItemFill", 0xFFEAF1F6, 0xFF16212B},   // table (light): #153B5C, see above
        {"navItemHover", 0xFFDCE8F0, 0xFF1E2B37},  // table (light): #1C496F, see above
        {"accent", 0xFF08A6D1, 0xFF3FB6D8},
        {"surface", 0xFFFFFFFF, 0xFF18222C},
        {"surfaceSubtle", 0xFFF8FAFC, 0xFF141D26},
        {"surfaceMuted", 0xFFF4F7FA, 0xFF1D2934},
        {"fieldFill", 0xFFFFFFFF, 0xFF121B23},
        {"primary", 0xFF07799C, 0xFF3FB6D8},
        {"primaryStrong", 0xFF06607C, 0xFF7FD3EA},
        {"primarySoft", 0xFF8FD8E9, 0xFF2C6F86},
        {"primaryTint", 0xFFE7F6FB, 0xFF12384A},
        {"onPrimary", 0xFFFFFFFF, 0xFF061C24},
        {"success", 0xFF08694C, 0xFF4FD1A1},
        {"successTint", 0xFFE3F4EC, 0xFF12372C},
        {"secondary", 0xFF08A6D1, 0xFF3FB6D8},
        {"danger", 0xFFC4312F, 0xFFFF7A73},
        {"dangerTint", 0xFFFDECEC, 0xFF3B1C1C},
        {"warningTint", 0xFFFFF1DB, 0xFF3A2A12},
        {"warning", 0xFF8A4F00, 0xFFF2B558},
        {"cardGradientStart", 0xFFF8FAFC, 0xFF1D2934},
        {"cardGradientMiddle", 0xFFFFFFFF, 0xFF18222C},
        {"cardGradientEnd", 0xFFF2F7FA, 0xFF16232E},
        {"overlayBorder", 0xFFDDE6EE, 0xFF2C3A47},
        {"overlaySurface", 0xFFFFFFFF, 0xFF1C2731},
        {"overlaySurfaceAlt", 0xFFF8FAFC, 0xFF212D38},
        {"barrier", 0x38102A43, 0x99000000},
    };
    // The smaller palette shares some role names with the set above but not always their values:
    // the light "text" is #13202B here and #102A43 there. Each table therefore has to be kept up
    // on its own.
    const Role palette[] = {
        {"background", 0xFFF4F6F8, 0xFF0F161D},    {"surface", 0xFFFFFFFF, 0xFF18222C},
        {"surfaceSubtle", 0xFFF8FAFB, 0xFF121B23}, {"text", 0xFF13202B, 0xFFE6EDF3},
        {"textMuted", 0xFF4B5C6B, 0xFF9AABBB},     {"border", 0xFFDCE3EA, 0xFF26333F},
        {"borderStrong", 0xFFC9D3DD, 0xFF334352},  {"brandBackground", 0xFF102E4A, 0xFF0A1016},
        {"onBrand", 0xFFFFFFFF, 0xFFE6EDF3},       {"onBrandMuted", 0xFFB8C7D6, 0xFF8FA1B2},
        {"brandAccent", 0xFF07799C, 0xFF3FB6D8},   {"onBrandAccent", 0xFFFFFFFF, 0xFF061C24},
        {"primary", 0xFF07799C, 0xFF3FB6D8},       {"primaryStrong", 0xFF06607C, 0xFF7FD3EA},
        {"onPrimary", 0xFFFFFFFF, 0xFF061C24},     {"primaryTint", 0xFFE1F1F6, 0xFF12384A},
        {"success", 0xFF08694C, 0xFF4FD1A1},       {"successTint", 0xFFE3F4EC, 0xFF12372C},
        {"warning", 0xFF8A4F00, 0xFFF2B558},       {"warningTint", 0xFFFFF1DB, 0xFF3A2A12},
        {"danger", 0xFFC4312F, 0xFFFF7A73},        {"dangerBorder", 0xFFE8A8A6, 0xFF6B2A28},
    };
    // The size is asserted before the loop because the index is used on both sequences. A failed
    // assertion leaves only this lambda, so the other sets are still checked.
    const auto check = [](const auto& roles, const auto& table, bool dark) {
        ASSERT_EQ(roles.size(), std::size(table));
        for (std::size_t i = 0; i < roles.size(); ++i) {
            // Comparing names as well as colours makes a swapped pair of roles fail, even where
            // both have the same colour, as "accent" and "secondary" do.
            EXPECT_EQ(roles[i].first, std::string_view(table[i].name)) << i;
            // fromRgba keeps the alpha byte, whereas building a QColor straight from the number
            // would make it opaque and lose the barrier's 0x38 and 0x99.
            const QColor expected = QColor::fromRgba(dark ? table[i].dark : table[i].light);
            EXPECT_EQ(roles[i].second.rgba(), expected.rgba()) << table[i].name << (dark ? " dark " : " light ")
                                                               << roles[i].second.name(QColor::HexArgb).toStdString();
        }
    };
    check(lightAppColors().roles(), colours, false);
    check(darkAppColors().roles(), colours, true);
    check(lightAppPalette().roles(), palette, false);
    check(darkAppPalette().roles(), palette, true);
}

TEST_F(AppColorsTest, PickFollowsTheActiveSetOnly) {
    const QColor light(Qt::white);
    const QColor dark(Qt::black);
    EXPECT_EQ(pickLightOrDarkColor(light, dark), light);
    int heard = 0;
    // The listener counts changes of the mode: one to dark and one back to light give the 2
    // expected below. It captures a local variable by reference, so it has to be removed before
    // the test returns; TearDown sets the mode once more after that.
    const int listener = appDarkMode().addListener([&](const bool&) { ++heard; });
    setAppDarkMode(true);
    EXPECT_EQ(pickLightOrDarkColor(light, dark), dark);
    // Addresses are compared, not colours: the current set has to be the shared dark object
    // itself, not an equal copy.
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
    // No theme has been applied yet, so the widget falls back to the light palette.
    EXPECT_EQ(&appPaletteOf(child), &lightAppPalette());
    const AppThemeData dark = applyThemeModeRefinements(buildAppTheme(darkAppColors()), true, true);
    applyAppTheme(&host, dark);
    // The theme was applied to the host only. The child finds it through its parent, while the
    // unrelated widget keeps the light palette, so a theme reaches its own subtree and not the
    // whole application.
    EXPECT_EQ(&appPaletteOf(child), &darkAppPalette());
    EXPECT_EQ(&appPaletteOf(&outside), &lightAppPalette());
    // The last argument of the refinements shows up here: true gives a density of -2, false gives
    // 0 further down.
    EXPECT_EQ(host.property("visualDensity").toInt(), -2);
    EXPECT_EQ(dark.components.primary, QColor(0x3F, 0xB6, 0xD8));
    EXPECT_EQ(dark.components.inputFill, QColor(0x12, 0x1B, 0x23));
    EXPECT_EQ(dark.canvas, QColor(0x0F, 0x16, 0x1D));
    const AppThemeData light = applyThemeModeRefinements(buildAppTheme(lightAppColors()), false, false);
    // Applying a second theme to the same host has to replace both the palette and the density;
    // nothing dark may remain for the child.
    applyAppTheme(&host, light);
    EXPECT_EQ(&appPaletteOf(child), &lightAppPalette());
    EXPECT_EQ(host.property("visualDensity").toInt(), 0);
    EXPECT_EQ(light.components.primary, lightAppColors().primary);
}

// The theme draws its own check box: an outline in the hint colour on the
// field fill, and when checked the primary fill with the on-primary tick.
// Counted in the indicator of a box rendered under each theme's host.
TEST_F(AppColorsTest, TheThemesCheckBoxInBothThemes) {
    for (const bool dark : {false, true}) {
        const AppThemeData theme =
            applyThemeModeRefinements(buildAppTheme(dark ? darkAppColors() : lightAppColors()), dark, false);
        const ThemeComponents& c = theme.components;
        QWidget host;
        applyAppTheme(&host, theme);
        // The host paints its own background, so the box is drawn on the theme's canvas.
        host.setAutoFillBackground(true);
        auto* box = new QCheckBox(QStringLiteral("Запомнить логин"), &host);
        box->move(10, 10);
        host.resize(240, 60);
        host.show();
        QApplication::processEvents();
        const auto countIn = [&](const QColor& color) {
            // The style is asked where the indicator lies, so the count covers only that square
            // and leaves out the label, whose pixels could otherwise be mistaken for the tick or
            // the outline.
            QStyleOptionButton option;
            option.initFrom(box);
            const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            // A fresh grab on each call makes the same lambda usable before and after the box is
            // checked. Only exact matches are counted, so blended edge pixels drop out, which is
            // why the limits below are minimums and not exact areas.
            const QImage image = box->grab().toImage();
            int count = 0;
            for (int y = indicator.top(); y <= indicator.bottom(); ++y)
                for (int x = indicator.left(); x <= indicator.right(); ++x)
                    if (image.pixelColor(x, y).rgb() == color.rgb()) ++count;
            return count;
        };
        EXPECT_GE(countIn(c.hint), 20) << dark;
        // Zero primary pixels while unchecked, and zero hint pixels once checked, show that the
        // two looks replace each other and are not painted on top of one another.
        EXPECT_EQ(countIn(c.primary), 0) << dark;
        box->setChecked(true);
        // Lets the repaint caused by the new state run before the next grab.
        QApplication::processEvents();
        EXPECT_GE(countIn(c.primary), 100) << dark;
        EXPECT_GE(countIn(c.onPrimary), 4) << dark << " the tick";
        EXPECT_EQ(countIn(c.hint), 0) << dark;
    }
}

// A drop-down's open list in the dark theme is dark to its edges: the
// popup's frame above and below the items takes the list's colour, not the
// platform's light window colour.
TEST_F(AppColorsTest, ADropDownsOpenListIsDarkToItsEdgesInTheDarkTheme) {
    const AppThemeData theme = applyThemeModeRefinements(buildAppTheme(darkAppColors()), true, false);
    QWidget host;
    applyAppTheme(&host, theme);
    auto* combo = new QComboBox(&host);
    combo->addItems({QStringLiteral("Заречье"), QStringLiteral("Сосновый бор")});
    combo->setGeometry(10, 10, 300, 34);
    host.resize(340, 300);
    host.show();
    QApplication::processEvents();
    combo->showPopup();
    QApplication::processEvents();
    // The open list lives in a top-level window of its own, so grabbing the combo box or the host
    // would not show its frame. The view leads to that window.
    QWidget* popup = combo->view()->window();
    ASSERT_TRUE(popup->isVisible());
    const QImage image = popup->grab().toImage();
    int light = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() > 200) ++light;
    // The items' text is light; the frame's strips would be whole rows.
    EXPECT_LT(light, image.width() * 2) << "light pixels in the open list";
    combo->hidePopup();
}

// A sheet of every colour role of both sets.
QWidget* roleSheet() {
    auto* sheet = new QWidget();
    sheet->setObjectName(QStringLiteral("colourRoleSheet"));
    sheet->setAutoFillBackground(true);
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, currentAppColors().pageBackground);
    sheet->setPalette(palette);
    auto* grid = new QGridLayout(sheet);
    int row = 0;
    // The row is captured by reference, so each swatch lands on the row the loops have reached.
    // The label starts without a parent; adding it to the sheet's layout hands it to the sheet.
    auto swatch = [&](const std::string_view& name, const QColor& color, int column) {
        // A string_view need not end in a null character, so the length is passed along.
        auto* label = new QLabel(QString::fromLatin1(name.data(), static_cast<int>(name.size())));
        label->setMinimumWidth(170);
        label->setAutoFillBackground(true);
        QPalette p = label->palette();
        p.setColor(QPalette::Window, color);
        // The name has to be readable on its own colour. White has a lightness of 255 and gets
        // dark ink; the dark page background #0F161D has (29 + 15) / 2 = 22 and gets white.
        p.setColor(QPalette::WindowText, color.lightness() > 140 ? QColor(0x10, 0x2A, 0x43) : QColor(Qt::white));
        label->setPalette(p);
        grid->addWidget(label, row, column);
    };
    for (const auto& [name, color] : currentAppColors().roles()) {
        swatch(name, color, 0);
        ++row;
    }
    // The second column starts again at the top, beside the first one.
    row = 0;
    const AppPalette& palette22 = currentAppColors().isDark ? darkAppPalette() : lightAppPalette();
    for (const auto& [name, color] : palette22.roles()) {
        swatch(name, color, 1);
        ++row;
    }
    return sheet;
}

TEST_F(AppColorsTest, ScreenshotsOfTheRoleSheet) {
    for (bool dark : {false, true}) {
        // Comes before the sheet is built, because the swatches take their colours once, at
        // construction, and do not follow a later switch.
        setAppDarkMode(dark);
        // Columns: the 33 roles and the 22 palette colours of the mode.
        std::unique_ptr<QWidget> sheet(roleSheet());
        sheet->resize(1100, 1000);
        sheet->show();
        EXPECT_TRUE(testing::saveScreenshot(*sheet, dark ? "colour_roles_dark" : "colour_roles_light"));
    }
}

}  // namespace
}  // namespace nurv
