// The import preview's summary chip and error banner: what they show, in
// which colours, and screenshots in the light and the dark set.
#include "clients/screens/stock_import_preview_views.h"

#include "ui/controls/wrap_layout.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui_screenshots.h"

#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include "support/async_test.h"

namespace nurv {
namespace {

// Checks each chip along two paths: plainText() directly, and the label's rich text after a
// QTextDocument has parsed it back to plain text. Raw angle brackets would be read as a tag and
// vanish on the second path, so the "A<b>" case passes only while label and value are escaped.
TEST(StockImportSummaryChipTest, ShowsLabelColonBlankAndTheValueUnchanged) {
    const struct {
        const char* label;
        const char* value;
        // An empty value still leaves the colon and the blank: "Не добавлять" with "" is expected
        // as "Не добавлять: ".
        const char* shown;
    } cases[] = {
        {"На склад", "12", "На склад: 12"},
        {"Количество", "3,5", "Количество: 3,5"},
        {"Не добавлять", "", "Не добавлять: "},
        {"Сумма со скидкой", "1 250,00 ₽", "Сумма со скидкой: 1 250,00 ₽"},
        {"A<b>", "&x", "A<b>: &x"},  // shown as text, never as markup
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        StockImportSummaryChip chip(QString::fromUtf8(c.label), QString::fromUtf8(c.value));
        EXPECT_EQ(chip.plainText(), QString::fromUtf8(c.shown));
        auto* text = chip.findChild<QLabel*>(QStringLiteral("stock_import_summary_text"));
        ASSERT_NE(text, nullptr);
        QTextDocument rendered;
        rendered.setHtml(text->text());
        EXPECT_EQ(rendered.toPlainText(), QString::fromUtf8(c.shown));
        // Weight and colour are inline styles, so they are looked up in the label's markup; the
        // parsed plain text no longer holds them.
        EXPECT_TRUE(text->text().contains(QStringLiteral("font-weight:800")));
        EXPECT_TRUE(text->text().contains(currentAppColors().textMuted.name()));
    }
}

// The middle case is out of alphabetical order on purpose of the check: "Б", "А", "В" must give
// "Б\nА\nВ", so sorting the lines would fail it. No lines at all give an empty text without a
// stray line break.
TEST(StockImportErrorBannerTest, LinesJoinedOnePerLineInTheGivenOrder) {
    const struct {
        std::vector<QString> lines;
        QString text;
    } cases[] = {
        {{QStringLiteral("Строка 3: нет артикула")}, QStringLiteral("Строка 3: нет артикула")},
        {{QStringLiteral("Б"), QStringLiteral("А"), QStringLiteral("В")}, QStringLiteral("Б\nА\nВ")},
        {{}, QString()},
    };
    for (const auto& c : cases) {
        StockImportErrorBanner banner(c.lines);
        EXPECT_EQ(banner.text(), c.text);
    }
}

// The light colours are written out as numbers and so pin the exact shades, while the dark ones
// are read from the palette and follow it when it changes.
TEST(StockImportErrorBannerTest, ColoursFollowTheSet) {
    const struct {
        bool dark;
        QColor background, icon;
    } cases[] = {
        {false, QColor(0xFF, 0xF3, 0xF3), QColor(0xD8, 0x38, 0x38)},
        {true, darkAppColors().dangerTint, darkAppColors().danger},
    };
    for (const auto& c : cases) {
        // The set is switched before the banner is built, so the banner is created under the
        // colours it is checked against.
        setAppDarkMode(c.dark);
        StockImportErrorBanner banner({QStringLiteral("Ошибка")});
        banner.resize(300, 60);
        banner.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&banner));
        const QImage shot = banner.grab().toImage();
        // The sample is taken near the right edge at half height, for an image of 300 by 60 at
        // (280, 30). The single short word does not reach that far, so the pixel shows the bare
        // background.
        EXPECT_EQ(shot.pixelColor(shot.width() - 20, shot.height() / 2), c.background) << c.dark;
        EXPECT_TRUE(
            banner.findChild<QLabel*>(QStringLiteral("stock_import_error_icon"))->styleSheet().contains(c.icon.name()));
        // The light set needs one more colour in the style sheet, #ffc8c8; in the dark set it is
        // the same tint as the background.
        EXPECT_TRUE(
            banner.styleSheet().contains(c.dark ? darkAppColors().dangerTint.name() : QStringLiteral("#ffc8c8")));
    }
    // The mode outlives the banner, so it is put back for the tests that run later in the same
    // process.
    setAppDarkMode(false);
}

TEST(StockImportErrorBannerTest, LongLineWrapsAndTheIconStaysAtTheTop) {
    StockImportErrorBanner banner(
        {QStringLiteral("Документ уже проведён на складе; повторный приём увеличит "
                        "остатки ещё раз. Проверьте номер документа и дату перед приёмом.")});
    // The fixed width is what forces the long line to wrap; the height is left to the layout.
    banner.setFixedWidth(320);
    banner.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&banner));
    auto* text = banner.findChild<QLabel*>(QStringLiteral("stock_import_error_text"));
    auto* icon = banner.findChild<QLabel*>(QStringLiteral("stock_import_error_icon"));
    // QRect::right() is the last column inside the rectangle, so at a width of 320 the text may
    // end at column 310 at the latest.
    EXPECT_LE(text->geometry().right(), banner.width() - 10);
    // Taller than two lines of the label's own font means that the text really wrapped, whatever
    // font the machine uses.
    EXPECT_GT(text->height(), 2 * text->fontMetrics().height());
    // Top-aligned with the text, inside the 1-point border and 10-point spacing.
    EXPECT_EQ(icon->y(), text->y());
    EXPECT_EQ(icon->y(), 11);
    EXPECT_EQ(icon->size(), QSize(19, 19));
}

TEST(StockImportPreviewViewsTest, Screenshots) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget window;
        registerAppPalette(&window, dark);
        testing::fillWithPageBackground(window);
        window.resize(560, 220);
        // The layout makes the widgets added to it children of the window, which is on the stack
        // and deletes them at the end of each round.
        auto* column = new QVBoxLayout(&window);
        auto* chips = new QWidget(&window);
        auto* wrap = new WrapLayout(chips);
        wrap->addWidget(new StockImportSummaryChip(QStringLiteral("На склад"), QStringLiteral("14")));
        wrap->addWidget(new StockImportSummaryChip(QStringLiteral("Количество"), QStringLiteral("37")));
        wrap->addWidget(new StockImportSummaryChip(QStringLiteral("Не добавлять"), QStringLiteral("2")));
        wrap->addWidget(new StockImportSummaryChip(QStringLiteral("Сумма со скидкой"), QStringLiteral("48 310,00")));
        column->addWidget(chips);
        column->addWidget(new StockImportErrorBanner(
            {QStringLiteral("Строка 4: не найден артикул «ZX-110»."),
             QStringLiteral("Сервер не поддерживает безопасное сопоставление строк; проверьте позиции вручную перед "
                            "приёмом.")}));
        // The stretch takes the height left over, so chips and banner keep their natural height at
        // the top.
        column->addStretch();
        window.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&window));
        // Each set is saved under its own name, and only the saving is checked here, not the
        // picture's content.
        EXPECT_TRUE(testing::saveScreenshot(
            window, dark ? QStringLiteral("stock_import_preview_dark") : QStringLiteral("stock_import_preview_light")));
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
