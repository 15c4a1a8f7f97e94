// The list cards' wrapped texts: their height at every width is the one a
// plain word-wrapped label of the same text and look gives, and the
// partners page laid out at a wide and a narrow width gives each card text
// the label's own height (screenshots light and dark, narrow).

#include "partners/screens/panels/partner_card_text.h"
#include "partners/screens/panels/partner_settlement_panels.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include "ui/ui_screenshots.h"

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace nurv::testing {
namespace {

struct CardTextCase {
    const char* name;
    QString text;
    const char* role;
};

class PartnerCardTextTest : public ::testing::TestWithParam<CardTextCase> {};

TEST_P(PartnerCardTextTest, HeightAtEveryWidthIsThePlainLabels) {
    const CardTextCase& c = GetParam();
    // Both under the page's style sheet, which sets the cards' fonts.
    QWidget page;
    page.setStyleSheet(partnerPanelStyleSheet());
    auto* column = new QVBoxLayout(&page);
    auto* card = new PartnerCardText(c.text);
    auto* plain = new QLabel(c.text);
    plain->setWordWrap(true);
    for (QLabel* label : {static_cast<QLabel*>(card), plain}) {
        label->setProperty("partnerCardText", QString::fromLatin1(c.role));
        column->addWidget(label);
    }
    page.ensurePolished();
    ASSERT_EQ(card->font(), plain->font());
    for (int width = 0; width <= 700; ++width)
        ASSERT_EQ(card->heightForWidth(width), plain->heightForWidth(width)) << "width " << width;
    for (int width : {900, 1400, 4000}) EXPECT_EQ(card->heightForWidth(width), plain->heightForWidth(width));
    // A new text and a new font are measured again.
    card->setText(c.text + QStringLiteral(" и ещё несколько слов в конце"));
    plain->setText(card->text());
    QFont bigger = card->font();
    bigger.setPixelSize(22);
    card->setFont(bigger);
    plain->setFont(bigger);
    for (int width = 0; width <= 700; width += 7)
        ASSERT_EQ(card->heightForWidth(width), plain->heightForWidth(width)) << "width " << width;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PartnerCardTextTest,
    ::testing::Values(CardTextCase{"empty", QString(), "title"},
                      CardTextCase{"bike", QStringLiteral("№ 12 · Велосипед 12"), "title"},
                      CardTextCase{"partner", QStringLiteral("Велопрокат Север и партнёры   ›"), "title"},
                      CardTextCase{"subtitle", QStringLiteral("Набережная · Свободен · минимум 24 часа"), "subtitle"},
                      CardTextCase{"twoLines", QStringLiteral("01.05.2026 — 02.05.2026\nВозвращён"), "subtitle"},
                      CardTextCase{"longWord", QStringLiteral("Сверхдлинноеназваниебезпробеловвообще · 7"), "title"},
                      CardTextCase{"ampersandAndTab", QStringLiteral("Север & Юг\tДоля 25,50% · Действует"),
                                   "subtitle"}),
    [](const ::testing::TestParamInfo<CardTextCase>& info) { return std::string(info.param.name); });

std::vector<PartnerCabinetBike> manyBikes() {
    std::vector<PartnerCabinetBike> bikes;
    for (int i = 0; i < 12; ++i)
        bikes.push_back(PartnerCabinetBike{std::to_string(100 + i), "Велосипед городской " + std::to_string(i),
                                           i % 2 == 0 ? "Набережная" : "", "Свободен"});
    return bikes;
}

std::vector<PartnerCabinetRental> manyRentals() {
    std::vector<PartnerCabinetRental> rentals;
    for (int i = 0; i < 8; ++i)
        rentals.push_back(PartnerCabinetRental{"Прокат от 01.05.2026", "№ " + std::to_string(100 + i) + " Велосипед",
                                               "01.05.2026 — 02.05.2026", "Возвращён"});
    return rentals;
}

// The settlement block with its cards on a page of the partners' look, in
// the active colour set.
std::unique_ptr<QWidget> summaryPage() {
    auto page = std::make_unique<QWidget>();
    applyActiveTheme(page.get());
    auto* outer = new QVBoxLayout(page.get());
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    content->setStyleSheet(partnerPanelStyleSheet());
    outer->addWidget(content);
    auto* column = new QVBoxLayout(content);
    const PartnerSettlementTotals totals{"2100000.00", "630000.00", "600000.00", "30000.00", 0};
    column->addWidget(new PartnerSettlementSummary(totals, manyBikes(), manyRentals(), false));
    // The rest of the height goes below the cards, as on the page.
    column->addStretch(1);
    return page;
}

TEST(PartnerCardTextPage, CardTextsGetTheLabelsOwnHeightWideAndNarrow) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        const std::unique_ptr<QWidget> page = summaryPage();
        page->show();
        for (int width : {1400, 700, 380, 240}) {
            page->resize(width, 2400);
            QApplication::processEvents();
            const QList<PartnerCardText*> cards = page->findChildren<PartnerCardText*>();
            ASSERT_EQ(cards.size(), 2 * (12 + 8));
            for (PartnerCardText* card : cards) {
                EXPECT_EQ(card->height(), card->QLabel::heightForWidth(card->width()))
                    << card->objectName().toStdString() << " at " << width;
            }
        }
        // Narrow, where the longer texts wrap.
        page->resize(300, 2400);
        QApplication::processEvents();
        fillWithPageBackground(*page);
        page->repaint();
        EXPECT_TRUE(saveScreenshot(
            *page, dark ? QStringLiteral("partner_cards_narrow_dark") : QStringLiteral("partner_cards_narrow_light")));
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv::testing
