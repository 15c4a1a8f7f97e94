// The control centre's views over fake loaders and the fake clock: the
// journal panel's first page with both bounds, the search sent once 300 ms
// after the last key, paging to 100 of 120 while scrolling, the sort
// header; the screen building a page when first chosen and keeping it, the
// strip's openers and the refresh generation; the 180 ms cross-fade of a
// newly chosen page; the overview's pull-to-refresh by wheel and drag at its
// top (and plain scrolling elsewhere); the staff page's period and
// its review; and the screenshots of the overview, staff, review and
// journal in both colour sets.

#include "settings/screens/control_centre/control_centre_overview_page.h"
#include "settings/screens/control_centre/control_centre_pieces.h"
#include "settings/screens/control_centre/control_centre_screen.h"

#include "core/base/errors.h"
#include "rentals/tariffs/screens/typed_text.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "ui/controls/elided_text.h"
#include "ui/kit/hover_hint_wrapper.h"
#include "ui/kit/pull_to_refresh.h"
#include "ui/kit/snapshot_cross_fade.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_theme.h"

#include "dialog_screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

ActivityJournalEntry journalEntry(std::int64_t id, const Instant& at) {
    ActivityJournalEntry e;
    e.id = id;
    e.idText = std::to_string(id);
    e.occurredAt = at.toLocal();
    e.receivedAt = (at + std::chrono::minutes(id % 3 == 0 ? 95 : 0)).toLocal();
    e.actorName = id % 2 == 0 ? "Вера Соколова" : "";
    e.actorRole = "Администратор";
    e.pointName = "Центр";
    e.action = "Закрыл прокат";
    e.object = "Прокат · №" + std::to_string(id);
    e.result = id % 5 == 0 ? "rejected" : "success";
    e.entityType = "rentals";
    e.entityId = "r-" + std::to_string(id);
    return e;
}

// The journal's server: 120 entries, pages of 50 by offset, every query kept.
struct FakeJournal {
    std::vector<ActivityJournalQuery> queries;
    Instant base = Instant::fromMillisSinceEpoch(1767225600000);
    int total = 120;
    ActivityJournalPages pages() {
        return [this](ActivityJournalQuery query) -> QCoro::Task<ActivityJournalPage> {
            queries.push_back(query);
            ActivityJournalPage page;
            for (int i = query.offset; i < std::min(query.offset + 50, total); ++i)
                page.entries.push_back(journalEntry(i + 1, base - std::chrono::minutes(i)));
            if (query.offset > 0) page.entries.push_back(journalEntry(query.offset, base));  // repeated
            page.total = total;
            page.limit = 50;
            if (query.offset == 0) page.pointOptions = {{"p1", "Центр"}};
            co_return page;
        };
    }
};

class ControlCentreViewsTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) dialog->reject();
        spinPending();
        setAppDarkMode(false);
    }
    ActivityJournalPanelInputs journalInputs() {
        ActivityJournalPanelInputs in;
        in.loadPage = journal.pages();
        in.clock = &clock;
        in.readPreference = [this](const std::string& key) -> std::optional<std::string> {
            const auto found = stored.find(key);
            return found == stored.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        in.storePreference = [this](const std::string& key, const std::string& value) { stored[key] = value; };
        in.openEntry = [this](ActivityJournalEntry e) { opened.push_back(e.entityId); };
        return in;
    }
    static void shoot(QWidget& widget, const QString& name, bool dark) {
        QImage image(widget.size(), QImage::Format_ARGB32);
        image.fill(currentAppColors().pageBackground);
        QPainter painter(&image);
        widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        EXPECT_TRUE(image.save(screenshotPath(name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")))));
    }

    FakeClock clock{*Instant::fromUtcFields(CalendarFields{2026, 3, 5, 12, 0, 0, 0})};
    FakeJournal journal;
    std::map<std::string, std::string> stored;
    std::vector<std::string> opened;
};

TEST_F(ControlCentreViewsTest, TheJournalPanelLoadsSearchesAndPages) {
    ActivityJournalPanel panel(journalInputs());
    panel.resize(1200, 700);
    panel.show();
    spinPending();
    ASSERT_EQ(journal.queries.size(), 1u);
    const ActivityJournalQuery& first = journal.queries[0];
    ASSERT_TRUE(first.from && first.to);
    EXPECT_EQ(formatDayMonthYear(first.from->toLocal()), "05.03.2026");
    EXPECT_EQ(first.from->toLocal().fields().hour, 0);
    EXPECT_EQ(first.to->toLocal().fields().hour, 23);
    auto* footer = panel.findChild<QLabel*>(QStringLiteral("activity-journal-footer"));
    EXPECT_EQ(footer->text(), QStringLiteral("Показаны 1–50 из 120"));
    // Each row's result is its words after a drawn mark, no font sign.
    const QList<QLabel*> marks = panel.findChildren<QLabel*>(QStringLiteral("activity-audit-result-icon"));
    ASSERT_FALSE(marks.isEmpty());
    for (const QLabel* mark : marks) EXPECT_FALSE(mark->pixmap().isNull());
    QList<QLabel*> results = panel.findChildren<QLabel*>(QStringLiteral("activity-audit-result-ok"));
    results += panel.findChildren<QLabel*>(QStringLiteral("activity-audit-result-failed"));
    EXPECT_EQ(results.size(), marks.size());
    for (const QLabel* result : results) {
        EXPECT_FALSE(result->text().startsWith(QStringLiteral("✔")) || result->text().startsWith(QStringLiteral("⊘")))
            << result->text().toStdString();
    }

    // The filters stand in one row of one height.
    const auto* from = panel.findChild<QPushButton*>(QStringLiteral("activity-journal-from"));
    ASSERT_NE(from, nullptr);
    for (const QComboBox* select : panel.findChildren<QComboBox*>())
        EXPECT_EQ(select->height(), from->height()) << select->toolTip().toStdString();
    EXPECT_EQ(panel.findChildren<QComboBox*>().size(), 2);

    // Typing: one request, 300 ms after the last key; the rows stay meanwhile.
    auto* search = panel.findChild<QLineEdit*>(QStringLiteral("activity-journal-search"));
    search->setFocus();
    typeText(search, QStringLiteral("ремонт"));
    clock.advance(std::chrono::milliseconds(299));
    EXPECT_EQ(journal.queries.size(), 1u);
    EXPECT_EQ(footer->text(), QStringLiteral("Показаны 1–50 из 120"));
    clock.advance(std::chrono::milliseconds(1));
    spinPending();
    ASSERT_EQ(journal.queries.size(), 2u);
    EXPECT_EQ(journal.queries[1].search, "ремонт");
    EXPECT_EQ(journal.queries[1].offset, 0);

    // Scrolling to the end loads 51..100; the repeated entry is shown once.
    auto* scroll = panel.findChild<QScrollArea*>(QStringLiteral("activity-journal-scroll"));
    spinPending();
    const int maxBefore = scroll->verticalScrollBar()->maximum();
    scroll->verticalScrollBar()->setValue(maxBefore);
    const std::size_t sent = journal.queries.size();
    spinPending();
    ASSERT_EQ(sent, 3u);
    ASSERT_EQ(journal.queries.size(), 3u) << "the rebuilt list keeps its place";
    EXPECT_EQ(scroll->verticalScrollBar()->value(), maxBefore);
    EXPECT_EQ(journal.queries[2].offset, 50);
    EXPECT_EQ(footer->text(), QStringLiteral("Показаны 1–100 из 120"));
    EXPECT_EQ(panel.state().page->pointOptions.size(), 1u) << "an appended page keeps the options";

    // The header sorts; "point" twice turns descending.
    panel.findChild<QPushButton*>(QStringLiteral("activity-audit-sort-point"))->click();
    EXPECT_EQ(panel.state().sort, (ActivityJournalSort{"point", true}));
    panel.findChild<QPushButton*>(QStringLiteral("activity-audit-sort-point"))->click();
    EXPECT_EQ(panel.state().sort, (ActivityJournalSort{"point", false}));

    // A row links to its record.
    auto* link = panel.findChild<QPushButton*>(QStringLiteral("audit-entity-r-2"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->accessibleName().endsWith(QStringLiteral(". Открыть запись")), true);
    // The description shows whole in the hover hint above the cut link.
    const auto* hint = link->findChild<HoverHintWrapper*>();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->message(), link->text());
    link->click();
    EXPECT_EQ(opened, std::vector<std::string>{"r-2"});

    // A reset clears the search, stores today twice and reloads.
    panel.findChild<QPushButton*>(QStringLiteral("activity-journal-reset"))->click();
    spinPending();
    EXPECT_EQ(stored["superadmin.activity.date.from"], "2026-03-05");
    EXPECT_EQ(stored["superadmin.activity.date.to"], "2026-03-05");
    EXPECT_EQ(journal.queries.back().search, "");
    EXPECT_TRUE(search->text().isEmpty());

    // A picked from date after the range moves the end onto the same day.
    panel.applyPickedDate(QDate(2026, 3, 9), true);
    spinPending();
    EXPECT_EQ(stored["superadmin.activity.date.to"], "2026-03-09");
    const std::size_t before = journal.queries.size();
    panel.setRefreshGeneration(1);
    spinPending();
    EXPECT_EQ(journal.queries.size(), before + 1);
    panel.setRefreshGeneration(1);
    EXPECT_EQ(journal.queries.size(), before + 1) << "the same generation reloads nothing";
}

TEST_F(ControlCentreViewsTest, AFailedJournalLoadKeepsItsRowsAndAPanelWithoutLoaderOnlyNotes) {
    bool fail = false;
    ActivityJournalPanelInputs in = journalInputs();
    ActivityJournalPages good = in.loadPage;
    in.loadPage = [&fail, good](ActivityJournalQuery query) -> QCoro::Task<ActivityJournalPage> {
        if (fail) throw StateError("Нет права на журнал центра управления");
        co_return co_await good(std::move(query));
    };
    ActivityJournalPanel panel(std::move(in));
    panel.show();
    spinPending();
    fail = true;
    panel.loadActivityAuditPage(0, false);
    spinPending();
    EXPECT_EQ(panel.state().page->entries.size(), 50u);
    EXPECT_EQ(
        panel.state().errorText,
        "Журнал сервера сейчас недоступен. Проверьте интернет или сессию.\nНет права на журнал центра управления");
    EXPECT_NE(panel.findChild<ControlCentreNotice*>(), nullptr);

    // The program's own English refusal: a Russian sentence, its text in the log.
    std::vector<std::string> logged;
    ActivityJournalPanelInputs english = journalInputs();
    english.loadPage = [](ActivityJournalQuery) -> QCoro::Task<ActivityJournalPage> {
        throw StateError("journal cursor is not a number");
        co_return ActivityJournalPage{};
    };
    english.log = [&logged](const std::string& line) { logged.push_back(line); };
    ActivityJournalPanel refused(std::move(english));
    refused.show();
    spinPending();
    EXPECT_EQ(refused.state().errorText, "Журнал сервера сейчас недоступен. Проверьте интернет или сессию.\n" +
                                             stateRefusalForPerson(StateError("x"), "x"));
    EXPECT_EQ(logged, std::vector<std::string>{"activity journal load failed: journal cursor is not a number"});

    ActivityJournalPanelInputs none;
    none.clock = &clock;
    ActivityJournalPanel offline(std::move(none));
    EXPECT_NE(offline.findChild<QLabel*>(QStringLiteral("activity-journal-offline")), nullptr);
    EXPECT_EQ(offline.findChild<QLabel*>(QStringLiteral("activity-journal-footer"))->text(),
              QStringLiteral("Нет данных"));
}

// A period without entries says so rather than "Показаны 1–0 из 0".
TEST_F(ControlCentreViewsTest, AnEmptyJournalPageSaysThereAreNoEntries) {
    journal.total = 0;
    ActivityJournalPanel panel(journalInputs());
    panel.resize(1200, 700);
    panel.show();
    spinPending();
    ASSERT_EQ(journal.queries.size(), 1u);
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("activity-journal-footer"))->text(),
              QStringLiteral("Записей нет"));
}

// The header and the strip of every page choice leave the chosen page most of
// a 1 600 px window: the strip's chips keep to a chip's height.
TEST_F(ControlCentreViewsTest, TheHeaderAndThePageStripStayCompact) {
    std::set<ControlCentreSection> all;
    for (const ControlCentreNavigationEntry& entry : controlCentreNavigationEntries(std::nullopt))
        all.insert(entry.section);
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* header = new ControlCentreHeader([] {});
    auto* strip = new ControlCentreNavigation(ControlCentreSection::overview, all, {}, {});
    column->addWidget(header);
    column->addWidget(strip);
    column->addStretch(1);
    applyActiveTheme(&host);
    // The content width of a 1 600 px window beside the sidebar.
    host.resize(1368, 700);
    host.show();
    spinPending();
    for (const QPushButton* chip : strip->findChildren<QPushButton*>())
        EXPECT_LE(chip->height(), 32) << chip->text().toStdString();
    EXPECT_LE(strip->height(), 100);
    EXPECT_LE(header->height() + strip->height(), 190) << header->height() << " + " << strip->height();
}

ControlCentreScreenInputs screenInputs(int& catalogs, std::vector<std::string>& openedSections) {
    ControlCentreScreenInputs in;
    in.allowedSections = {ControlCentreSection::overview, ControlCentreSection::catalogs,
                          ControlCentreSection::loyalty};
    in.figures.serverState = ControlCentreServerState::online;
    in.pages[ControlCentreSection::catalogs] = [&catalogs] {
        ++catalogs;
        return new QLabel(QStringLiteral("c"));
    };
    in.pages[ControlCentreSection::loyalty] = [] { return new QLabel(QStringLiteral("l")); };
    in.openers[ControlCentreSection::users] = [&openedSections] { openedSections.push_back("users"); };
    return in;
}

TEST_F(ControlCentreViewsTest, TheScreenKeepsBuiltPagesAndOpensOtherSections) {
    int catalogs = 0;
    std::vector<std::string> openedSections;
    int reloads = 0;
    ControlCentreScreenInputs in = screenInputs(catalogs, openedSections);
    in.reloadLocalWorkspaceData = [&reloads] { ++reloads; };
    int deviceLoads = 0;
    in.loadDevices = [&deviceLoads]() -> QCoro::Task<std::vector<SupportDevice>> {
        ++deviceLoads;
        SupportDevice one;
        one.id = "d1";
        one.platform = "Windows";
        one.hostname = "KASSA-1";
        one.online = true;
        co_return std::vector<SupportDevice>{one};
    };
    ControlCentreScreen screen(std::move(in));
    screen.show();
    spinPending();
    EXPECT_EQ(screen.selected(), ControlCentreSection::overview);
    EXPECT_EQ(deviceLoads, 1);
    EXPECT_EQ(screen.devices().size(), 1u);
    auto* tile = screen.findChild<ControlCentreStatusTile*>(QStringLiteral("superadmin-tile-devices_status"));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->valueText(), QStringLiteral("1 из 1 онлайн"));
    EXPECT_EQ(screen.findChild<QPushButton*>(QStringLiteral("superadmin-nav-staff")), nullptr) << "not allowed";
    screen.findChild<QPushButton*>(QStringLiteral("superadmin-nav-catalogs"))->click();
    spinPending();
    screen.findChild<QPushButton*>(QStringLiteral("superadmin-nav-loyalty"))->click();
    spinPending();
    screen.findChild<QPushButton*>(QStringLiteral("superadmin-nav-catalogs"))->click();
    spinPending();
    EXPECT_EQ(screen.selected(), ControlCentreSection::catalogs);
    EXPECT_EQ(catalogs, 1) << "built once and kept";
    EXPECT_TRUE(screen.findChild<QPushButton*>(QStringLiteral("superadmin-nav-catalogs"))->isChecked());
    screen.findChild<QPushButton*>(QStringLiteral("superadmin-nav-users"))->click();
    EXPECT_EQ(openedSections, std::vector<std::string>{"users"});
    EXPECT_EQ(screen.selected(), ControlCentreSection::catalogs);

    screen.findChild<QPushButton*>(QStringLiteral("superadmin-refresh-all"))->click();
    screen.refreshControlCentre();
    spinPending();
    EXPECT_EQ(screen.refreshGeneration(), 2);
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(deviceLoads, 3);
}

