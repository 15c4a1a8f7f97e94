// The payroll screen over scripted inputs: the pending view until the
// month's snapshot is shown, the stale banner, the busy toolbar, the narrow
// window's card dialog, the month view's lines, and the screenshots of the
// screen, its pending view and its dialogs.

#include "staff/screens/payroll/payroll_screen.h"

#include "core/base/text.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "staff/screens/payroll/payroll_month_view.h"
#include "staff/screens/payroll/payroll_penalty_dialogs.h"
#include "staff/screens/payroll/payroll_row_list.h"
#include "ui/kit/metric_tile_group.h"
#include "ui/status/floating_snack_bar.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/ui_screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "dialog_screenshots.h"
#include "payroll/payroll_fixtures.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/legibility_check.h"

namespace nurv {
namespace {

// Each id serves as an employee's local_ref, as an item of the scripted snapshot and as an id
// known to the device. The three must agree for the snapshot's figures to land on the right row.
constexpr const char* kIvan = "0b8a3c1e-0000-4b7a-9c3e-000000000007";
constexpr const char* kOlga = "0b8a3c1e-0000-4b7a-9c3e-000000000008";

// The phone ends in the id, so id 7 gives "+7 916 000-00-07", which the test of the row colours
// expects letter for letter. Ids of one digit keep the number's shape.
EmployeeRecord staffMember(std::int64_t id, std::string name, std::string ref) {
    EmployeeRecord e;
    e.id = id;
    e.name = std::move(name);
    e.local_ref = std::move(ref);
    e.phone = "+7 916 000-00-0" + std::to_string(id);
    e.point_name = "Центр";
    // 1500 roubles a shift; the tests without a server count on this rate.
    e.salary_per_shift = Money::fromKopecks(150000);
    return e;
}

// Held by a shared pointer in both the fixture and the loader, so a test can change the answer
// while a view is open and the next request follows it.
struct SnapshotScript {
    bool answer = true;
    bool fromCache = false;
    // The months in the order they were requested, refused requests included.
    std::vector<std::string> asked;
    double paidOut = 0;  // the server's payouts of the month, for each employee
};

// Plays the server for one month. The last argument is ignored; whether the snapshot counts as
// stored is decided by the script alone.
QCoro::Task<PayrollCalculationsSnapshot> scriptedSnapshot(std::shared_ptr<SnapshotScript> script, std::string month,
                                                          bool) {
    script->asked.push_back(month);
    // Thrown inside a coroutine, so the error travels in the task and reaches the screen when it
    // awaits the answer, not when it calls the loader.
    if (!script->answer) throw StateError("Нет связи с сервером и нет проверенного снимка за этот месяц.");
    Json answer = testing::snapshotJson(month, {kIvan, kOlga});
    for (Json& item : answer["items"]) {
        item["payouts_amount"] = script->paidOut;
        // Keeps the two figures consistent: with 4000 remaining and 4000 paid out the item is left
        // with 0. The same payout is taken from each employee in whatever month is asked for.
        item["remaining_amount"] = item["remaining_amount"].get<double>() - script->paidOut;
    }
    PayrollCalculationsSnapshot snapshot = parsePayrollSnapshot(answer, Instant(), script->fromCache);
    co_return snapshot;
}

// The view calls inputs() through a lambda each time it needs its data, so a test steers the
// screen by changing the members below and having it rebuilt.
class PayrollScreenTest : public ::testing::Test {
protected:
    // Stands in October 2026, which makes 2026-10 the month a new screen opens on and 2026-09 the
    // earlier month of the debts.
    testing::FakeClock clock{*Instant::parseIso8601("2026-10-20T09:00:00Z")};
    std::shared_ptr<SnapshotScript> script = std::make_shared<SnapshotScript>();
    // Read at each call of inputs(); a view already open notices the change only after
    // rebuildNow().
    bool busy = false;
    std::vector<std::string> calls;
    std::vector<std::string> logged;
    // The penalty's refusal; none: the screen's own inputs leave the penalty out.
    std::optional<std::string> penaltyRefusal;

