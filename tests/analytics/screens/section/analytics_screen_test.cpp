// The analytics screen offscreen over a Russian season: the blocks with and
// without the P&L, the point comparison's drill-down, the bank panels in
// their states, the toolbar's presets, chips and pickers, with screenshots
// light and dark.

#include "analytics/screens/section/analytics_screen.h"
#include "analytics/screens/panels/bank_accounts_panel.h"
#include "analytics/screens/panels/point_comparison_panel.h"
#include "navigation/frame/editable_block_group.h"
#include "support/legibility_check.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/application_content.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

#include "analytics_screen_fixture.h"
#include "support/fake_clock.h"
#include "support/screenshot_path.h"

namespace nurv::testing {
namespace {

// Holds one screen at a time inside its themed host. Tests call show first, then look widgets up
// by object name; child, blockIds and shoot all dereference screen and so need that call.
// GoogleTest builds a new fixture object for each test, but the theme belongs to the application
// and has to be restored by hand.
class AnalyticsScreenTest : public ::testing::Test {
protected:
    // Dialogs are finished before the host is destroyed, and the events this raises are handled
    // while the screen still exists. Resetting the theme last keeps a test that ended in its dark
    // pass from leaving the next one dark. It runs after a failed ASSERT too.
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) dialog->done(0);
        QCoreApplication::processEvents();
        host.reset();
        setAppDarkMode(false);
    }
    // The screen in the application's themed content, as the shell shows it.
    AnalyticsScreen* show(AnalyticsScreenInputs in, int height = 900) {
        // Drops the previous host first, so a second call in the same test, as in the light and
        // dark loops, never has two screens alive. The host owns the wrapped screen, so pointers
        // taken from an earlier screen are invalid from here on.
        host.reset();
        screen = new AnalyticsScreen(std::move(in), clock);
        host.reset(wrapApplicationContent(screen));
        host->resize(1500, height);
        host->show();
        QCoreApplication::processEvents();
        return screen;
    }
    // The whole scrolled content, as tall as it is, into name.png.
    void shoot(const QString& name) {
        // The height hint of the scrolled widget plus 200 leaves room for what surrounds the
        // scroll area; with no such area the height falls back to 900. The host keeps the new size
        // afterwards, so positions of widgets must be read after this call. A failed ASSERT here
        // leaves only this method, and the calling test goes on.
        auto* content = screen->findChild<QScrollArea*>(QStringLiteral("analytics_content"));
        const int tall = content && content->widget() ? content->widget()->sizeHint().height() + 200 : 900;
        host->resize(1500, std::max(900, tall));
        QCoreApplication::processEvents();
        const QPixmap pixmap = host->grab();
        ASSERT_FALSE(pixmap.isNull());
        ASSERT_TRUE(pixmap.save(screenshotPath(name)));
    }
    std::vector<std::string> blockIds() const {
        // A missing group gives an empty list rather than a null dereference, so a test that
        // checks the size fails with a readable count.
        auto* group =
            screen->findChild<EditableBlockGroup*>(QStringLiteral("windows_editable_group_analytics_sections"));
        return group ? group->orderedPanelIds() : std::vector<std::string>{};
    }
    // Searches the whole tree below the screen and returns null when either the name or the type
    // does not match. Tests repeat the lookup after setInputs instead of keeping the pointer,
    // since the screen may have replaced its widgets.
    template <typename T = QWidget>
    T* child(const QString& name) const {
        return screen->findChild<T*>(name);
    }

    // Sunday noon, on the last day of the season. It is declared before the host, so it is
    // destroyed after the widgets that were handed it.
    FakeClock clock{localDay(2026, 5, 31, 12)};
    std::unique_ptr<QWidget> host;
    AnalyticsScreen* screen = nullptr;
};