// The journal's page scrolls as one: inside the control centre's scrolled
// page the list takes its rows' height (no list scrolling inside the
// scrolling page), at the content's size of a 1 280 × 800 and of a
// 1 600 × 1 000 window under the strip of every page choice; the page's end
// asks for the next page.
TEST_F(ControlCentreViewsTest, TheJournalPageScrollsAsOneAndItsEndAsksForTheNextPage) {
    for (const QSize size : {QSize(1048, 400), QSize(1368, 660)}) {
        SCOPED_TRACE(size.height());
        journal.queries.clear();
        ControlCentreScreenInputs in;
        for (const ControlCentreNavigationEntry& entry : controlCentreNavigationEntries(std::nullopt)) {
            in.allowedSections.insert(entry.section);
            in.pages[entry.section] = [] { return new QLabel(QStringLiteral("p")); };
        }
        in.loadJournal = journal.pages();
        in.clock = &clock;
        ControlCentreScreen screen(std::move(in));
        applyActiveTheme(&screen);
        screen.resize(size);
        screen.show();
        spinPending();
        screen.switchControlCentreSection(ControlCentreSection::activity);
        spinPending();
        auto* list = screen.findChild<QScrollArea*>(QStringLiteral("activity-journal-scroll"));
        ASSERT_NE(list, nullptr);
        QScrollArea* page = nullptr;
        for (QWidget* up = list->parentWidget(); up != &screen && page == nullptr; up = up->parentWidget())
            page = qobject_cast<QScrollArea*>(up);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(list->verticalScrollBar()->maximum(), 0) << "the list does not scroll by itself";
        EXPECT_GE(list->height(), list->widget()->height());
        // The filters keep one height, not squeezed by the rows.
        const auto* from = screen.findChild<QPushButton*>(QStringLiteral("activity-journal-from"));
        ASSERT_NE(from, nullptr);
        EXPECT_EQ(from->height(), from->sizeHint().height());
        ASSERT_EQ(journal.queries.size(), 1u);
        QScrollBar* bar = page->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "fifty rows scroll the page";
        bar->setValue(bar->maximum() / 3);
        spinPending();
        EXPECT_EQ(journal.queries.size(), 1u) << "far from the end";
        bar->setValue(bar->maximum());
        spinPending();
        ASSERT_EQ(journal.queries.size(), 2u);
        EXPECT_EQ(journal.queries[1].offset, 50);
        EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("activity-journal-footer"))->text(),
                  QStringLiteral("Показаны 1–100 из 120"));
        EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
    }
}

