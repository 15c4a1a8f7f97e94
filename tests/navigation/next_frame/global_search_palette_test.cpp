/*
 * Tests the global search palette, the button that opens it and the route that shows it over a
 * window. A fake service records what was searched, recorded and opened, and a fake clock decides
 * when the typing delay ends, so nothing here waits for real time. A typical test fills the
 * service, opens the palette, sends key presses to its field, advances the clock by 180 ms and
 * then looks at the results or presses Enter. Widgets are looked up by object name.
 */
#include "navigation/next_frame/global_search_palette.h"

#include "navigation/workspace/global_search_palette_route.h"

#include "../../ui/ui_screenshots.h"
#include "support/fake_clock.h"
#include "support/legibility_check.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <memory>

namespace nurv {
namespace {

using Keys = std::vector<std::string>;

// Answers from plain vectors and notes each call. Its coroutines never suspend, so an answer is
// ready within the same clock step that started the search.
class FakePaletteService final : public GlobalSearchPaletteService {
public:
    std::vector<std::string> searched;
    std::vector<std::string> recorded;
    std::vector<FoundSearchHit> opened;
    std::vector<FoundSearchHit> hits;
    std::vector<std::string> frequent;

    QCoro::Task<std::vector<FoundSearchHit>> searchLocalCaches(std::string text) override {
        searched.push_back(text);
        // Returns a copy, so the prepared hits stay in place for a later search of the same test.
        co_return std::vector<FoundSearchHit>(hits);
    }
    QCoro::Task<std::vector<std::string>> frequentSearchTerms() override {
        co_return std::vector<std::string>(frequent);
    }
    QCoro::Task<void> recordSearchFrequency(std::string query) override {
        recorded.push_back(query);
        co_return;
    }
    void openFoundRecord(FoundSearchHit hit) override { opened.push_back(std::move(hit)); }
};

// Leaves the field between title and section empty; the key has to be given in full, as the
// service would return it.
FoundSearchHit hit(std::string kind, std::string title, std::string section, std::string key) {
    return {std::move(kind), std::move(title), "", std::move(section), std::move(key)};
}

// The palette is declared last and so destroyed first, while the clock and the service it was
// built with still exist.
struct PaletteFixture {
    testing::FakeClock clock;
    FakePaletteService service;
    std::unique_ptr<GlobalSearchPalette> palette;