    // Builds everything afresh, the employee list included, so two calls never return the same
    // list object. The test of shared rows depends on list identity and therefore keeps one list
    // of its own.
    PayrollScreen inputs() {
        PayrollScreen screen;
        screen.employees = std::make_shared<const std::vector<EmployeeRecord>>(
            std::vector<EmployeeRecord>{staffMember(7, "Иван Петров", kIvan), staffMember(8, "Ольга Смирнова", kOlga)});
        screen.busy = busy;
        screen.canManagePayroll = true;
        screen.lateRulesAllowed = true;
        screen.points = {RentalPoint{1, "Центр", std::string("p-1")}};
        // The loader captures the script's pointer rather than the fixture, so a task still under
        // way keeps the script alive.
        auto s = script;
        screen.loadServerSnapshot = [s](std::string month, bool fallback) {
            return scriptedSnapshot(s, std::move(month), fallback);
        };
        screen.deviceEmployeeServerIds = [] { return std::vector<std::string>{kIvan, kOlga}; };
        screen.selectEmployeeIntoForm = [this](EmployeeRecord e) { calls.push_back("select:" + e.name); };
        screen.log = [this](const std::string& line) { logged.push_back(line); };
        if (penaltyRefusal)
            screen.chargePenalty = [refusal = *penaltyRefusal](EmployeeRecord, Money, std::string,
                                                               Instant) -> QCoro::Task<void> {
                throw StateError(refusal);
                // Never reached, but it makes the lambda a coroutine. Without it the refusal would
                // be thrown straight from the call instead of through the task.
                co_return;
            };
        return screen;
    }
    // At the default width the employee's card sits beside the rows; 900 is narrow enough to turn
    // it into a dialog. The light palette is registered before the first show.
    std::unique_ptr<PayrollScreenView> make(int width = 1400) {
        auto view = std::make_unique<PayrollScreenView>([this] { return inputs(); }, clock);
        registerAppPalette(view.get(), false);
        view->resize(width, 760);
        view->show();
        // EXPECT, since ASSERT can only be used in a function that returns void.
        EXPECT_TRUE(nurv::testing::waitForWindowExposed(view.get()));
        return view;
    }
    // Searches the whole tree below `root` and gives null when no widget of that type has the
    // name, which several tests use to prove that a part is absent.
    template <typename T = QWidget>
    static T* child(QWidget* root, const char* name) {
        return root->findChild<T*>(QString::fromUtf8(name));
    }
    // The screen on the page background, as the workspace shows it, in the
    // current theme.
    void showOnThePage(QWidget& page, bool dark, QSize size) {
        registerAppPalette(&page, dark);
        page.setAutoFillBackground(true);
        // Taken after the registration, so the copy keeps the theme's other colours and only the
        // window role changes.
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, currentAppColors().pageBackground);
        page.setPalette(palette);
        auto* column = new QVBoxLayout(&page);
        // Without margins the screen covers the whole page.
        column->setContentsMargins(0, 0, 0, 0);
        // The layout makes the page the parent of the view, which is then deleted together with
        // the page.
        column->addWidget(new PayrollScreenView([this] { return inputs(); }, clock));
        page.resize(size);
        page.show();
        // A failed ASSERT leaves only this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&page));
        settle();
    }
    // The text of a cell of a row, empty without the row or the cell.
    static QString rowText(QWidget* root, const char* row, const char* key) {
        const auto* line = child<PayrollRowLine>(root, row);
        const PayrollRowCell* cell = line != nullptr ? line->cell(QString::fromLatin1(key)) : nullptr;
        return cell != nullptr ? cell->text : QString();
    }
    // Several rounds, because work finished in one may start more for the next: after October's
    // snapshot the screen goes on to ask for September's.
    static void settle() {
        for (int i = 0; i < 4; ++i) testing::spinPending();
    }
    // The card's "penalty" pressed: the penalty dialog once it shows, else none.
    static QDialog* openPenaltyDialog(PayrollScreenView& view) {
        QTest::mouseClick(child(&view, "payroll-card-penalty"), Qt::LeftButton);
        QDialog* dialog = nullptr;
        // The outcome of the wait is dropped on purpose: a dialog that never appeared shows as the
        // null result, which the callers check. The dialog is a window of its own, so it is looked
        // for among the top-level widgets.
        static_cast<void>(testing::spinUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == QStringLiteral("penalty-dialog") && top->isVisible())
                    dialog = qobject_cast<QDialog*>(top);
            return dialog != nullptr;
        }));
        return dialog;
    }
};

// Whether a pixel of `area` is `colour` within a little anti-aliasing.
bool paintsColour(const QImage& image, QRect area, const QColor& colour) {
    // Keeps the loops inside the image. An area wholly outside it becomes empty and gives false.
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor seen = image.pixelColor(x, y);
            // The three channel differences are added up: 8 off in each gives 24 and still
            // matches, 9 off in each gives 27 and does not.
            if (std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green()) +
                    std::abs(seen.blue() - colour.blue()) <=
                24)
                return true;
        }
    return false;
}