// The staff page's rows scroll with the control centre's page too: thirty
// employees at a 1 280 × 800 window's content size give the page one scroll
// bar and the rows none of their own.
TEST_F(ControlCentreViewsTest, TheStaffPagesRowsScrollWithThePage) {
    ControlCentreScreenInputs in;
    in.allowedSections = {ControlCentreSection::overview, ControlCentreSection::staff};
    in.loadStats = [](int) -> QCoro::Task<EmployeeControlStatsResult> {
        EmployeeControlStatsResult result;
        for (int i = 1; i <= 30; ++i) {
            EmployeeControlStats one;
            one.employeeId = "e-" + std::to_string(i);
            one.employeeName = "Сотрудник " + std::to_string(i);
            one.pointName = "Центр";
            one.operations = i;
            result.items.push_back(one);
        }
        co_return result;
    };
    in.clock = &clock;
    ControlCentreScreen screen(std::move(in));
    screen.resize(1048, 400);
    screen.show();
    spinPending();
    screen.switchControlCentreSection(ControlCentreSection::staff);
    spinPending();
    ASSERT_NE(screen.findChild<QWidget*>(QStringLiteral("employee-review-control-e-30")), nullptr);
    QScrollArea* page = nullptr;
    for (QScrollArea* area : screen.findChildren<QScrollArea*>())
        if (area->objectName() == QLatin1String("superadmin-center-page-frame") && area->isVisible()) page = area;
    ASSERT_NE(page, nullptr);
    EXPECT_GT(page->verticalScrollBar()->maximum(), 0) << "the page scrolls";
    for (const QScrollArea* area : page->widget()->findChildren<QScrollArea*>())
        EXPECT_EQ(area->verticalScrollBar()->maximum(), 0) << "no list scrolls inside the page";
}

