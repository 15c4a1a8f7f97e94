/*
 * Exercises small widgets and their helper functions through what a caller can observe: returned
 * weights and widths, child widgets found by object name, icon cache keys and callback results.
 * Widgets are shown first where visibility, clicks or layout matter. The last test puts several of
 * the controls into one dialog and saves a picture of it in the light and in the dark theme. That
 * theme is application-wide state, so the test sets it back to light at its end.
 */
#include "core/base/text.h"
#include "core/net/app_build_identity.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/labeled_value.h"
#include "ui/controls/product_logo.h"
#include "ui/controls/segmented_choice.h"
#include "ui/controls/share_bar.h"
#include "ui/dialogs/branded_dialog.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui_screenshots.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include "support/async_test.h"

namespace nurv {
namespace {

TEST(ShareBarWeights, ClampedAndRounded) {
    struct Case {
        double share;
        int weightShare, weightRest;
    };
    // A percentage becomes tenths of a percent, and the two sides need not add up to 1000: for
    // 0.01 the rest is 999.9, rounded to 1000, while the tiny share is kept at 1 instead of
    // vanishing. An exact 0, or a value clamped to it such as -5, does give weight 0.
    const Case cases[] = {{33.3, 333, 667}, {0.01, 1, 1000}, {-5, 0, 1000},   {250, 1000, 0},
                          {0, 0, 1000},     {100, 1000, 0},  {99.99, 1000, 1}};
    for (const Case& c : cases) {
        const ShareBarWeights w = shareBarWeights(c.share);
        EXPECT_EQ(w.share, c.weightShare) << c.share;
        EXPECT_EQ(w.rest, c.weightRest) << c.share;
    }
    // NaN compares false with every bound, so ordinary clamping can let it through; here it has to
    // count as an empty share.
    EXPECT_EQ(shareBarWeights(std::numeric_limits<double>::quiet_NaN()).share, 0);
}

TEST(SegmentedChoice, SelectedByValueAndTapsUnlessDisabled) {
    // Both controls below append to this one list, so a size still at 1 after the last click shows
    // that the disabled control reported nothing.
    std::vector<QString> chosen;
    SegmentedChoice choice(
        {{QStringLiteral("day"), QStringLiteral("Сегодня")}, {QStringLiteral("week"), QStringLiteral("Неделя")}},
        QStringLiteral("week"), false, [&](const QString& v) { chosen.push_back(v); });
    choice.show();
    const std::vector<QPushButton*> segments = choice.segments();
    // Fatal on purpose: the lines below index the segments directly.
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_FALSE(segments[0]->property("selected").toBool());
    EXPECT_TRUE(segments[1]->property("selected").toBool());
    QTest::mouseClick(segments[0], Qt::LeftButton);
    EXPECT_EQ(chosen, std::vector<QString>{QStringLiteral("day")});

    // No segment has the value "year", so none may appear selected; there is no fallback to the
    // first one. The `true` disables the control.
    SegmentedChoice none({{QStringLiteral("day"), QStringLiteral("Сегодня")}}, QStringLiteral("year"), true,
                         [&](const QString& v) { chosen.push_back(v); });
    none.show();
    EXPECT_FALSE(none.segments()[0]->property("selected").toBool());
    QTest::mouseClick(none.segments()[0], Qt::LeftButton);
    EXPECT_EQ(chosen.size(), 1u);
}

TEST(BrandedDialog, SubtitleOnlyWhenNotBlankAndPrimaryAccentByDefault) {
    QWidget window;
    window.resize(1000, 700);
    // Three spaces count as blank, and the subtitle label is then not created at all, rather than
    // created and hidden. The accent is left out of this initializer, which selects the theme's
    // primary colour.
    BrandedDialog blank({QStringLiteral("Доступно обновление"), QStringLiteral("   "), QIcon(), nullptr, {}}, &window);
    EXPECT_EQ(blank.findChild<QLabel*>(QStringLiteral("branded-dialog-subtitle")), nullptr);
    EXPECT_EQ(blank.accent(), currentAppColors().primary);
    EXPECT_EQ(blank.width(), 560);
    // A narrow window limits the dialog: 500 leaves 452, which is 48 less, while the 1000 wide
    // window above allows the full 560.
    EXPECT_EQ(BrandedDialog::widthFor(500), 452);
    BrandedDialog accented({QStringLiteral("Т"), QStringLiteral("Подзаголовок"), QIcon(), nullptr, {}, QColor(Qt::red)},
                           &window);
    EXPECT_NE(accented.findChild<QLabel*>(QStringLiteral("branded-dialog-subtitle")), nullptr);
    EXPECT_EQ(accented.accent(), QColor(Qt::red));
}

// The box in the dialog's top corner shows only with an icon in it: an
// empty tinted square there reads as a close button that does nothing.
TEST(BrandedDialog, TheCornerBoxShowsOnlyWithAnIcon) {
    QWidget window;
    window.resize(1280, 800);
    for (const bool withIcon : {false, true}) {
        SCOPED_TRACE(withIcon);
        BrandedDialog dialog({QStringLiteral("Сохранить"),
                              QString(),
                              withIcon ? appDownloadIcon() : QIcon(),
                              new QLabel(QStringLiteral("Причина")),
                              {}},
                             &window);
        // A child of a dialog that was never shown reports itself invisible, so without this call
        // the case with an icon would fail.
        dialog.show();
        const auto* box = dialog.findChild<QLabel*>(QStringLiteral("branded-dialog-icon"));
        // The box exists in both cases; only its visibility depends on the icon.
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isVisible(), withIcon);
    }
}

TEST(AppIcons, AnAssetIconIsReadOnceAndItsTintDrawnOnce) {
    const QIcon bolt = appBoltIcon();
    ASSERT_FALSE(bolt.isNull());
    // Equal cache keys mean that both icons share the same data, so a second call, or a lookup by
    // the asset's name, must not load the picture again.
    EXPECT_EQ(appBoltIcon().cacheKey(), bolt.cacheKey());
    EXPECT_EQ(appAssetIcon(QStringLiteral("bolt")).cacheKey(), bolt.cacheKey());
    EXPECT_NE(appInfoIcon().cacheKey(), bolt.cacheKey());
    // The tint drawn again is the one drawn first, in the colour asked for.
    const QPixmap red = tintedIcon(bolt, QColor(Qt::red), 18).pixmap(18, 18);
    EXPECT_EQ(tintedIcon(bolt, QColor(Qt::red), 18).pixmap(18, 18).cacheKey(), red.cacheKey());
    const QPixmap blue = tintedIcon(bolt, QColor(Qt::blue), 18).pixmap(18, 18);
    EXPECT_NE(blue.cacheKey(), red.cacheKey());
    const QImage redImage = red.toImage();
    const QImage blueImage = blue.toImage();
    bool sawRed = false;
    bool sawBlue = false;
    for (int y = 0; y < redImage.height(); ++y) {
        for (int x = 0; x < redImage.width(); ++x) {
            const QColor r = redImage.pixelColor(x, y);
            const QColor b = blueImage.pixelColor(x, y);
            // Tinting may change the colour only: both pictures must have the same shape, pixel by
            // pixel, including the soft edges.
            EXPECT_EQ(r.alpha(), b.alpha());
            // Colour is checked on fully opaque pixels only, because partly transparent ones can
            // come back with rounded channels. One exact match for each tint is enough.
            if (r.alpha() == 255) {
                sawRed = sawRed || r.rgb() == QColor(Qt::red).rgb();
                sawBlue = sawBlue || b.rgb() == QColor(Qt::blue).rgb();
            }
        }
    }
    EXPECT_TRUE(sawRed);
    EXPECT_TRUE(sawBlue);
}

TEST(VersionChangeBadge, ShowsTheApplicationVersion) {
    VersionChangeBadge badge(QStringLiteral("3.1.0"));
    QStringList values;
    for (auto* label : badge.findChildren<QLabel*>(QStringLiteral("labeled-value"))) values << label->toolTip();
    // The order counts: the running application's version comes first, then the one passed to the
    // badge. Both are read from the tooltips of the value labels.
    EXPECT_EQ(values, (QStringList{toQString(AppBuildIdentity::current().appVersion), QStringLiteral("3.1.0")}));
    // The arrow between the two versions is drawn, no font sign.
    auto* arrow = badge.findChild<QLabel*>(QStringLiteral("version-change-arrow"));
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->text().isEmpty());
    EXPECT_FALSE(arrow->pixmap().isNull());
}