// The rows in either theme: the selected one tinted, each figure in its
// colour (fines red, debts in the warning colour, the phone and the empty
// debt quiet), every text whole in its column and readable on the page.
TEST_F(PayrollScreenTest, RowsPaintTheirFiguresInTheirColoursInBothThemes) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The theme is global, so it must be set before the page is built and before the colours
        // are read, and it goes back to light after the loop for the tests that follow.
        setAppDarkMode(dark);
        QWidget page;
        ASSERT_NO_FATAL_FAILURE(showOnThePage(page, dark, QSize(1400, 760)));
        const AppColors& colors = currentAppColors();
        auto* ivan = child<PayrollRowLine>(&page, "payroll-row-7");
        auto* olga = child<PayrollRowLine>(&page, "payroll-row-8");
        ASSERT_NE(ivan, nullptr);
        ASSERT_NE(olga, nullptr);
        // One picture serves all the colour checks of this theme. Widget coordinates are used as
        // pixel positions below, which holds at a device pixel ratio of 1.
        const QImage shot = page.grab().toImage();
        // Turns an area of a row into the page's coordinates; the size stays the same because
        // nothing is scaled.
        const auto inPage = [&page](const QWidget* line, QRect area) {
            return QRect(line->mapTo(&page, area.topLeft()), area.size());
        };
        // The first row is the selected one, left of its texts.
        EXPECT_EQ(shot.pixelColor(inPage(ivan, QRect(4, ivan->height() / 2, 1, 1)).topLeft()), colors.primaryTint);
        // The same spot on the other row must differ, or a tint painted on every row would pass.
        EXPECT_NE(shot.pixelColor(inPage(olga, QRect(4, olga->height() / 2, 1, 1)).topLeft()), colors.primaryTint);
        // Ivan owes for September.
        const std::vector<std::tuple<PayrollRowLine*, const char*, PayrollTextKind, QColor>> looks{
            {ivan, "debts", PayrollTextKind::debt, colors.warning},
            {ivan, "to-pay", PayrollTextKind::total, colors.text},
            {olga, "to-pay", PayrollTextKind::total, colors.text}};
        // Checks the chain link by link: the cell has the right kind, the kind maps to the theme's
        // colour, and that colour is really painted within the cell.
        for (const auto& [line, key, kind, colour] : looks) {
            SCOPED_TRACE(key);
            ASSERT_NE(line->cell(QString::fromLatin1(key)), nullptr);
            EXPECT_EQ(line->cell(QString::fromLatin1(key))->kind, kind);
            EXPECT_EQ(payrollTextColor(kind), colour);
            EXPECT_TRUE(paintsColour(shot, inPage(line, line->cellRect(QString::fromLatin1(key))), colour));
        }
        EXPECT_EQ(payrollTextFont(PayrollTextKind::total, ivan->font()).weight(), QFont::Bold);
        EXPECT_EQ(payrollTextColor(PayrollTextKind::danger), colors.danger);
        EXPECT_EQ(payrollTextColor(PayrollTextKind::note), colors.textSecondary);
        // The fines' column is red, the phone a quiet note under the name.
        EXPECT_EQ(ivan->cells().at(7).kind, PayrollTextKind::danger);
        EXPECT_EQ(ivan->cells().at(0).note, QStringLiteral("+7 916 000-00-07"));
        auto* header = child<PayrollRowLine>(&page, "payroll-row-header");
        ASSERT_NE(header, nullptr);
        // The header is measured along with the rows, as its titles must fit the same columns.
        for (PayrollRowLine* line : {header, ivan, olga})
            for (int i = 0; i < static_cast<int>(line->cells().size()); ++i) {
                const PayrollRowCell& cell = line->cells().at(i);
                SCOPED_TRACE(cell.text.toStdString());
                const QRect room = line->cellRectAt(i);
                // Measured in the font of the cell's kind, since a bold total is wider than plain
                // text.
                const QFontMetrics metrics(payrollTextFont(cell.kind, line->font()));
                // A wrapping cell may be longer than its column, so only the single-line ones are
                // measured.
                if (!cell.wraps) {
                    EXPECT_LE(metrics.horizontalAdvance(cell.text), room.width());
                }
                // The dash of an empty cell is meant to be quiet and is left out of the contrast
                // check.
                if (cell.text.trimmed() != QStringLiteral("—")) {
                    EXPECT_GE(testing::legibility::percentileContrast(shot, inPage(line, room)), 4.5);
                }
            }
    }
    setAppDarkMode(false);
}