// In a 1 280 × 800 window the staff page's column headings are whole
// («Операции», «Изменения», «Возвраты» are the narrowest columns' words)
// and each row's cells start under their headings; light and dark.
TEST_F(ControlCentreViewsTest, TheStaffPagesHeadingsAreWholeAndOverTheirCellsAt1280) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        setAppDarkMode(dark);
        ControlCentreScreenInputs in;
        in.allowedSections = {ControlCentreSection::overview, ControlCentreSection::staff};
        in.loadStats = [](int) -> QCoro::Task<EmployeeControlStatsResult> {
            EmployeeControlStats one;
            one.employeeId = "e-1";
            one.employeeName = "Вера Соколова";
            one.pointName = "Центр";
            one.operations = 41;
            one.changes = 3;
            one.refunds = 1;
            co_return EmployeeControlStatsResult{.items = {one}};
        };
        in.clock = &clock;
        ControlCentreScreen screen(std::move(in));
        applyActiveTheme(&screen);
        screen.resize(1048, 700);
        screen.show();
        spinPending();
        screen.switchControlCentreSection(ControlCentreSection::staff);
        spinPending();
        auto* header = screen.findChild<QWidget*>(QStringLiteral("employee-review-header"));
        auto* row = screen.findChild<QWidget*>(QStringLiteral("employee-review-row-e-1"));
        ASSERT_TRUE(header != nullptr && row != nullptr);
        const QList<ElidedWordsLabel*> headings = header->findChildren<ElidedWordsLabel*>();
        ASSERT_EQ(headings.size(), 11);
        for (int i = 0; i < headings.size(); ++i) {
            const ElidedWordsLabel* heading = headings[i];
            EXPECT_EQ(heading->text(), heading->fullText()) << "cut at " << heading->width() << " px";
            const QWidget* cell = i < 10 ? row->findChild<QWidget*>(QStringLiteral("employee-review-cell-%1").arg(i))
                                         : static_cast<QWidget*>(row->findChild<QPushButton*>(
                                               QStringLiteral("employee-review-control-e-1")));
            ASSERT_NE(cell, nullptr) << i;
            EXPECT_EQ(heading->mapTo(&screen, QPoint()).x(), cell->mapTo(&screen, QPoint()).x())
                << heading->fullText().toStdString();
            EXPECT_EQ(heading->width(), cell->width()) << heading->fullText().toStdString();
        }
        shoot(screen, QStringLiteral("control_centre_staff_1280"), dark);
    }
}