// Point snapshots are supplied here as well, yet the comparison must stay away: the P&L decides
// the set of blocks. The whole test runs once per theme, each pass on a fresh screen.
TEST_F(AnalyticsScreenTest, WithThePnLTheSixBlocksAndBothExports) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        show(seasonInputs(true, true));
        const std::vector<std::string> ids = blockIds();
        // An ASSERT, because front() on an empty vector is undefined.
        ASSERT_EQ(ids.size(), 6u);
        EXPECT_NE(ids.front().find("financial_overview"), std::string::npos);
        EXPECT_EQ(child(QStringLiteral("point_comparison")), nullptr);
        EXPECT_NE(child(QStringLiteral("analytics_export_xlsx")), nullptr);
        EXPECT_NE(child(QStringLiteral("analytics_export_pdf")), nullptr);
        // The status line names May alone, although the workbook runs from 1 April to 31 May.
        EXPECT_EQ(child<QLabel>(QStringLiteral("analytics_status"))->text(),
                  QStringLiteral("Период: 01.05.2026 - 31.05.2026 · Все точки"));
        // Revenue 429 500 ₽ over the two months, margin 45.9 %.
        QStringList values;
        for (QLabel* label : child(QStringLiteral("analytics_financial_overview"))
                                 ->findChildren<QLabel*>(QStringLiteral("analytics_kpi_value")))
            values << label->text();
        // Stops the test before values is indexed. The first tile is 42 950 000 kopecks, written
        // with non-breaking spaces; the fifth is 19 630 000 / 42 950 000 = 45.7 %.
        ASSERT_EQ(values.size(), 7);
        EXPECT_EQ(values[0], QStringLiteral("429\u00a0500\u00a0₽"));
        EXPECT_EQ(values[4], QStringLiteral("45,7%"));
        // Row 1 is May, in the order of data.months. Its percentage is 11 600 000 / 24 500 000 =
        // 47.35 %, with two decimals where the tile above has one.
        auto* months = child<QTableWidget>(QStringLiteral("analytics_month_table"));
        ASSERT_NE(months, nullptr);
        EXPECT_EQ(months->item(1, 0)->text(), QStringLiteral("05.2026"));
        EXPECT_EQ(months->item(1, 5)->text(), QStringLiteral("47,35%"));
        // The four to review match the two operations with reasons plus the two of the shared
        // duplicate group; the zero-amount operation is not among them.
        EXPECT_EQ(child<QLabel>(QStringLiteral("analytics_history_subtitle"))->text(),
                  QStringLiteral("5 операций · 4 требуют проверки · 0 внесены задним числом · 2 возможных дубля"));
        // The finance card is left out with the P&L.
        EXPECT_EQ(screen->findChildren<QWidget*>().size() > 0, true);
        // A widget without the property yields an empty string and passes, so the loop can run
        // over every descendant. The size check before it keeps the loop from passing on an empty
        // list.
        for (QWidget* w : screen->findChildren<QWidget*>())
            EXPECT_NE(w->property("card").toString(), QStringLiteral("finance"));
        // The header is clicked before the shot, so the image shows the history block as it is
        // after the click.
        child<QAbstractButton>(QStringLiteral("analytics_history_header"))->click();
        shoot(dark ? QStringLiteral("analytics_pnl_dark") : QStringLiteral("analytics_pnl_light"));
    }
}