// The row list is see-through in both themes: below its rows the page
// shows, not the default palette's light grey (in the dark theme the
// rows' light texts were unreadable on it).
TEST_F(PayrollScreenTest, TheRowListShowsThePageBelowItsRowsInBothThemes) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        setAppDarkMode(dark);
        QWidget page;
        ASSERT_NO_FATAL_FAILURE(showOnThePage(page, dark, QSize(1400, 760)));
        QWidget* list = child(&page, "payroll-row-list");
        ASSERT_NE(list, nullptr);
        const QImage shot = page.grab().toImage();
        // The middle of the list, 4 pixels above its lower edge, where the two rows do not reach.
        const QPoint below = list->mapTo(&page, QPoint(list->width() / 2, list->height() - 4));
        // An exact match is possible here because the spot is flat background with no text edges.
        EXPECT_EQ(shot.pixelColor(below), currentAppColors().pageBackground);
    }
    setAppDarkMode(false);
}

TEST_F(PayrollScreenTest, PendingViewUntilTheMonthsSnapshotThenTheRows) {
    // Set before any view exists, so the first request is already refused.
    script->answer = false;
    {
        // Before the first frame: the progress card, no figures.
        PayrollScreenView unshown([this] { return inputs(); }, clock);
        // This view is never shown, yet the progress card is there: the constructor builds it. The
        // list of requests at the end also shows that no load starts before the view is shown.
        EXPECT_NE(child(&unshown, "payroll-server-snapshot-loading"), nullptr);
        EXPECT_NE(child(&unshown, "payroll-snapshot-progress"), nullptr);
        EXPECT_EQ(child(&unshown, "payroll-row-7"), nullptr);
    }
    auto view = make();
    settle();
    QWidget* error = child(view.get(), "payroll-server-snapshot-error");
    ASSERT_NE(error, nullptr);
    // The Russian text of the thrown error is shown word for word.
    EXPECT_EQ(child<QLabel>(error, "payroll-snapshot-headline")->text(),
              QStringLiteral("Нет связи с сервером и нет проверенного снимка за этот месяц."));
    // The loader shares the script, so the open view's next request gets the new answer.
    script->answer = true;
    QTest::mouseClick(child(view.get(), "payroll-snapshot-retry"), Qt::LeftButton);
    settle();
    ASSERT_NE(child(view.get(), "payroll-row-7"), nullptr);
    // 4000 of the month and 4000 still owed for September.
    EXPECT_EQ(rowText(view.get(), "payroll-row-7", "to-pay"), toQString(formatRublesExact(Money::fromKopecks(800000))));
    EXPECT_EQ(rowText(view.get(), "payroll-row-7", "debts"), toQString(formatRublesExact(Money::fromKopecks(400000))));
    EXPECT_EQ(child<QLabel>(view.get(), "payroll_subtitle")->text(), QStringLiteral("2 сотрудника"));
    // The tiles add up both employees: 4000 of September's debt each makes 8000, and 8000 to pay
    // each makes 16 000.
    const auto* tiles = child<MetricTileGroup>(view.get(), "payroll_metrics");
    EXPECT_EQ(tiles->valueText(8), toQString(formatRublesExact(Money::fromKopecks(800000))));  // «Долг прошлых месяцев»
    EXPECT_EQ(tiles->valueText(9), toQString(formatRublesExact(Money::fromKopecks(1600000))));  // «К выплате»
    // The refused request, the retry, then September for the debts. The refused one was not
    // followed by a request for September.
    EXPECT_EQ(script->asked, (std::vector<std::string>{"2026-10", "2026-10", "2026-09"}));

    // The next month shows the pending view until its snapshot is loaded.
    script->answer = false;
    QTest::mouseClick(child(view.get(), "payroll_next_month"), Qt::LeftButton);
    settle();
    // October's rows must not stand in for November when its snapshot is refused.
    EXPECT_NE(child(view.get(), "payroll-server-snapshot-error"), nullptr);
    EXPECT_EQ(view->state().monthText, "01.11.2026");
}