// The layout editor names each of the overview's cards by the card's own
// title.
TEST_F(ControlCentreViewsTest, TheLayoutEditorNamesTheOverviewsCardsAsTheyAreTitled) {
    int catalogs = 0;
    std::vector<std::string> openedSections;
    ControlCentreScreen screen(screenInputs(catalogs, openedSections));
    screen.show();
    spinPending();
    int cards = 0;
    for (const QWidget* block : screen.findChildren<QWidget*>()) {
        if (!block->objectName().startsWith(QStringLiteral("windows_internal_block_superadmin_overview_"))) continue;
        const auto* card = block->findChild<ControlCentreCard*>();
        if (card == nullptr) continue;
        ++cards;
        const auto* tag =
            block->findChild<QLabel*>(QStringLiteral("drag_windows_block_") +
                                      block->objectName().mid(QStringLiteral("windows_internal_block_").size()));
        ASSERT_NE(tag, nullptr) << block->objectName().toStdString();
        EXPECT_EQ(tag->toolTip(),
                  QStringLiteral("Перетащите блок «") + card->titleLabel()->text() + QStringLiteral("»"));
    }
    EXPECT_EQ(cards, 4);
}

TEST_F(ControlCentreViewsTest, AVetoingGuardKeepsThePageAndNothingOfferedSaysSo) {
    int catalogs = 0;
    std::vector<std::string> openedSections;
    ControlCentreScreenInputs in = screenInputs(catalogs, openedSections);
    int asked = 0;
    in.confirmLeaveGuards = [&asked]() -> QCoro::Task<bool> {
        ++asked;
        co_return false;
    };
    ControlCentreScreen screen(std::move(in));
    screen.switchControlCentreSection(ControlCentreSection::overview);
    EXPECT_EQ(asked, 0) << "the page shown already asks no guard";
    screen.switchControlCentreSection(ControlCentreSection::catalogs);
    spinPending();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(screen.selected(), ControlCentreSection::overview);

    ControlCentreScreenInputs nothing;
    ControlCentreScreen empty(std::move(nothing));
    auto* text = empty.findChild<QLabel*>(QStringLiteral("superadmin-no-sections"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Нет доступных разделов центра управления"));
}

TEST_F(ControlCentreViewsTest, AnotherChosenPageCrossFadesAndLeavesNothingOverIt) {
    int catalogs = 0;
    std::vector<std::string> openedSections;
    ControlCentreScreen screen(screenInputs(catalogs, openedSections));
    screen.resize(900, 600);
    screen.show();
    spinPending();
    EXPECT_EQ(screen.findChild<QPropertyAnimation*>(QStringLiteral("cross-fade")), nullptr) << "no fade on opening";
    screen.findChild<QPushButton*>(QStringLiteral("superadmin-nav-catalogs"))->click();
    spinPending();
    auto* fade = screen.findChild<QPropertyAnimation*>(QStringLiteral("cross-fade"));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), kSectionFadeMs);
    EXPECT_EQ(kSectionFadeMs, 180);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Running);
    EXPECT_EQ(fade->endValue().toDouble(), 1.0);
    QPointer<SnapshotCrossFade> cover = qobject_cast<SnapshotCrossFade*>(fade->targetObject());
    ASSERT_FALSE(cover.isNull());
    EXPECT_TRUE(cover->isVisible());
    EXPECT_TRUE(cover->testAttribute(Qt::WA_TransparentForMouseEvents)) << "presses reach the new page";

    // A second choice during the fade replaces it.
    screen.findChild<QPushButton*>(QStringLiteral("superadmin-nav-loyalty"))->click();
    spinPending();
    EXPECT_TRUE(cover.isNull());
    const QList<QPropertyAnimation*> fades = screen.findChildren<QPropertyAnimation*>(QStringLiteral("cross-fade"));
    ASSERT_EQ(fades.size(), 1);
    fade = fades.front();
    cover = qobject_cast<SnapshotCrossFade*>(fade->targetObject());
    fade->setCurrentTime(kSectionFadeMs / 2);
    EXPECT_NEAR(cover->contentOpacity(), 0.5, 0.2);
    fade->setCurrentTime(kSectionFadeMs);
    EXPECT_EQ(cover->contentOpacity(), 1.0) << "the new page ends at full opacity";
    EXPECT_FALSE(cover->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(cover.isNull()) << "nothing is left over the content";
    for (QWidget* child : screen.findChildren<QWidget*>()) EXPECT_EQ(child->graphicsEffect(), nullptr);
    EXPECT_EQ(screen.selected(), ControlCentreSection::loyalty);
}