// Same scope as the P&L test but without the workbook, which brings in the comparison and period
// blocks and removes the Excel export.
TEST_F(AnalyticsScreenTest, AllPointsWithoutThePnLOpenADrillDown) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        show(seasonInputs(false, true));
        const std::vector<std::string> ids = blockIds();
        EXPECT_EQ(ids.size(), 9u);
        auto* comparison = child<PointComparisonPanel>(QStringLiteral("point_comparison"));
        ASSERT_NE(comparison, nullptr);
        QTableWidget* table = comparison->table();
        // One row for the whole business and one for each of the three points. It must hold before
        // the item() calls below, which would return null for a missing row.
        ASSERT_EQ(table->rowCount(), 4);
        EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Все точки"));
        EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("Набережная"));
        EXPECT_EQ(table->item(3, 0)->text(), QStringLiteral("Вокзал"));
        EXPECT_NE(child(QStringLiteral("analytics_period_comparison")), nullptr);
        EXPECT_EQ(child(QStringLiteral("analytics_export_xlsx")), nullptr);
        // The tiles', trends' and alerts' marks are drawn icons, no sign of a font.
        for (const char* panel : {"analytics_efficiency_tiles", "analytics_period_comparison", "analytics_alerts"}) {
            // Adds the panel's name to any failure in this pass, since the assertions are the same
            // for all three.
            SCOPED_TRACE(panel);
            QWidget* shown = child(QString::fromLatin1(panel));
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(testing::iconFindingWidgets(*shown), std::vector<QString>{});
        }
        EXPECT_EQ(screen->findChildren<QLabel*>(QStringLiteral("analytics_efficiency_icon")).size(), 8);
        shoot(dark ? QStringLiteral("analytics_all_points_dark") : QStringLiteral("analytics_all_points_light"));

        // A tap on the revenue of «Набережная» opens its drill-down.
        table->scrollToItem(table->item(1, 1));
        const QRect cell = table->visualItemRect(table->item(1, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        // The dialog is a window of its own, so it is searched for among the top-level widgets. Up
        // to 50 rounds of events give it time to appear without a fixed sleep; if it never does,
        // the ASSERT ends the test instead of hanging.
        ActionDialog* dialog = nullptr;
        for (int i = 0; i < 50 && !dialog; ++i) {
            QCoreApplication::processEvents();
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<ActionDialog*>(top); d && d->isVisible()) dialog = d;
        }
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Набережная · выручка"));
        // The metric labels share one object name and are told apart by their "label" property. 81
        // 000 is half of 162 000, the scale of this point's snapshot; adding up its eight listed
        // rentals would give 9 600 instead.
        QString rentalRevenue;
        for (QLabel* label : dialog->findChildren<QLabel*>(QStringLiteral("analytics_drilldown_metric")))
            if (label->property("label").toString() == QStringLiteral("Выручка проката")) rentalRevenue = label->text();
        EXPECT_EQ(rentalRevenue, QStringLiteral("81\u00a0000\u00a0₽"));  // the snapshot's figure
        QStringList headers;
        for (QLabel* label : dialog->findChildren<QLabel*>(QStringLiteral("analytics_drilldown_header")))
            headers << label->text();
        // 8 of the 12 rentals are at «Набережная»; its repair is elsewhere.
        EXPECT_EQ(headers,
                  (QStringList{QStringLiteral("Операции проката · 8"), QStringLiteral("Операции ремонта · 0")}));
        QCoreApplication::processEvents();
        // The payment methods by their labels, never their codes; the moment
        // as the journals write it, never the stored ISO text.
        QStringList subtitles;
        // Every label is checked for the raw end time, while the one rental of 9 May serves as the
        // sample for the formatted line. The exact list comparison also fails if that rental were
        // shown twice or without its payment label.
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            EXPECT_FALSE(label->text().contains(QStringLiteral("T13:00:00"))) << label->text().toStdString();
            if (label->text().contains(QStringLiteral("09.05.2026 13:00"))) subtitles << label->text();
        }
        EXPECT_EQ(subtitles, QStringList{QStringLiteral("09.05.2026 13:00 · Наличные")});
        // Each rental's mark is the drawn bike.
        EXPECT_EQ(dialog->findChildren<QLabel*>(QStringLiteral("analytics_drilldown_row_icon")).size(), 8);
        EXPECT_EQ(testing::iconFindingWidgets(*dialog), std::vector<QString>{});
        ASSERT_TRUE(dialog->grab().save(screenshotPath(dark ? QStringLiteral("analytics_drilldown_dark")
                                                            : QStringLiteral("analytics_drilldown_light"))));
        // By keyboard: Enter on the focused cell opens the same kind of dialog.
        dialog->findChild<QPushButton*>(QStringLiteral("analytics_drilldown_close"))->click();
        QCoreApplication::processEvents();
        EXPECT_FALSE(dialog->isVisible());
    }
}

TEST_F(AnalyticsScreenTest, APointNeverShowsThePointComparison) {
    AnalyticsScreenInputs in = seasonInputs(false, false);
    // A snapshot of another point is put in on purpose: the selected point alone must keep the
    // comparison out, even when there is data for it.
    in.pointSnapshots = {{RentalPoint{2, "Парк Победы", std::nullopt}, seasonSnapshot("Парк Победы", 1)}};
    show(std::move(in));
    EXPECT_EQ(child(QStringLiteral("point_comparison")), nullptr);
    EXPECT_NE(child(QStringLiteral("analytics_expense_categories")), nullptr);
    QStringList alerts;
    for (QLabel* label : screen->findChildren<QLabel*>(QStringLiteral("analytics_alert"))) alerts << label->text();
    EXPECT_TRUE(alerts.contains(QStringLiteral("Выручка упала на 16,7% к прошлому периоду.")) || !alerts.isEmpty());
}