// A salary paid from the card: once the payout is done the card reads the
// server's month again, shows it paid and offers no second payout.
TEST_F(PayrollScreenTest, APaidSalaryShowsPaidOnTheCardAtOnce) {
    // Declared before the view, because the payout callback writes to it by reference.
    std::vector<std::string> paid;
    const auto payingInputs = [this, &paid] {
        PayrollScreen screen = inputs();
        auto s = script;
        screen.openSalaryPayout = [s, &paid](EmployeeRecord employee, Money amount, Instant) -> QCoro::Task<void> {
            paid.push_back(employee.name + " " + formatRublesExact(amount));
            // Set before the task ends, so the reading that follows the payout finds 4000 less in
            // each month: October and September both drop from 4000 to 0.
            s->paidOut = 4000;  // the server applied the payout of both months
            co_return;
        };
        return screen;
    };
    // Built here rather than with make(), which would always use the plain inputs without a
    // payout.
    auto view = std::make_unique<PayrollScreenView>(payingInputs, clock);
    registerAppPalette(view.get(), false);
    view->resize(1400, 760);
    view->show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(view.get()));
    settle();
    ASSERT_NE(child(view.get(), "payroll-card-pay"), nullptr);
    const QString before = child<QPushButton>(view.get(), "payroll-card-pay")->text();
    EXPECT_TRUE(before.startsWith(QStringLiteral("Выплатить зарплату"))) << before.toStdString();
    // Only growth is checked later, so the test does not depend on how many months the screen
    // reads again.
    const std::size_t asked = script->asked.size();
    QTest::mouseClick(child(view.get(), "payroll-card-pay"), Qt::LeftButton);
    settle();
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_GT(script->asked.size(), asked) << "the month is read again after the payout";
    // With nothing left to pay the button changes its text and no longer offers a sum.
    EXPECT_EQ(child<QPushButton>(view.get(), "payroll-card-pay")->text(), QStringLiteral("Проверить серверный расчёт"));
    EXPECT_EQ(paid.front(), "Иван Петров " + formatRublesExact(Money::fromKopecks(800000)))
        << "the month and September's debt";
    EXPECT_EQ(rowText(view.get(), "payroll-row-7", "to-pay"), toQString(formatRublesExact(Money::fromKopecks(0))));
}

TEST_F(PayrollScreenTest, StoredSnapshotShowsTheStaleBannerAndFilterLeavesOneRow) {
    // The script hands this flag to the parsed snapshot, and the banner follows from it; the
    // figures are the same as in a fresh answer.
    script->fromCache = true;
    auto view = make();
    settle();
    ASSERT_NE(child(view.get(), "payroll-server-snapshot-stale"), nullptr);
    // The filter takes the employee's id as text, here Ольга's. The state is changed directly and
    // not through a widget, so the view has to be rebuilt by hand.
    setPayrollEmployeeFilter(view->state(), "8");
    view->rebuildNow();
    EXPECT_EQ(child<QLabel>(view.get(), "payroll_subtitle")->text(), QStringLiteral("1 сотрудник"));
    EXPECT_EQ(child(view.get(), "payroll-row-7"), nullptr);
}

TEST_F(PayrollScreenTest, BusyDisablesTheToolbarButTheCardToggle) {
    auto view = make();
    settle();
    // Switched on only after the rows have loaded, so the disabled buttons come from the busy flag
    // and not from a pending month.
    busy = true;
    view->rebuildNow();
    for (const char* key : {"payroll_previous_month", "payroll_current_month", "payroll_next_month",
                            "payroll_reset_filters", "payroll_refresh", "payroll_late_rules"}) {
        SCOPED_TRACE(key);
        ASSERT_NE(child(view.get(), key), nullptr);
        EXPECT_FALSE(child(view.get(), key)->isEnabled());
    }
    // Showing or hiding the card changes no data, so it stays possible while the screen is busy.
    EXPECT_TRUE(child(view.get(), "payroll_card_toggle")->isEnabled());
    EXPECT_FALSE(child(view.get(), "payroll-card-pay")->isEnabled());
}

TEST_F(PayrollScreenTest, NarrowWindowOpensTheCardAsADialog) {
    auto view = make(900);
    settle();
    // At this width the card is not part of the view; it appears only once a row is pressed.
    EXPECT_EQ(child(view.get(), "payroll-card"), nullptr);
    QTest::mouseClick(child(view.get(), "payroll-row-8"), Qt::LeftButton);
    QDialog* dialog = nullptr;
    ASSERT_TRUE(testing::spinUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("payroll-card-dialog") && top->isVisible())
                dialog = qobject_cast<QDialog*>(top);
        return dialog != nullptr;
    }));
    EXPECT_EQ(dialog->width(), 360);
    // The press also selects the employee for the form, once and only for the pressed row.
    EXPECT_EQ(calls, (std::vector<std::string>{"select:Ольга Смирнова"}));
    EXPECT_EQ(child<QLabel>(dialog, "payroll-card-name")->text(), QStringLiteral("Ольга Смирнова"));
    // Closed before the test ends, and whatever the closing queues still runs while the view is
    // alive.
    dialog->reject();
    settle();
}