    // Prepare the service's frequent terms before calling this: the palette already shows them
    // when it returns. Hits may be set at any point before the clock runs out on a typed query.
    void open(std::vector<AppSection> sections = {AppSection::clients, AppSection::workshop, AppSection::parts}) {
        palette = std::make_unique<GlobalSearchPalette>(clock, service, std::move(sections), 600);
        palette->resize(560, 420);
        palette->show();
        QApplication::processEvents();
    }
    // Sends each character as text with key code 0, straight to the field. That works for Cyrillic
    // letters and without keyboard focus, and makes the field change once per letter, as real
    // typing does.
    void type(const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(palette->field(), &press);
        }
    }
    bool nothingFoundShown() const {
        // Pending events run first, so a label that is only added on the next turn of the event
        // loop is still found.
        QApplication::processEvents();
        return palette->findChild<QLabel*>("global-search-nothing") != nullptr;
    }
};

TEST(GlobalSearchPalette, Placement) {
    struct Case {
        QRect trigger;
        QSize window;
        int left, top, width, maxHeight;
    };
    // The palette keeps 12 from the window's sides and top and 20 from its bottom. In the second
    // row left is 1200 - 12 - 520 = 668. In the third the width is 400 - 24 = 376, and top moves
    // up to 300 - 20 - 160 = 120 to keep the least height. In the fourth 200 - 24 = 176 is below
    // the least width, so 220 is used.
    const Case cases[] = {
        {{300, 8, 520, 44}, {1400, 900}, 300, 12, 520, 868},
        {{1000, 30, 520, 44}, {1200, 900}, 668, 30, 520, 850},
        {{5, 200, 600, 44}, {400, 300}, 12, 120, 376, 160},  // a small window keeps 160 of height
        {{5, 20, 600, 44}, {200, 300}, 12, 20, 220, 260},
    };
    for (const Case& c : cases) {
        const PalettePlacement p = globalSearchPalettePlacement(c.trigger, c.window);
        EXPECT_EQ(p.left, c.left) << c.window.width();
        EXPECT_EQ(p.top, c.top) << c.window.width();
        EXPECT_EQ(p.width, c.width) << c.window.width();
        EXPECT_EQ(p.maxHeight, c.maxHeight) << c.window.width();
    }
}

TEST(GlobalSearchPalette, SectionOfAHit) {
    const std::vector<AppSection> host = {AppSection::clients, AppSection::repair, AppSection::superAdminCenter};
    const std::vector<AppSection> palette = {AppSection::clients, AppSection::superAdminCenter};
    EXPECT_EQ(findPaletteSection("clients", palette, host), AppSection::clients);
    EXPECT_EQ(findPaletteSection("super_admin_center", palette, host), AppSection::superAdminCenter);
    // The palette never holds repair; the host's sections decide the fallback.
    EXPECT_EQ(findPaletteSection("workshop", palette, host), AppSection::repair);
    // With neither workshop nor repair on offer there is no section to open the hit in.
    EXPECT_EQ(findPaletteSection("workshop", palette, {AppSection::clients}), std::nullopt);
    // Only the workshop key is seen to fall back to another section; a parts hit without its
    // section gets none.
    EXPECT_EQ(findPaletteSection("parts", palette, host), std::nullopt);
}

TEST(GlobalSearchPalette, TypingWaitsAndShowsNothingFound) {
    PaletteFixture f;
    f.open();
    // One letter is too short to search, however long the clock runs.
    f.type(QStringLiteral("в"));
    f.clock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(f.service.searched.empty());
    EXPECT_FALSE(f.nothingFoundShown());
    f.type(QStringLiteral("е"));
    EXPECT_TRUE(f.palette->searching());
    EXPECT_FALSE(f.palette->findChild<QProgressBar*>("global-search-progress")->isHidden());
    // One millisecond short of the 180 ms delay: no search yet, and no claim that nothing was
    // found while the answer is still pending.
    f.clock.advance(std::chrono::milliseconds(179));
    EXPECT_TRUE(f.service.searched.empty());
    EXPECT_FALSE(f.nothingFoundShown());
    f.clock.advance(std::chrono::milliseconds(1));
    // Two typed letters lead to one search, for the text as it stands when the delay ends.
    EXPECT_EQ(f.service.searched, (Keys{"ве"}));
    EXPECT_FALSE(f.palette->searching());
    EXPECT_TRUE(f.nothingFoundShown());
    EXPECT_TRUE(f.palette->findChild<QProgressBar*>("global-search-progress")->isHidden());
    // An answer of an older search is dropped.
    f.palette->applyResults(0, {hit("client", "Старый", "clients", "client:next:1")});
    // The hit was handed over under number 0, older than the search just answered, so it must not
    // appear.
    EXPECT_TRUE(f.palette->results().empty());
}

TEST(GlobalSearchPalette, EnterOpensTheFirstHitAndOneLetterClears) {
    PaletteFixture f;
    f.service.hits = {hit("repair", "Ремонт #4", "workshop", "repair:legacy:4"),
                      hit("client", "Анна", "clients", "client:next:2")};
    // The host offers repair but not workshop: the repair hit opens there.
    f.open({AppSection::clients, AppSection::repair});
    QTest::keyClick(f.palette->field(), Qt::Key_Return);  // nothing yet
    EXPECT_TRUE(f.service.opened.empty());
    // The blanks around the query matter below: the text is recorded exactly as typed, not
    // trimmed.
    f.type(QStringLiteral(" ан  "));
    f.clock.advance(std::chrono::milliseconds(180));
    ASSERT_EQ(f.palette->results().size(), 2u);
    QTest::keyClick(f.palette->field(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(f.service.recorded, (Keys{" ан  "}));
    ASSERT_EQ(f.service.opened.size(), 1u);
    // Enter took the first of the two hits. Its section key is workshop, so this also covers the
    // fallback to repair.
    EXPECT_EQ(f.service.opened[0].key, "repair:legacy:4");
    EXPECT_TRUE(f.palette->closed());

    PaletteFixture g;
    g.service.hits = {hit("part", "Цепь", "parts", "part:next:9")};
    g.open({AppSection::clients});
    g.type(QStringLiteral("це"));
    g.clock.advance(std::chrono::milliseconds(180));
    QTest::keyClick(g.palette->field(), Qt::Key_Return);  // parts is not offered: stays open
    EXPECT_TRUE(g.service.opened.empty());
    EXPECT_FALSE(g.palette->closed());
    // Backspace leaves a single letter, and the old results go at once, without the clock being
    // advanced.
    QTest::keyClick(g.palette->field(), Qt::Key_Backspace);
    EXPECT_TRUE(g.palette->results().empty());
    EXPECT_FALSE(g.palette->searching());
}

// A hit longer than the palette is cut with an ellipsis inside its row, the
// whole title in its tooltip, never clipped at the palette's edge.
TEST(GlobalSearchPalette, ALongHitIsCutWithAnEllipsisInsideThePalette) {
    PaletteFixture f;
    const QString title =
        QStringLiteral("Ремонт: Не переключается задняя звезда после падения, проверить петух и трос");
    f.service.hits = {hit("repair", title.toStdString(), "workshop", "repair:next:r-1")};
    f.open({AppSection::workshop});
    // Narrowed before typing, so the row is built for a width the title cannot fit.
    f.palette->resize(360, 420);
    f.type(QStringLiteral("пе"));
    f.clock.advance(std::chrono::milliseconds(180));
    QApplication::processEvents();
    auto* shown = f.palette->findChild<QLabel*>(QStringLiteral("global-search-hit-title-0"));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->text().endsWith(QChar(0x2026))) << shown->text().toStdString();
    EXPECT_EQ(shown->toolTip(), title);
    // The label's corner is translated into the palette's coordinates, since its own position is
    // relative to its row.
    const QRect inPalette(shown->mapTo(f.palette.get(), QPoint()), shown->size());
    EXPECT_LE(inPalette.right(), f.palette->width()) << "the title runs past the palette";
    // An ellipsis alone proves little: the shortened text also has to fit the label, with one
    // pixel allowed for rounding.
    EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), shown->contentsRect().width() + 1);
}