QWheelEvent wheelUp(QWidget* target, int delta) {
    const QPointF at(40, 40);
    return QWheelEvent(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
}

TEST_F(ControlCentreViewsTest, PullingTheOverviewDownAtItsTopRefreshesOnce) {
    ControlCentreInputs figures;
    const OverviewStatus status{ControlCentreServerState::online, "Сервер отвечает", false, 3, 2, 1, 0};
    int refreshes = 0;
    ControlCentreOverviewActions actions;
    actions.refresh = [&refreshes] { ++refreshes; };
    ControlCentreOverviewPage page(figures, status, actions);
    page.resize(640, 300);
    page.show();
    spinPending();
    QScrollBar* bar = page.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200) << "the page scrolls";
    QWidget* viewport = page.viewport();

    QWheelEvent notch = wheelUp(viewport, 120);
    QCoreApplication::sendEvent(viewport, &notch);
    spinPending();
    EXPECT_EQ(refreshes, 1) << "a notch upward at the top pulls";
    EXPECT_EQ(bar->value(), 0);

    QWheelEvent half = wheelUp(viewport, 60);
    QCoreApplication::sendEvent(viewport, &half);
    spinPending();
    EXPECT_EQ(refreshes, 1) << "below the threshold";
    QWheelEvent rest = wheelUp(viewport, 60);
    QCoreApplication::sendEvent(viewport, &rest);
    spinPending();
    EXPECT_EQ(refreshes, 2) << "travel adds up";

    bar->setValue(200);
    QWheelEvent scrolled = wheelUp(viewport, 120);
    QCoreApplication::sendEvent(viewport, &scrolled);
    spinPending();
    EXPECT_EQ(refreshes, 2) << "away from the top it only scrolls";
    EXPECT_LT(bar->value(), 200);

    // A drag downward with the mouse at the top; a short one does nothing.
    bar->setValue(0);
    const auto drag = [viewport](int distance) {
        const QPointF from(60, 40);
        const QPointF to(60, 40 + distance);
        QMouseEvent press(QEvent::MouseButtonPress, from, viewport->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &press);
        QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, viewport->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &release);
        spinPending();
    };
    drag(20);
    EXPECT_EQ(refreshes, 2);
    drag(PullToRefresh::kDragThreshold + 10);
    EXPECT_EQ(refreshes, 3);
}

TEST_F(ControlCentreViewsTest, ThePullOnTheScreensOverviewRunsItsRefresh) {
    int catalogs = 0;
    std::vector<std::string> openedSections;
    int reloads = 0;
    ControlCentreScreenInputs in = screenInputs(catalogs, openedSections);
    in.reloadLocalWorkspaceData = [&reloads] { ++reloads; };
    ControlCentreScreen screen(std::move(in));
    screen.resize(900, 600);
    screen.show();
    spinPending();
    auto* scroll = screen.findChild<QScrollArea*>(QStringLiteral("superadmin-center-scroll"));
    ASSERT_NE(scroll, nullptr);
    QWheelEvent notch = wheelUp(scroll->viewport(), 120);
    QCoreApplication::sendEvent(scroll->viewport(), &notch);
    spinPending();
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(screen.refreshGeneration(), 1);
}

