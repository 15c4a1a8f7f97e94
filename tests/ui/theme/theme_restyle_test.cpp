// A light/dark switch restyles the open windows in place: the widgets stay
// (with what is typed in them) and their own sheets, rich texts and set
// palettes take the new set's colour of each role.

#include "ui/theme/theme_restyle.h"

#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/application_content.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "support/async_test.h"

namespace nurv {
namespace {

class ThemeRestyleTest : public ::testing::Test {
protected:
    void TearDown() override { setAppDarkMode(false); }
};

// The restyle tells an old colour from a new one by its value: no colour of
// one set is a colour of the other.
TEST_F(ThemeRestyleTest, NoColourOfOneSetIsAColourOfTheOther) {
    std::set<QRgb> light;
    for (const auto& [name, color] : lightAppColors().roles())
        if (name != "barrier") light.insert(color.rgb() & 0xFFFFFFu);
    for (const auto& [name, color] : lightAppPalette().roles()) light.insert(color.rgb() & 0xFFFFFFu);
    for (const auto& [name, color] : darkAppColors().roles()) {
        if (name != "barrier") {
            EXPECT_FALSE(light.contains(color.rgb() & 0xFFFFFFu)) << name;
        }
    }
    for (const auto& [name, color] : darkAppPalette().roles())
        EXPECT_FALSE(light.contains(color.rgb() & 0xFFFFFFu)) << name;
}

// A window's own sheet (or a label's rich text) after the switch.
QString restyledByTheSwitch(const QString& sheet, const AppColors& from, const AppColors& to) {
    QLabel window;
    const bool rich = Qt::mightBeRichText(sheet);
    if (rich)
        window.setText(sheet);
    else
        window.setStyleSheet(sheet);
    restyleOpenWindows(from, to);
    return rich ? window.text() : window.styleSheet();
}

TEST_F(ThemeRestyleTest, EachColourTakesItsRolesColourOfTheOtherSet) {
    struct Case {
        const char* what;
        QString light;
        QString dark;
    };
    const Case cases[] = {
        {"text, fill and border", QStringLiteral("color: #102a43; background: #ffffff; border: 1px solid #dde6ee;"),
         QStringLiteral("color: #e6edf3; background: #18222c; border: 1px solid #26333f;")},
        // White is the surface as a fill and the text on a primary button.
        {"white text", QStringLiteral("QPushButton { color: #FFFFFF; background: #07799c; }"),
         QStringLiteral("QPushButton { color: #061c24; background: #3fb6d8; }")},
        {"white text on the title bar", QStringLiteral("QFrame { background: #102e4a; color: #ffffff; }"),
         QStringLiteral("QFrame { background: #0a1016; color: #e6edf3; }")},
        {"alpha kept", QStringLiteral("background: rgba(8, 166, 209, 0.2); border-color: #3307799c;"),
         QStringLiteral("background: rgba(63, 182, 216, 0.2); border-color: #333fb6d8;")},
        {"gradient stops",
         QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #e7f6fb, stop:1 #ffffff);"),
         QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #12384a, stop:1 #18222c);")},
        {"rich text", QStringLiteral("<span style=\"color:#c4312f\">Ошибка</span>"),
         QStringLiteral("<span style=\"color:#ff7a73\">Ошибка</span>")},
        {"other colours and words kept", QStringLiteral("color: #123456; font-size: 14px; /* #fff */"),
         QStringLiteral("color: #123456; font-size: 14px; /* #fff */")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(restyledByTheSwitch(c.light, lightAppColors(), darkAppColors()).toStdString(), c.dark.toStdString());
    }
    // And back: a colour only one role has returns to it.
    EXPECT_EQ(restyledByTheSwitch(QStringLiteral("color: #e6edf3; border: 1px solid #26333f;"), darkAppColors(),
                                  lightAppColors()),
              QStringLiteral("color: #102a43; border: 1px solid #dde6ee;"));
}

// A window with typed text, its own sheets, a set palette, a rich text and a
// themed dialog with a rule of its own: the switch keeps every widget and what it holds, and
// colours them in the new set; and back.
TEST_F(ThemeRestyleTest, ASwitchKeepsTheWidgetsAndWhatIsTypedAndColoursThemAnew) {
    setAppDarkMode(false);
    const AppColors& light = lightAppColors();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* field = new QLineEdit;
    field->setStyleSheet(
        QStringLiteral("QLineEdit { color: %1; background: %2; }").arg(light.text.name(), light.fieldFill.name()));
    column->addWidget(field);
    auto* note =
        new QLabel(QStringLiteral("<b style=\"color:%1\">Есть несохранённые изменения.</b>").arg(light.warning.name()));
    column->addWidget(note);
    auto* tile = new QWidget;
    QPalette palette = tile->palette();
    palette.setColor(QPalette::Window, light.pageBackground);
    tile->setPalette(palette);
    tile->setAutoFillBackground(true);
    column->addWidget(tile);
    std::unique_ptr<ApplicationContent> host(wrapApplicationContent(content));
    host->show();
    field->setText(QStringLiteral("Причина: новый тариф"));
    QDialog dialog;
    applyActiveTheme(&dialog);
    // A rule of the dialog's own after the theme's.
    const auto ownRule = [](const AppColors& colors) {
        return QStringLiteral("QDialog { background: %1; }").arg(colors.primary.name());
    };
    dialog.setStyleSheet(dialog.styleSheet() + ownRule(light));
    dialog.show();
    testing::spinPending();
    const QPointer<QLineEdit> kept(field);

    setAppDarkMode(true);
    testing::spinPending();
    const AppColors& dark = darkAppColors();
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(field->text(), QStringLiteral("Причина: новый тариф"));
    EXPECT_EQ(field->styleSheet(),
              QStringLiteral("QLineEdit { color: %1; background: %2; }").arg(dark.text.name(), dark.surface.name()));
    EXPECT_TRUE(note->text().contains(dark.warning.name())) << note->text().toStdString();
    // The light page and muted surface share a colour: the page's wins.
    EXPECT_EQ(tile->palette().color(QPalette::Window), dark.pageBackground);
    EXPECT_TRUE(appPaletteOf(&dialog).isDark);
    EXPECT_TRUE(dialog.styleSheet().endsWith(ownRule(dark))) << dialog.styleSheet().right(80).toStdString();
    EXPECT_EQ(appPaletteOf(content).isDark, true);

    setAppDarkMode(false);
    testing::spinPending();
    EXPECT_EQ(field->styleSheet(),
              QStringLiteral("QLineEdit { color: %1; background: %2; }").arg(light.text.name(), light.surface.name()));
    EXPECT_EQ(tile->palette().color(QPalette::Window), light.pageBackground);
    EXPECT_FALSE(appPaletteOf(&dialog).isDark);
    EXPECT_TRUE(dialog.styleSheet().endsWith(ownRule(light))) << dialog.styleSheet().right(80).toStdString();
    EXPECT_EQ(field->text(), QStringLiteral("Причина: новый тариф"));
}

// The most opaque pixel's RGB of the button's icon in the mode.
QRgb inkOf(const QAbstractButton& button, QIcon::Mode mode = QIcon::Normal) {
    const QImage image =
        button.icon().pixmap(button.iconSize(), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
    QRgb ink = 0;
    int alpha = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > alpha) {
                alpha = qAlpha(image.pixel(x, y));
                ink = image.pixel(x, y) & 0xFFFFFFu;
            }
    return ink;
}

// The icons made once in a set's colours (a glyph drawn in a role's colour,
// a button's tinted icon and its muted form, a label's icon) take the other
// set's colour on a switch; a picture of several colours keeps its own.
TEST_F(ThemeRestyleTest, AnIconInOneThemeColourTakesItsCounterpart) {
    setAppDarkMode(false);
    const AppColors& light = lightAppColors();
    const auto glyph = [](const QColor& color) {
        QPixmap pixmap(24, 24);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        QFont font = painter.font();
        font.setPixelSize(18);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("⌂"));
        painter.end();
        return QIcon(pixmap);
    };
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* chip = new QPushButton(QStringLiteral("Точки"));
    chip->setIcon(glyph(light.primaryStrong));
    chip->setIconSize(QSize(24, 24));
    column->addWidget(chip);
    QPushButton* refresh = makeAppButton(QStringLiteral("Обновить"), QStringLiteral("refresh"), AppButtonLook::tonal);
    setAppButtonIcon(refresh, glyph(Qt::black), AppButtonLook::tonal);
    column->addWidget(refresh);
    auto* picture = new QPushButton(QStringLiteral("Фото"));
    QPixmap two(24, 24);
    two.fill(light.primaryStrong);
    {
        QPainter painter(&two);
        painter.fillRect(0, 0, 12, 24, light.danger);
    }
    picture->setIcon(QIcon(two));
    picture->setIconSize(QSize(24, 24));
    column->addWidget(picture);
    auto* mark = new QLabel;
    mark->setPixmap(glyph(light.primaryStrong).pixmap(24, 24));
    column->addWidget(mark);
    std::unique_ptr<ApplicationContent> host(wrapApplicationContent(content));
    host->show();
    testing::spinPending();
    const QRgb refreshInk = inkOf(*refresh);
    const QRgb refreshMuted = inkOf(*refresh, QIcon::Disabled);
    const QImage pictureBefore = picture->icon().pixmap(QSize(24, 24)).toImage();

    setAppDarkMode(true);
    testing::spinPending();
    const AppColors& dark = darkAppColors();
    EXPECT_EQ(QColor(inkOf(*chip)).name(), dark.primaryStrong.name());
    EXPECT_NE(inkOf(*refresh), refreshInk);
    EXPECT_NE(inkOf(*refresh, QIcon::Disabled), refreshMuted);
    EXPECT_EQ(picture->icon().pixmap(QSize(24, 24)).toImage(), pictureBefore);
    EXPECT_EQ(QColor(monochromeIconInk(mark->pixmap().toImage()).value_or(0)).name(), dark.primaryStrong.name());

    setAppDarkMode(false);
    testing::spinPending();
    EXPECT_EQ(QColor(inkOf(*chip)).name(), light.primaryStrong.name());
    EXPECT_EQ(inkOf(*refresh), refreshInk);
}

}  // namespace
}  // namespace nurv