TEST_F(PayrollScreenTest, PenaltyWithoutReasonIsRefusedWithANotice) {
    auto view = make();
    settle();
    QDialog* dialog = openPenaltyDialog(*view);
    ASSERT_NE(dialog, nullptr);
    // The amount is valid, so the empty reason alone causes the refusal, although the notice names
    // both.
    QTest::keyClicks(child<QLineEdit>(dialog, "penalty-amount"), QStringLiteral("250,50"));
    QTest::mouseClick(child(dialog, "penalty-submit"), Qt::LeftButton);
    settle();
    EXPECT_EQ(view->snackBar()->text(), QStringLiteral("Укажите сумму и причину штрафа."));
}

TEST_F(PayrollScreenTest, AnEnglishRefusalOfThePenaltyIsToldInRussianAndItsTextGoesToTheLog) {
    // Set before the view is made, because inputs() copies the text into the callback.
    penaltyRefusal = "penalty ledger is closed";
    auto view = make();
    settle();
    QDialog* dialog = openPenaltyDialog(*view);
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(child<QLineEdit>(dialog, "penalty-amount"), QStringLiteral("250,50"));
    child<QPlainTextEdit>(dialog, "penalty-reason")->setPlainText(QStringLiteral("Опоздание"));
    QTest::mouseClick(child(dialog, "penalty-submit"), Qt::LeftButton);
    // Waits for the notice itself rather than for a fixed number of rounds, as the refusal passes
    // through the dialog and the task first.
    ASSERT_TRUE(testing::spinUntil([&] { return !view->snackBar()->text().isEmpty(); }));
    // The ending is built from a different Latin text, "x". The two can match only if the notice
    // does not repeat the words of the refusal, which belong to the log.
    EXPECT_EQ(view->snackBar()->text().toStdString(),
              "Не удалось начислить штраф: " + stateRefusalForPerson(StateError("x"), "x"));
    EXPECT_EQ(logged, std::vector<std::string>{"payroll dialog failed: penalty ledger is closed"});
}

TEST_F(PayrollScreenTest, LegacyScreenShowsLocalRowsAtOnceWithoutTheRuleAction) {
    const auto legacy = [this] {
        PayrollScreen screen = inputs();
        // Without a loader the screen computes its rows from the shifts on the device and has no
        // month to wait for.
        screen.loadServerSnapshot = nullptr;
        screen.lateRulesAllowed = false;
        EmployeeShiftRecord shift;
        shift.employee_id = 7;
        shift.date = "2026-10-05";
        shift.status = "planned";
        shift.schedule_source = "work_schedule";
        // The same shift stands in the list twice. The sum expected below is 1500 and not 3000, so
        // a day counts once.
        screen.shiftRows = std::make_shared<const std::vector<EmployeeShiftRecord>>(std::vector{shift, shift});
        return screen;
    };
    // Never shown: the local rows are ready when the constructor returns, unlike those that wait
    // for a snapshot.
    PayrollScreenView view(legacy, clock);
    EXPECT_EQ(child(&view, "payroll-server-snapshot-loading"), nullptr);
    EXPECT_EQ(child(&view, "payroll_late_rules"), nullptr);
    EXPECT_EQ(child(&view, "payroll-card-penalty"), nullptr);
    ASSERT_NE(child<PayrollRowLine>(&view, "payroll-row-7"), nullptr);
    // One schedule shift a day at the employee's rate, nothing from a server.
    EXPECT_EQ(rowText(&view, "payroll-row-7", "to-pay"), toQString(formatRublesExact(Money::fromKopecks(150000))));
    // No debt of earlier months: a quiet dash.
    EXPECT_EQ(rowText(&view, "payroll-row-7", "debts"), QStringLiteral("—"));
    // The dash must also carry the quiet kind, so that it is not painted in the warning colour of
    // a real debt.
    EXPECT_EQ(child<PayrollRowLine>(&view, "payroll-row-7")->cell(QStringLiteral("debts"))->kind,
              PayrollTextKind::quiet);
    EXPECT_TRUE(script->asked.empty());
}