TEST(GlobalSearchPalette, FrequentQueriesFillTheField) {
    PaletteFixture f;
    f.service.frequent = {"велосипед", "иванов"};
    f.open();
    EXPECT_EQ(f.palette->frequentQueries(), f.service.frequent);
    QWidget* second = f.palette->findChild<QWidget*>("global-search-frequent-1");
    ASSERT_NE(second, nullptr);
    // Rows are numbered from zero, so this is the second term.
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(f.palette->field()->text(), QStringLiteral("иванов"));
    // A clicked term is searched after the same delay as a typed one.
    f.clock.advance(std::chrono::milliseconds(180));
    EXPECT_EQ(f.service.searched, (Keys{"иванов"}));
}

TEST(GlobalSearchPalette, TriggerOpensOnlyWhenEnabled) {
    testing::FakeClock clock;
    FakePaletteService service;
    QWidget window;
    window.resize(1200, 700);
    int clicks = 0;
    auto* trigger = new SearchPaletteTrigger(
        {AppSection::clients}, false, [&] { ++clicks; }, &window);
    trigger->setGeometry(300, 8, 520, 44);
    // Two buttons that must ignore clicks: this one has no sections to search, the next has
    // sections but its flag is set.
    auto* idle = new SearchPaletteTrigger(
        {}, false, [&] { ++clicks; }, &window);
    auto* busy = new SearchPaletteTrigger(
        {AppSection::clients}, true, [&] { ++clicks; }, &window);
    idle->setGeometry(10, 100, 200, 44);
    busy->setGeometry(10, 200, 200, 44);
    window.show();
    QApplication::processEvents();
    QTest::mouseClick(idle, Qt::LeftButton);
    QTest::mouseClick(busy, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    EXPECT_DOUBLE_EQ(idle->shownOpacity(), 0.58);
    QTest::mouseClick(trigger, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // The function that opens the palette refuses the same two situations itself, so a caller
    // other than the button cannot get around them.
    EXPECT_FALSE(openGlobalSearchPalette(idle, false, {}, clock, service));
    EXPECT_FALSE(openGlobalSearchPalette(trigger, true, {AppSection::clients}, clock, service));
    ASSERT_TRUE(openGlobalSearchPalette(trigger, false, {AppSection::clients}, clock, service));
    QApplication::processEvents();
    auto* palette = window.findChild<GlobalSearchPalette*>("global-search-palette");
    ASSERT_NE(palette, nullptr);
    // The trigger sits at 8, the palette's top is raised to 12, and 20 stay free below: 700 - 12 -
    // 20 = 668.
    EXPECT_EQ(palette->maximumHeight(), 700 - 12 - 20);
    palette->closePalette();
    // An ordinary turn of the event loop leaves deferred deletions waiting, so those queued by
    // closing are delivered by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Opened over a window, the palette grows with the rows that come after it
// opened: every hit in view, no scroll bar over a list that fits.
TEST(GlobalSearchPalette, ThePaletteOverTheWindowGrowsWithItsRows) {
    testing::FakeClock clock;
    FakePaletteService service;
    for (int i = 0; i < 5; ++i)
        service.hits.push_back(
            hit("client", "Анна " + std::to_string(i), "clients", "client:next:" + std::to_string(i)));
    QWidget window;
    window.resize(1280, 800);
    auto* trigger = new SearchPaletteTrigger({AppSection::clients}, false, {}, &window);
    trigger->setGeometry(300, 8, 520, 44);
    window.show();
    QApplication::processEvents();
    ASSERT_TRUE(openGlobalSearchPalette(trigger, false, {AppSection::clients}, clock, service));
    auto* route = window.findChild<GlobalSearchPaletteRoute*>();
    ASSERT_NE(route, nullptr);
    // Jumps the opening animation to its end, so that the height measured next is the resting one
    // and later growth comes from the rows.
    route->findChild<QVariantAnimation*>()->setCurrentTime(kGlobalSearchPaletteTransitionMs);
    auto* palette = qobject_cast<GlobalSearchPalette*>(route->content());
    ASSERT_NE(palette, nullptr);
    const int empty = palette->height();
    for (const QChar c : QStringLiteral("анна")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(palette->field(), &press);
    }
    clock.advance(std::chrono::milliseconds(180));
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_EQ(palette->results().size(), 5u);
    EXPECT_GT(palette->height(), empty);
    auto* scroll = palette->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    const QWidget* body = palette->findChild<QWidget*>(QStringLiteral("global-search-body"));
    ASSERT_NE(body, nullptr);
    // Stronger than a hidden scroll bar: the visible area must be at least as tall as the list
    // wants to be.
    EXPECT_GE(scroll->viewport()->height(), body->sizeHint().height());
    route->close();
}

TEST(GlobalSearchPalette, Screenshots) {
    for (const bool dark : {false, true}) {
        // Set before the palette is built, so its widgets take their colours from this theme.
        setAppDarkMode(dark);
        PaletteFixture f;
        f.service.hits = {hit("client", "Анна Смирнова", "clients", "client:next:1"),
                          hit("client", "Анна Петрова", "clients", "client:next:2"),
                          hit("part", "Камера 26\"", "parts", "part:next:3")};
        // Only the first hit gets a second line, so the picture shows rows with and without one.
        f.service.hits[0].subtitle = "+7 900 000-00-01";
        f.open();
        f.type(QStringLiteral("анна"));
        f.clock.advance(std::chrono::milliseconds(180));
        QApplication::processEvents();
        EXPECT_TRUE(testing::saveScreenshot(*f.palette, dark ? QStringLiteral("search_palette_results_dark")
                                                             : QStringLiteral("search_palette_results_light")));
        // The field's magnifier and each kind's mark are drawn icons, not
        // text glyphs.
        EXPECT_EQ(testing::iconFindingWidgets(*f.palette), std::vector<QString>{});
    }
    // The theme is shared by the whole process; left dark, it would change the tests that run
    // afterwards.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