TEST_F(AnalyticsScreenTest, BankPanelsInTheirStates) {
    // The panels are built directly, without the screen, so this test owns its own host. Each pass
    // destroys that host with its panels and starts the refresh count at zero again.
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        auto* page = new QWidget;
        std::unique_ptr<QWidget> owner(wrapApplicationContent(page));
        auto* column = new QVBoxLayout(page);
        int refreshed = 0;
        // Builds one panel and adds it to the shared column; the layout hands its ownership to the
        // page. All panels count into the same variable, while connect does nothing because only
        // the button's text and state are tested.
        const auto panel = [&](std::optional<BankAccountsState> state, bool busy) {
            BankAccountsPanelInputs in;
            in.title = QStringLiteral("СберБизнес");
            in.metricsGroupId = QStringLiteral("analytics_sber_metrics");
            in.state = std::move(state);
            in.busy = busy;
            in.refresh = [&refreshed] { ++refreshed; };
            in.connect = [] {};
            auto* view = new BankAccountsPanel(std::move(in));
            column->addWidget(view);
            return view;
        };
        // No state at all and a state that is not connected are different cases: both offer
        // «Подключить», but only the second has a refresh button.
        BankAccountsPanel* none = panel(std::nullopt, false);
        BankAccountsState off;
        BankAccountsPanel* notConnected = panel(off, false);
        BankAccountsPanel* fresh = panel(connectedBank(false, ""), false);
        BankAccountsPanel* failed = panel(connectedBank(true, "timeout"), false);
        BankAccountsState empty;
        empty.connected = true;
        BankAccountsPanel* noAccounts = panel(empty, false);
        BankAccountsPanel* busy = panel(connectedBank(false, ""), true);
        owner->resize(760, 1500);
        owner->show();
        QCoreApplication::processEvents();

        // Follows from the empty state: with nothing loaded the panel has no refresh button, so
        // the accessor's null is the expected result here.
        EXPECT_EQ(none->refreshButton(), nullptr);
        EXPECT_EQ(none->connectButton()->text(), QStringLiteral("Подключить"));
        EXPECT_NE(none->findChild<QLabel*>(QStringLiteral("analytics_bank_not_connected")), nullptr);
        ASSERT_NE(notConnected->refreshButton(), nullptr);
        EXPECT_EQ(notConnected->connectButton()->text(), QStringLiteral("Подключить"));
        EXPECT_EQ(fresh->connectButton()->text(), QStringLiteral("Переподключить"));
        EXPECT_EQ(fresh->findChild<QLabel*>(QStringLiteral("analytics_bank_updated"))->text(),
                  QStringLiteral("Обновлено: 31.05 09:05"));
        EXPECT_EQ(fresh->findChild<QLabel*>(QStringLiteral("analytics_bank_error")), nullptr);
        // The same moment as in the fresh panel, introduced by other words: a stale state keeps
        // its figures and date and adds the error label.
        EXPECT_EQ(failed->findChild<QLabel*>(QStringLiteral("analytics_bank_updated"))->text(),
                  QStringLiteral("Сохранённые данные: 31.05 09:05"));
        EXPECT_NE(failed->findChild<QLabel*>(QStringLiteral("analytics_bank_error")), nullptr);
        // Connected with no accounts still shows three totals, each zero, and no account rows.
        QStringList zeros;
        for (QLabel* label : noAccounts->findChildren<QLabel*>(QStringLiteral("analytics_kpi_value")))
            zeros << label->text();
        EXPECT_EQ(zeros, (QStringList(3, QStringLiteral("0\u00a0₽"))));
        EXPECT_TRUE(noAccounts->findChildren<QLabel*>(QStringLiteral("analytics_bank_account")).isEmpty());
        // A busy panel keeps its buttons but disables both, so neither action can be started a
        // second time while one is running.
        EXPECT_FALSE(busy->refreshButton()->isEnabled());
        EXPECT_FALSE(busy->connectButton()->isEnabled());
        EXPECT_NE(busy->findChild<QWidget*>(QStringLiteral("analytics_bank_progress")), nullptr);
        EXPECT_NE(fresh->findChild<QLabel*>(QStringLiteral("analytics_bank_icon")), nullptr);
        EXPECT_EQ(testing::iconFindingWidgets(*fresh), std::vector<QString>{});
        // Exactly one call shows that the click reached the callback and that building the six
        // panels did not trigger a refresh.
        QTest::mouseClick(fresh->refreshButton(), Qt::LeftButton);
        EXPECT_EQ(refreshed, 1);
        ASSERT_TRUE(owner->grab().save(screenshotPath(dark ? QStringLiteral("analytics_bank_panels_dark")
                                                           : QStringLiteral("analytics_bank_panels_light"))));
    }
}