TEST_F(ControlCentreViewsTest, TheStaffPageStoresItsPeriodAndOpensAReview) {
    std::vector<int> asked;
    EmployeeControlStatsPageInputs in;
    in.clock = &clock;
    in.loadStats = [&asked](int days) -> QCoro::Task<EmployeeControlStatsResult> {
        asked.push_back(days);
        EmployeeControlStats vera;
        vera.employeeId = "e-1";
        vera.employeeName = "Вера Соколова";
        vera.pointName = "Центр";
        vera.operations = 41;
        vera.cancellations = 3;
        vera.cashCancellations = 2;
        vera.cashCancellationAmount = Money::fromRoubles(2400);
        vera.cashCancellationShare = 0.125;
        vera.riskLevel = "warning";
        vera.riskScore = 62;
        vera.riskReasons = {"Кассовые отмены выше обычного"};
        RecentCancellation cancel;
        cancel.kind = "rental_cancel";
        cancel.entityType = "rentals";
        cancel.entityId = "r-5";
        cancel.amount = Money::fromRoubles(1200);
        cancel.isCash = true;
        vera.recentCancellations = {cancel};
        EmployeeControlStats boris;
        boris.employeeId = "e-2";
        boris.employeeName = "Борис Лебедев";
        boris.pointName = "Вокзал";
        boris.operations = 12;
        co_return EmployeeControlStatsResult{{vera, boris}};
    };
    in.loadJournal = journal.pages();
    in.employeeUsers = {{"e-1", "u-1"}};
    in.readPreference = [this](const std::string& key) -> std::optional<std::string> {
        const auto found = stored.find(key);
        return found == stored.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    in.storePreference = [this](const std::string& key, const std::string& value) { stored[key] = value; };
    stored["superadmin.employee_control.days"] = "14";
    EmployeeControlStatsView page(in);
    page.resize(1200, 600);
    page.show();
    spinPending();
    EXPECT_EQ(asked, std::vector<int>{1}) << "a stored 14 opens on today";
    page.findChild<QPushButton*>(QStringLiteral("employee-control-days-7"))->click();
    spinPending();
    EXPECT_EQ(asked, (std::vector<int>{1, 7}));
    EXPECT_EQ(stored["superadmin.employee_control.days"], "7");
    // The chosen period is marked: its button is drawn apart from the others.
    const auto fillOf = [&page](int days) {
        auto* option = page.findChild<QPushButton*>(QStringLiteral("employee-control-days-%1").arg(days));
        return option->grab().toImage().pixelColor(6, option->height() / 2);
    };
    EXPECT_NE(fillOf(7), fillOf(1));
    EXPECT_EQ(fillOf(1), fillOf(30));
    page.openEmployeeReview(page.result()->items[0]);
    spinPending();
    EmployeeReviewDialog* review = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<EmployeeReviewDialog*>(top); dialog != nullptr && dialog->isVisible())
            review = dialog;
    ASSERT_NE(review, nullptr);
    ASSERT_FALSE(journal.queries.empty());
    const ActivityJournalQuery& linked = journal.queries.back();
    EXPECT_EQ(linked.actorUserId, "u-1");
    EXPECT_EQ((*linked.to - *linked.from).count(), Duration(std::chrono::hours(24 * 7)).count())
        << "seven 24-hour days";
    EXPECT_EQ(review->findChild<QLabel*>(QStringLiteral("employee-review-cash"))->text(),
              QString::fromStdString("Из них наличными: 2 на " + formatRoubles(Money::fromRoubles(2400)) + " (13%)"));
    EXPECT_EQ(review->entries().size(), 50u);
    review->accept();
    spinPending();

    // Screenshots of the staff page and the review.
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        EmployeeControlStatsView shot(in);
        applyActiveTheme(&shot);
        shot.resize(1280, 560);
        shot.show();
        spinPending();
        shoot(shot, QStringLiteral("control_centre_staff"), dark);
        EmployeeReviewInputs reviewInputs;
        reviewInputs.row = shot.result()->items[0];
        reviewInputs.days = 7;
        reviewInputs.userId = "u-1";
        reviewInputs.clock = &clock;
        EmployeeReviewDialog dialog(reviewInputs);
        applyActiveTheme(&dialog);
        dialog.show();
        spinPending();
        shoot(dialog, QStringLiteral("employee_review_dialog"), dark);
    }
}

TEST_F(ControlCentreViewsTest, OverviewLayoutAndScreenshots) {
    ControlCentreInputs figures;
    figures.serverState = ControlCentreServerState::online;
    figures.accounts = 9;
    figures.employees = 7;
    figures.superAdmins = 1;
    figures.administrators = 2;
    figures.unboundAccounts = 1;
    figures.points = 3;
    figures.activeRentals = 12;
    figures.bookings = 4;
    figures.openRepairs = 5;
    figures.lowStock = 2;
    figures.serverAddress = "https://api.example.test";
    figures.deviceId = "windows-desk-9";
    const OverviewStatus status{ControlCentreServerState::online, "Сервер отвечает", false, 3, 2, 1, 0};
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        for (const auto& [width, name] :
             std::vector<std::pair<int, QString>>{{1240, QStringLiteral("control_centre_overview_wide")},
                                                  {640, QStringLiteral("control_centre_overview_narrow")}}) {
            ControlCentreOverviewPage page(figures, status, {});
            applyActiveTheme(&page);
            page.resize(width, width > 1000 ? 820 : 1500);
            page.show();
            spinPending();
            const QRect api =
                page.findChild<QWidget*>(QStringLiteral("windows_internal_block_superadmin_overview_api_status"))
                    ->geometry();
            const QRect problems =
                page.findChild<QWidget*>(QStringLiteral("windows_internal_block_superadmin_overview_problems_status"))
                    ->geometry();
            if (width > 1180) {
                EXPECT_EQ(api.top(), problems.top()) << "four tiles share one row";
            } else {
                EXPECT_LT(api.bottom(), problems.top()) << "each tile takes a full row";
            }
            shoot(page, name, dark);
        }
        ActivityJournalPanel panel(journalInputs());
        applyActiveTheme(&panel);
        panel.resize(1240, 640);
        panel.show();
        spinPending();
        shoot(panel, QStringLiteral("activity_journal"), dark);
    }
}

}  // namespace
}  // namespace nurv::testing