// A screen opened again over the section's rows and the same lists shows
// the rows the last one computed; a changed list computes them again.
TEST_F(PayrollScreenTest, ScreensOverTheSectionsRowsShowThemAgainWhileTheListsStay) {
    // Lives outside the views, so the rows computed by one outlast it and can be found by the
    // next.
    auto shared = std::make_shared<PayrollComputationCache>();
    // One list for all the screens below; inputs() would give each a new one, and the rows would
    // count as changed.
    PayrollList<EmployeeRecord> staff = inputs().employees;
    EmployeeShiftRecord shift;
    shift.employee_id = 7;
    shift.date = "2026-10-05";
    shift.status = "planned";
    shift.schedule_source = "work_schedule";
    PayrollList<EmployeeShiftRecord> shifts =
        std::make_shared<const std::vector<EmployeeShiftRecord>>(std::vector{shift});
    // The lists are captured by reference, so replacing `shifts` later reaches the next screen
    // without a new lambda.
    const auto legacy = [this, shared, &staff, &shifts] {
        PayrollScreen screen = inputs();
        screen.loadServerSnapshot = nullptr;
        screen.employees = staff;
        screen.shiftRows = shifts;
        screen.rowCache = shared;
        return screen;
    };
    PayrollRows first;
    {
        PayrollScreenView view(legacy, clock);
        ASSERT_NE(child<PayrollRowLine>(&view, "payroll-row-7"), nullptr);
        // A copy that keeps the rows alive. Their address cannot be reused for newly computed
        // rows, which makes the pointer comparisons below sound.
        first = shared->memoRows;
    }
    ASSERT_TRUE(first);
    {
        PayrollScreenView again(legacy, clock);
        // The same object, not merely equal rows: the second screen computed nothing.
        EXPECT_EQ(shared->memoRows.get(), first.get());
        EXPECT_EQ(rowText(&again, "payroll-row-7", "to-pay"), toQString(formatRublesExact(Money::fromKopecks(150000))));
    }
    // A new, empty list. The recomputed row stays, since the employee is still there, but its sum
    // falls from 1500 to 0.
    shifts = std::make_shared<const std::vector<EmployeeShiftRecord>>();
    PayrollScreenView changed(legacy, clock);
    EXPECT_NE(shared->memoRows.get(), first.get());
    EXPECT_EQ(rowText(&changed, "payroll-row-7", "to-pay"), toQString(formatRublesExact(Money::fromKopecks(0))));
}

TEST(PayrollRuleDialogTest, ChoosingAnotherPointFillsItsRuleOverWhatWasTyped) {
    LateShiftRuleDialogState state;
    state.point = RentalPoint{1, "Центр", std::string("p-1")};
    const std::vector<RentalPoint> points = {state.point, RentalPoint{2, "Парк", std::string("p-2")}};
    // The only rule belongs to the second point and is matched by the "p-2" that is also that
    // point's reference; the first point has none.
    const std::vector<Json> rules = {Json{{"point_id", "p-2"},
                                          {"enabled", false},
                                          {"cutoff_time", "10:30"},
                                          {"grace_minutes", 5},
                                          {"amount", 300},
                                          {"reason", "Поздно"}}};
    // The dialog edits the state it returns in its parts, so the checks read parts.state and not
    // the local `state`.
    LateShiftRuleDialogParts parts = buildLateShiftRuleDialog(state, points, rules);
    auto* cutoff = parts.dialog->findChild<QLineEdit*>(QStringLiteral("late-rule-cutoff"));
    ASSERT_NE(cutoff, nullptr);
    // Typed text goes into the state at once, before anything is submitted. The choice of another
    // point then has something to overwrite.
    cutoff->setText(QStringLiteral("7:15"));
    EXPECT_EQ(parts.state->cutoff, "7:15");
    // This list has no empty first entry: index 1 is the second point.
    parts.dialog->findChild<QComboBox*>(QStringLiteral("late-rule-point"))->setCurrentIndex(1);
    EXPECT_EQ(cutoff->text(), QStringLiteral("10:30"));
    EXPECT_EQ(parts.state->point.id, 2);
    EXPECT_FALSE(parts.state->enabled);
    // The rule holds the number 5, the state its text, as it appears in a field.
    EXPECT_EQ(parts.state->grace, "5");
    EXPECT_EQ(parts.state->reason, "Поздно");
}