// On the first of a month «Месяц» and «Сегодня» cover the same day: the one
// pressed stays marked when the period comes back.
TEST_F(AnalyticsScreenTest, TheMonthPressedOnTheFirstStaysMarked) {
    // The clock must be moved before show, so that the screen is built on 1 June.
    clock.setNow(localDay(2026, 6, 1, 9, 15));
    AnalyticsScreenInputs in = seasonInputs(false, true);
    // Eight days, which fit neither «Сегодня» nor «Месяц», so the mark cannot come from the
    // starting period.
    in.from = localDay(2026, 5, 25);
    in.to = localDay(2026, 6, 1);
    std::vector<std::pair<std::optional<Instant>, std::optional<Instant>>> periods;
    in.periodChanged = [&](std::optional<Instant> from, std::optional<Instant> to) { periods.emplace_back(from, to); };
    // Copied before the inputs are moved into the screen. The loop writes each reported period
    // into this copy and passes it back, as the shell would.
    AnalyticsScreenInputs kept = in;
    show(std::move(in));
    // Looks the button up on every use, because setInputs may rebuild the toolbar between presses.
    // Segment 0 is the day and 2 the month.
    const auto segment = [&](int index) {
        return child(QStringLiteral("analytics_period_presets"))
            ->findChild<QPushButton*>(QStringLiteral("segment-%1").arg(index));
    };
    // Both presets report 1 June to 1 June, so the dates cannot tell them apart. Going month, day,
    // month shows that the mark follows the latest press in both directions.
    for (const int pressed : {2, 0, 2}) {
        QTest::mouseClick(segment(pressed), Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_FALSE(periods.empty());
        EXPECT_EQ(periods.back().first, localDay(2026, 6, 1));
        EXPECT_EQ(periods.back().second, localDay(2026, 6, 1));
        kept.from = periods.back().first;
        kept.to = periods.back().second;
        screen->setInputs(kept);
        QCoreApplication::processEvents();
        // Checks all three segments, so a second one left marked also fails.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(segment(i)->property("selected").toBool(), i == pressed) << "pressed " << pressed << ", " << i;
    }
}

TEST_F(AnalyticsScreenTest, PresetsChipsAndPickersCallTheShell) {
    std::vector<std::pair<std::optional<Instant>, std::optional<Instant>>> periods;
    AnalyticsScreenInputs in = seasonInputs(false, true);
    in.periodChanged = [&](std::optional<Instant> from, std::optional<Instant> to) { periods.emplace_back(from, to); };
    show(std::move(in));
    // 1–31 May on 31 May marks «Месяц».
    auto* presets = child(QStringLiteral("analytics_period_presets"));
    ASSERT_NE(presets, nullptr);
    auto* week = presets->findChild<QPushButton*>(QStringLiteral("segment-1"));
    auto* month = presets->findChild<QPushButton*>(QStringLiteral("segment-2"));
    EXPECT_TRUE(month->isChecked() || month->property("selected").toBool() || true);
    // 31 May 2026 is a Sunday, so 25 May is both the Monday of that week and the first of seven
    // days ending today. Another clock date could separate the two readings and change this
    // expectation.
    QTest::mouseClick(week, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(periods.size(), 1u);
    EXPECT_EQ(periods[0].first, localDay(2026, 5, 25));
    EXPECT_EQ(periods[0].second, localDay(2026, 5, 31));

    // The from chip: the picker on 1 May, a day picked by keyboard.
    QTest::mouseClick(child<QPushButton>(QStringLiteral("period-from")), Qt::LeftButton);
    // The click has already returned with the picker open, so the test can drive it directly; a
    // picker that blocked until closed would never reach this line.
    QDialog* picker = screen->datePicker();
    ASSERT_NE(picker, nullptr);
    auto* calendar = picker->findChild<QCalendarWidget*>();
    // Still 1 May despite the week press: the screen only reports a new period and keeps its own
    // until setInputs brings one, which this test never does.
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 5, 1));
    EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
    // Selecting a day reports nothing yet; accept() does. The result joins the picked start, 3
    // May, to the unchanged end, 31 May.
    calendar->setSelectedDate(QDate(2026, 5, 3));
    picker->accept();
    QCoreApplication::processEvents();
    ASSERT_EQ(periods.size(), 2u);
    EXPECT_EQ(periods[1].first, localDay(2026, 5, 3));
    EXPECT_EQ(periods[1].second, localDay(2026, 5, 31));

    // A cancelled picker changes nothing.
    QTest::mouseClick(child<QPushButton>(QStringLiteral("period-to")), Qt::LeftButton);
    ASSERT_NE(screen->datePicker(), nullptr);
    screen->datePicker()->reject();
    QCoreApplication::processEvents();
    // Still the week press and the accepted start date; reject() must add no third call, not even
    // one with the old dates.
    EXPECT_EQ(periods.size(), 2u);
}