TEST(SmallControls, CountBoxKeepsItsChip) {
    LabeledCountBox box(QStringLiteral("Очень длинная подпись метрики, которая не помещается"), 12LL);
    box.resize(140, 40);
    box.show();
    // Lets pending layout and resize events run before the widths and the shortened text are read.
    QCoreApplication::processEvents();
    auto* chip = box.findChild<QLabel*>(QStringLiteral("count-box-chip"));
    auto* label = box.findChild<QLabel*>(QStringLiteral("count-box-label"));
    EXPECT_EQ(chip->text(), QStringLiteral("12"));
    EXPECT_GE(chip->width(), chip->sizeHint().width());
    // The label gives way when 140 pixels are too few: its text itself is cut and ends in an
    // ellipsis, while the chip keeps at least its preferred width.
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
}

TEST(SmallControls, ScreenshotsOfTheBrandedDialogAndSmallControls) {
    for (const bool dark : {false, true}) {
        // Set before any widget is built, so that colours looked up during construction already
        // belong to this pass's theme.
        setAppDarkMode(dark);
        QWidget window;
        registerAppPalette(&window, dark);
        window.resize(900, 600);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->addWidget(new VersionChangeBadge(QStringLiteral("3.1.0")));
        column->addWidget(new LabelValueRow(QStringLiteral("Размер"), QStringLiteral("48 МБ")));
        column->addWidget(new ShareBar(33.3));
        column->addWidget(new SegmentedChoice({{QStringLiteral("day"), QStringLiteral("Сегодня")},
                                               {QStringLiteral("week"), QStringLiteral("Неделя")},
                                               {QStringLiteral("month"), QStringLiteral("Месяц")}},
                                              QStringLiteral("week"), false, [](const QString&) {}));
        auto* row = new QHBoxLayout;
        row->addWidget(new PeriodRangeButtons(
            QStringLiteral("01.03.2025"), QStringLiteral("—"), false, [] {}, [] {}));
        row->addWidget(new LabeledCountBox(QStringLiteral("Брони"), 12LL));
        column->addLayout(row);
        auto* later = new QPushButton(QStringLiteral("Позже"));
        auto* install = new QPushButton(QStringLiteral("Установить и перезапустить"));
        BrandedDialog dialog({QStringLiteral("Доступно обновление"),
                              QStringLiteral("Новая версия готова к установке"),
                              QIcon(),
                              content,
                              {later, install}},
                             &window);
        dialog.adjustSize();
        dialog.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
        // The extra 40 pixels each way, with the drawing offset by 20, leave an even margin: a 560
        // by 400 dialog gives a 600 by 440 picture.
        QImage image(dialog.size() + QSize(40, 40), QImage::Format_ARGB32);
        image.fill(currentAppColors().pageBackground);
        QPainter p(&image);
        // DrawChildren without DrawWindowBackground leaves out the dialog's own window background,
        // so the page colour filled in above shows wherever the children paint nothing.
        dialog.render(&p, QPoint(20, 20), QRegion(), QWidget::DrawChildren);
        // The painter has to let go of the image before it is saved.
        p.end();
        EXPECT_TRUE(image.save(testing::screenshotPath(dark ? QStringLiteral("branded_dialog_dark")
                                                            : QStringLiteral("branded_dialog_light"))));
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