// The texts are worked out from the row alone, so no window or server script is needed.
TEST(PayrollMonthViewTest, CardLinesOfDebtsAndThePayButton) {
    PayrollEmployeeRow row;
    row.employee.id = 7;
    row.window = payrollMonthWindowOf(*Instant::parseIso8601("2026-11-01T00:00:00"));
    // With no earlier debts the button names just the month's remainder, 1200 roubles, and the
    // last card line is that same remainder.
    row.serverRemaining = Money::fromRoubles(1200);
    EXPECT_EQ(payrollPayButtonText(row), QStringLiteral("Выплатить зарплату (") +
                                             toQString(formatRublesExact(Money::fromKopecks(120000))) +
                                             QStringLiteral(")"));
    std::vector<PayrollCardLine> lines = payrollCardLines(row);
    EXPECT_EQ(lines.back().label, QStringLiteral("Осталось за ноябрь 2026"));
    EXPECT_TRUE(lines.back().emphasised);
    // The last field marks October's calculation as locked, which adds the words in brackets to
    // its line.
    row.earlierDebts = {{"2026-10", Money::fromRoubles(300), true}};
    lines = payrollCardLines(row);
    // Guards the size() - 2 below, which would wrap round on a shorter list.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].label, QStringLiteral("Долг за октябрь 2026 (расчёт заблокирован)"));
    EXPECT_TRUE(lines[lines.size() - 2].warning);
    EXPECT_EQ(lines.back().label, QStringLiteral("Итого к выплате"));
    // 1200 of November and 300 of October make 1500. With a debt present the total takes the last
    // place and the debt line stands just before it.
    EXPECT_EQ(lines.back().value, toQString(formatRublesExact(Money::fromKopecks(150000))));
    // Nothing remains and no debt is left, so the button asks for a check instead of naming a sum.
    row.serverRemaining = Money::fromRoubles(0);
    row.earlierDebts.clear();
    EXPECT_EQ(payrollPayButtonText(row), QStringLiteral("Проверить серверный расчёт"));
}

TEST_F(PayrollScreenTest, Screenshots) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        // Both states are pictured in each theme: the loaded rows, and the refused month in a
        // smaller window, as it holds only a message.
        for (const bool answered : {true, false}) {
            script->answer = answered;
            QWidget page;
            ASSERT_NO_FATAL_FAILURE(showOnThePage(page, dark, answered ? QSize(1400, 760) : QSize(1280, 560)));
            EXPECT_TRUE(testing::saveScreenshot(
                page, (answered ? QStringLiteral("payroll_screen") : QStringLiteral("payroll_pending")) + suffix));
        }
    }
    // Back to light before the dialogs are pictured, so the loop's last theme does not carry over.
    setAppDarkMode(false);
    testing::saveDialogScreenshots(
        [](QWidget* window) {
            // The dialog is moved out of the temporary parts, as the caller takes ownership of it.
            return std::move(buildPenaltyDialog(staffMember(7, "Иван Петров", kIvan), window).dialog);
        },
        QStringLiteral("penalty_dialog"));
    testing::saveDialogScreenshots(
        [](QWidget* window) {
            LateShiftRuleDialogState state;
            state.point = RentalPoint{1, "Центр", std::string("p-1")};
            // No rules are passed, so the picture shows the dialog with its starting values for
            // the first point.
            return std::move(buildLateShiftRuleDialog(state,
                                                      {RentalPoint{1, "Центр", std::string("p-1")},
                                                       RentalPoint{2, "Парк Горького", std::string("p-2")}},
                                                      {}, window)
                                 .dialog);
        },
        QStringLiteral("late_rule_dialog"));
    testing::saveDialogScreenshots(
        [](QWidget* window) {
            // The card is a plain widget, so a bare dialog of the card dialog's width, 360,
            // carries it for the picture.
            auto dialog = std::make_unique<QDialog>(window);
            dialog->setFixedSize(360, 600);
            auto* layout = new QVBoxLayout(dialog.get());
            PayrollEmployeeCardInputs inputs;
            PayrollEmployeeRow row;
            row.employee = staffMember(7, "Иван Петров", kIvan);
            row.pointsText = "Центр, Парк Горького";
            row.window = payrollMonthWindowOf(*Instant::parseIso8601("2026-10-01T00:00:00"));
            row.shiftsAmount = Money::fromRoubles(18000);
            row.repairBonus = Money::fromRoubles(4250);
            row.partsBonus = Money::fromRoubles(610);
            row.bikeBonus = Money::fromRoubles(4000);
            row.advances = Money::fromRoubles(5000);
            row.penalties = Money::fromRoubles(500);
            // Agrees with the lines above: 18 000 + 4250 + 610 + 4000 - 5000 - 500 = 21 360.
            // Nothing here computes it, so a change to one amount needs a change to this one too.
            row.serverRemaining = Money::fromRoubles(21360);
            // An unlocked debt, so its line has no remark; with it the card's total comes to 23
            // 860.
            row.earlierDebts = {{"2026-09", Money::fromRoubles(2500), false}};
            inputs.row = row;
            inputs.mayPay = true;
            inputs.mayChargePenalties = true;
            layout->addWidget(new PayrollEmployeeCard(inputs));
            return dialog;
        },
        QStringLiteral("payroll_card_dialog"));
}

}  // namespace
}  // namespace nurv