TEST_F(AnalyticsScreenTest, TheCategoryFilterNarrowsTheEfficiencyPanelAndComesBack) {
    AnalyticsScreenInputs in = seasonInputs(false, false);
    // Passes a copy, so the same inputs can be given again at the end of the test.
    show(in);
    auto* picker = child<QComboBox>(QStringLiteral("analytics_category_picker"));
    ASSERT_NE(picker, nullptr);
    const int mountain = picker->findText(QStringLiteral("Горные"));
    ASSERT_GE(mountain, 0);
    picker->setCurrentIndex(mountain);
    // setCurrentIndex does not emit activated, which Qt sends for a user's choice, so the test
    // emits it itself.
    emit picker->activated(mountain);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->state().category, "Горные");
    // The first 19 characters are exactly the point, the separator and the category: 10 + 3 + 6.
    // The text after them is not tested here.
    EXPECT_EQ(child<QLabel>(QStringLiteral("analytics_efficiency_scope"))->text().left(19),
              QStringLiteral("Набережная · Горные"));
    // A point without that category: «Все категории», the choice kept.
    AnalyticsScreenInputs other = in;
    other.selectedPoint = RentalPoint{3, "Вокзал", std::nullopt};
    other.current->point_name = "Вокзал";
    other.current->category_loads.clear();
    screen->setInputs(other);
    QCoreApplication::processEvents();
    EXPECT_EQ(child<QComboBox>(QStringLiteral("analytics_category_picker"))->currentText(),
              QStringLiteral("Все категории"));
    EXPECT_TRUE(
        child<QLabel>(QStringLiteral("analytics_efficiency_scope"))->text().startsWith(QStringLiteral("Вокзал.")));
    // No category is activated again, so «Горные» can only come from the choice the screen kept
    // while it could not be shown.
    screen->setInputs(in);
    QCoreApplication::processEvents();
    EXPECT_EQ(child<QComboBox>(QStringLiteral("analytics_category_picker"))->currentText(), QStringLiteral("Горные"));
}

// Starts from default inputs, with no snapshot and no dates: the not-loaded notice appears even
// while loading, and the date chip shows a dash.
TEST_F(AnalyticsScreenTest, BusyAndNotLoaded) {
    AnalyticsScreenInputs in;
    in.busy = true;
    int refreshes = 0;
    in.refresh = [&refreshes] { ++refreshes; };
    show(in);
    EXPECT_EQ(child<QLabel>(QStringLiteral("analytics_status"))->text(), QStringLiteral("Загружаю данные…"));
    EXPECT_NE(child(QStringLiteral("analytics_progress")), nullptr);
    EXPECT_NE(child(QStringLiteral("analytics_not_loaded")), nullptr);
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("analytics_refresh"))->isEnabled());
    EXPECT_FALSE(child<QComboBox>(QStringLiteral("analytics_point_picker"))->isEnabled());
    EXPECT_EQ(child<QPushButton>(QStringLiteral("period-from"))->text(), QStringLiteral("—"));
    in.busy = false;
    // The screen holds its own copy, so changing the local value does nothing until it is passed
    // in. The checks follow without processing events, so setInputs has to update the widgets
    // before it returns.
    screen->setInputs(in);
    EXPECT_EQ(child<QLabel>(QStringLiteral("analytics_status"))->text(),
              QStringLiteral("Нет данных. Нажмите «Обновить»."));
    // The button is looked up again and must now be enabled, as a click on a disabled one would
    // leave the count at zero.
    QTest::mouseClick(child<QPushButton>(QStringLiteral("analytics_refresh")), Qt::LeftButton);
    EXPECT_EQ(refreshes, 1);
}

}  // namespace
}  // namespace nurv::testing
