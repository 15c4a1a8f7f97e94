/*
 * Drives a real CashScreen, with no shell or server round it, against a fake clock and list
 * bundles built in memory. The fixture builds the screen at 1400 × 900 and lays it out; a test
 * then hands it new props or resizes it, lets Qt's events run, and reads the widgets back by
 * object name. The clock and the default bundle belong to the fixture and outlive the screen.
 * Theme and toolbar arranger are process-wide, so the tests that change them put them back at
 * their end. The toolbar test also saves its light and dark pictures.
 */
#include "cash/shifts/screens/cash_screen.h"

#include "core/text/money.h"
#include "core/text/money_format.h"
#include "navigation/frame/section_toolbar_arranger.h"
#include "ui/kit/data_list_view.h"
#include "ui/kit/section_toolbar.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"

#include "support/fake_clock.h"
#include "support/image_colours.h"
#include "support/screenshot_path.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace nurv {
namespace {

using testing::FakeClock;

// Pads to two digits so that dates and times stay valid ISO text: 7 gives "07", 12 gives "12". The
// callers here pass 1 to 59.
std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// Builds as many incomes as expenses. The first income takes firstAmount, the later ones 100 + i
// roubles; the expenses run from 50 roubles up by one. So bundleOf(1, 10) is 10 in and 50 out, a
// net of −40, while bundleOf(40, 700) has a positive net.
std::shared_ptr<const CashListBundle> bundleOf(int rows, double firstAmount) {
    auto data = std::make_shared<CashListBundle>();
    for (int i = 0; i < rows; ++i) {
        CashIncomeRecord in;
        in.id = i + 1;
        // The remainder keeps the day between 1 and 28: row 0 is 2025-12-01, row 27 is 2025-12-28
        // and row 28 is back at the first.
        in.date = "2025-12-" + twoDigits(1 + i % 28);
        // The minute runs from 10 to 59 and then repeats, so the text stays a valid time for
        // larger bundles too.
        in.occurred_at = in.date + "T10:" + twoDigits(10 + i % 50) + ":00Z";
        in.category = "Прокат";
        in.amount = Money::fromRoubles(i == 0 ? firstAmount : 100 + i);
        in.payment_type = "Наличные";
        in.point_name = "Набережная";
        in.actor_name = "Вера Соколова";
        // The comments alternate, which gives the search test its count: with 40 rows the even i,
        // 20 of them, carry «лампы». Row "in-1" is i = 0 and matches; "in-2" is i = 1 and does
        // not.
        in.comment = i % 2 == 0 ? "лампы" : "клиент";
        in.local_income_id = "in-" + std::to_string(i + 1);
        data->incomes.push_back(in);
        CashOperationRecord out;
        // Expense ids start at 100 and income ids at 1, so the two ranges stay apart for bundles
        // below 100 rows; the largest here has 41.
        out.id = 100 + i;
        out.date = in.date;
        out.category = "Хоз";
        out.amount = Money::fromKopecks((50 + i) * 100);
        out.point_name = "Набережная";
        out.actor_name = "Олег Петров";
        out.local_expense_id = "ex-" + std::to_string(i + 1);
        data->expenses.push_back(out);
    }
    return data;
}

// Wraps a bundle in props whose callbacks do nothing. The bundle is shared, not copied: two calls
// with the same pointer give the screen the same data object, which is what the test of unchanged
// data relies on. A null pointer stands for no data.
CashScreenProps propsOf(std::shared_ptr<const CashListBundle> data) {
    CashScreenProps props;
    props.data = std::move(data);
    props.onRefresh = [] {};
    props.openIncome = [](const CashIncomeRecord&) {};
    props.deleteIncome = [](const CashIncomeRecord&) {};
    props.rights.canDeleteIncome = true;
    props.drawerCash = Money::fromKopecks(100000);
    return props;
}

// Owns one shown screen per test and reads it through object names. The helpers look widgets up
// anew at each call, so they also hold after the screen has replaced a part of itself.
class CashScreenWidget : public ::testing::Test {
protected:
    void SetUp() override {
        // The time is set before the screen is built with this clock, and lies after the December
        // rows.
        clock.setNow(*Instant::fromLocalFields(CalendarFields{2026, 1, 10, 12, 0, 0, 0}));
        screen = std::make_unique<CashScreen>(nullptr, clock, propsOf(data));
        screen->resize(1400, 900);
        screen->show();
        QCoreApplication::processEvents();
    }
    template <typename T = QWidget>
    T* named(const QString& name) const {
        // Searches the whole tree below the screen and gives null when no such widget has been
        // built, hidden ones included in the search. Some tests use that null as proof that a card
        // does not exist yet.
        return screen->findChild<T*>(name);
    }
    DataListView* incomes() const { return named<DataListView>(QStringLiteral("cash_income_table_rows")); }
    QString title() const {
        auto* label = named<QLabel>(QStringLiteral("cash_income_table_title"));
        return label != nullptr ? label->text() : QString();
    }
    // The amount cell of the income row with the local id.
    QString amountOf(const QString& key) const {
        // Goes through the model by key and not by position, so a new sort order does not matter.
        // Column 2 of the cell texts is the amount. An unknown key gives an empty string, which
        // differs from a formatted amount.
        DataListModel* model = incomes()->listModel();
        const int row = model->indexOfKey(key);
        if (row < 0) return {};
        return model->data(model->index(row), DataListModel::CellTextsRole).toStringList().value(2);
    }
    // The y position in the screen's own coordinates, so widgets with different parents can be
    // compared: equal tops mean side by side. A widget that is not found gives −1.
    int top(const QString& name) const {
        QWidget* widget = named(name);
        return widget != nullptr ? widget->mapTo(screen.get(), QPoint(0, 0)).y() : -1;
    }

    // Members are destroyed in reverse order, so the clock has to be declared before the screen
    // that uses it.
    FakeClock clock;
    std::shared_ptr<const CashListBundle> data = bundleOf(40, 700);
    std::unique_ptr<CashScreen> screen;
};

TEST_F(CashScreenWidget, TheSameDataKeepsItsRowsAndNewDataReplacesThemInPlace) {
    DataListView* list = incomes();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->listModel()->rowCount(), 40);
    EXPECT_EQ(title(), QStringLiteral("Доходы · 40"));
    EXPECT_EQ(amountOf(QStringLiteral("in-1")), QString::fromStdString(formatRublesExact(Money::fromKopecks(70000))));
    // The address of the first row serves as its identity: if the model built its rows again from
    // equal data, the texts would agree but this pointer could not be relied on to.
    const DataListRow* first = list->listModel()->rowAt(0);
    list->verticalScrollBar()->setValue(300);
    // Makes sure the list really is long enough to scroll by 300; otherwise the later checks that
    // it kept its place would say nothing.
    ASSERT_EQ(list->verticalScrollBar()->value(), 300);
    // A shell change that leaves the data: the built rows stay.
    screen->setProps(propsOf(data));
    EXPECT_EQ(list->listModel()->rowAt(0), first);
    EXPECT_EQ(list->verticalScrollBar()->value(), 300);
    // New data: the same list shows it and keeps its place.
    screen->setProps(propsOf(bundleOf(41, 900)));
    // One more row and another first amount, so the title and the amount cell both have to change
    // while the list widget stays the same object.
    EXPECT_EQ(incomes(), list);
    EXPECT_EQ(title(), QStringLiteral("Доходы · 41"));
    EXPECT_EQ(amountOf(QStringLiteral("in-1")), QString::fromStdString(formatRublesExact(Money::fromKopecks(90000))));
    EXPECT_EQ(list->verticalScrollBar()->value(), 300);
    // No data: the empty state instead of the body.
    screen->setProps(propsOf(nullptr));
    // Null data swaps the body for the empty state, and handing the old bundle back has to undo
    // the swap with its 40 rows.
    EXPECT_TRUE(named(QStringLiteral("cash_screen_empty"))->isVisible());
    EXPECT_FALSE(named(QStringLiteral("cash_screen_body"))->isVisible());
    screen->setProps(propsOf(data));
    EXPECT_FALSE(named(QStringLiteral("cash_screen_empty"))->isVisible());
    EXPECT_EQ(incomes()->listModel()->rowCount(), 40);
}

TEST_F(CashScreenWidget, ARowsHistoryOpensItsLocalChangesOnlyWhenOffered) {
    const CashJournalRow row = cashJournalRowOf(data->incomes.front());
    screen->showCashRowHistory(row);  // not offered: nothing happens
    std::vector<std::string> shown;
    CashScreenProps props = propsOf(data);
    props.showLocalChanges = [&shown](std::string title, std::string record, std::string table) {
        shown = {title, record, table};
    };
    screen->setProps(props);
    screen->showCashRowHistory(row);
    // The expected title and record come from the same function the screen's row is described by,
    // so the test checks what is passed on and not the wording.
    const auto [title, record] = cashRowHistoryTarget(row);
    EXPECT_EQ(shown, (std::vector<std::string>{title, record, "cash_operations"}));
}

TEST_F(CashScreenWidget, ASearchShowsItsMatchesFromTheTop) {
    DataListView* list = incomes();
    // Scrolled away first, so that the 0 expected after the search shows a real return to the top.
    list->verticalScrollBar()->setValue(300);
    auto* field = named<QLineEdit>(QStringLiteral("cash_search_input"));
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("лампы"));
    // The field applies its text after its pause.
    clock.advance(std::chrono::seconds(2));
    QCoreApplication::processEvents();
    // Stops here if the field has not applied its text yet; the row counts below would otherwise
    // fail for a reason that is hard to see.
    ASSERT_EQ(screen->filters().searchText, "лампы");
    EXPECT_EQ(list->listModel()->rowCount(), 20);
    EXPECT_EQ(title(), QStringLiteral("Доходы · 20"));
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    for (int row = 0; row < list->listModel()->rowCount(); ++row)
        EXPECT_NE(list->listModel()->rowAt(row)->key, QStringLiteral("in-2")) << row;
}

TEST_F(CashScreenWidget, TheTablesAndTilesFollowTheWidth) {
    struct Case {
        int width;
        bool sideBySide;
        bool tilesInOneRow;
    };
    // At 1 300 px the two tables cannot keep every column's heading whole side
    // by side («Точка /» beside its sort mark): they stand one above the other.
    for (const Case& c : {Case{1400, true, true}, Case{900, false, false}, Case{1300, false, true}}) {
        // The widths go 1400, 900, 1300, so the layout has to fold and then partly unfold again on
        // the same screen. At 1300 the tiles are back in one row while the tables still stack.
        screen->resize(c.width, 900);
        QCoreApplication::processEvents();
        EXPECT_EQ(top(QStringLiteral("cash_income_table")) == top(QStringLiteral("cash_expense_table")), c.sideBySide)
            << c.width;
        EXPECT_EQ(top(QStringLiteral("cash_tile_income")) == top(QStringLiteral("cash_tile_cash")), c.tilesInOneRow)
            << c.width;
    }
}

// The four totals show the kopecks the journal's rows carry, in the same
// money text.
TEST_F(CashScreenWidget, TheTotalsTilesShowKopecksAsTheJournalDoes) {
    // bundleOf returns a const bundle, so it is copied before the expense is changed to 99,50.
    auto small = std::make_shared<CashListBundle>(*bundleOf(1, 700.5));
    small->expenses.front().amount = Money::fromKopecks(9950);
    screen->setProps(propsOf(small));
    QCoreApplication::processEvents();
    const auto tile = [this](const char* name) {
        auto* label = named<QLabel>(QString::fromLatin1(name));
        return label != nullptr ? label->text() : QString();
    };
    EXPECT_EQ(tile("cash_tile_income_amount"), QStringLiteral("700,50\u00a0₽"));
    EXPECT_EQ(tile("cash_tile_expense_amount"), QStringLiteral("99,50\u00a0₽"));
    EXPECT_EQ(tile("cash_tile_encashment_amount"), QStringLiteral("0\u00a0₽"));
    // 700,50 − 99,50 = 601 exactly, and a whole sum is written without ",00"; the zero encashment
    // follows the same rule.
    EXPECT_EQ(tile("cash_tile_net_amount"), QStringLiteral("601\u00a0₽"));
    EXPECT_EQ(amountOf(QStringLiteral("in-1")), QStringLiteral("700,50\u00a0₽"));
}

// The screen's texts, tiles and cards take their colours from the screen's
// one style sheet, not a sheet each (the net tile's figure green, then red
// below zero, as drawn); the encashments' and the shifts' cards are built
// only once they are shown.
TEST_F(CashScreenWidget, TheScreenStylesItsPartsOnceAndBuildsOnlyWhatIsShown) {
    // Only widgets that exist at this moment are looked at, so the cards built later are outside
    // this check.
    QStringList ownSheets;
    for (QWidget* part : screen->findChildren<QWidget*>())
        if ((qobject_cast<QLabel*>(part) != nullptr || part->inherits("QFrame")) &&
            part->objectName().startsWith(QStringLiteral("cash_")) && !part->styleSheet().isEmpty())
            ownSheets << part->objectName();
    EXPECT_TRUE(ownSheets.isEmpty()) << ownSheets.join(QStringLiteral(", ")).toStdString();
    // The colour is read from the label's palette after styling, not from a style sheet text, so
    // it shows what the figure is drawn with.
    const auto ink = [this] {
        return named<QLabel>(QStringLiteral("cash_tile_net_amount"))->palette().color(QPalette::WindowText);
    };
    // The default bundle takes in 5 380 and pays out 2 780, so the net is above zero and takes the
    // success colour.
    EXPECT_EQ(ink(), currentAppColors().success);
    screen->setProps(propsOf(bundleOf(1, 10)));  // 10 in, 50 out
    QCoreApplication::processEvents();
    EXPECT_EQ(ink(), currentAppColors().danger);
    EXPECT_EQ(named<QLabel>(QStringLiteral("cash_tile_income_caption"))->palette().color(QPalette::WindowText),
              currentAppColors().textSecondary);

    // A figure or a title keeps one line: its height does not follow its
    // width; a sentence wraps.
    for (const char* oneLine : {"cash_screen_title", "cash_screen_drawer", "cash_tile_income_amount",
                                "cash_tile_net_amount", "cash_income_table_title", "cash_expense_table_title"}) {
        auto* label = named<QLabel>(QString::fromLatin1(oneLine));
        ASSERT_NE(label, nullptr) << oneLine;
        EXPECT_FALSE(label->wordWrap()) << oneLine;
    }
    EXPECT_TRUE(named<QLabel>(QStringLiteral("cash_partial_notice"))->wordWrap());

    // Null, not merely hidden: the two cards must not have been built before someone asks for
    // them.
    EXPECT_EQ(named(QStringLiteral("cash_encashments_table")), nullptr);
    EXPECT_EQ(named(QStringLiteral("cash_shifts_table")), nullptr);
    auto* shifts = named<QAbstractButton>(QStringLiteral("cash_shifts_toggle"));
    ASSERT_NE(shifts, nullptr);
    shifts->click();
    QCoreApplication::processEvents();
    QWidget* card = named(QStringLiteral("cash_shifts_table"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisibleTo(screen.get()));
    // Last, under the journal's tables.
    EXPECT_GT(top(QStringLiteral("cash_shifts_table")), top(QStringLiteral("cash_income_table")));
}

// The toolbar's buttons take their look from the screen's one sheet, not a
// sheet each (Qt parses every widget's own sheet apart), and after a theme
// switch each looks as one built in the new theme, the one under the pointer
// among them.
TEST_F(CashScreenWidget, TheToolbarsButtonsTakeTheScreensSheetAndATurnedThemeLooksAsBuiltInIt) {
    // Moves the pointer to a corner first, so that the second move enters the button even if the
    // pointer was already there. Returns whether Qt counts the button as under the mouse, which
    // the callers assert before they compare pictures.
    const auto hover = [](QWidget& root) {
        auto* button = root.findChild<QWidget*>(QStringLiteral("cash_today"));
        QTest::mouseMove(&root, QPoint(2, 2));
        QCoreApplication::processEvents();
        QTest::mouseMove(button, button->rect().center());
        QCoreApplication::processEvents();
        return button->underMouse();
    };
    for (const bool fromDark : {false, true}) {
        SCOPED_TRACE(fromDark ? "dark to light" : "light to dark");
        setAppDarkMode(fromDark);
        // A new screen is built in the starting theme for either direction; pointers into the
        // previous one are gone after this, so the toolbar is looked up below.
        screen = std::make_unique<CashScreen>(nullptr, clock, propsOf(data));
        screen->resize(1400, 900);
        screen->show();
        QCoreApplication::processEvents();
        QWidget* toolbar = screen->findChild<QWidget*>(QStringLiteral("cash_toolbar"));
        ASSERT_NE(toolbar, nullptr);
        QStringList ownSheets;
        int buttons = 0;
        for (QAbstractButton* button : toolbar->findChildren<QAbstractButton*>()) {
            // The property marks the buttons this test is about; other buttons inside the toolbar
            // are passed over.
            if (!button->property("cashToolbar").toBool()) continue;
            ++buttons;
            if (!button->styleSheet().isEmpty()) ownSheets << button->objectName();
        }
        EXPECT_EQ(buttons, 6);
        EXPECT_TRUE(ownSheets.isEmpty()) << ownSheets.join(QStringLiteral(", ")).toStdString();
        ASSERT_TRUE(hover(*screen));
        const auto shots = [toolbar] {
            std::map<QString, QImage> shots;
            for (QAbstractButton* button : toolbar->findChildren<QAbstractButton*>())
                if (button->property("cashToolbar").toBool()) shots[button->objectName()] = button->grab().toImage();
            return shots;
        };
        const std::map<QString, QImage> before = shots();
        setAppDarkMode(!fromDark);
        QCoreApplication::processEvents();
        const std::map<QString, QImage> turned = shots();
        // Proves that the theme switch changed the pictures at all. Without it, a screen that
        // ignored the switch could be compared with nothing but itself.
        EXPECT_NE(turned, before);
        screen->hide();
        CashScreen fresh(nullptr, clock, propsOf(data));
        fresh.resize(1400, 900);
        fresh.show();
        QCoreApplication::processEvents();
        // The fresh screen is brought to the same pointer state, since the hovered button is among
        // the compared pictures.
        ASSERT_TRUE(hover(fresh));
        for (const auto& [name, shot] : turned)
            EXPECT_EQ(fresh.findChild<QWidget*>(name)->grab().toImage(), shot) << name.toStdString();
    }
    // The mode is global to the application, so it is set back to light for the tests that run
    // later.
    setAppDarkMode(false);
}

// An encashment is a row of its own table under the journal, neither an
// income nor an expense there; without one the table is not shown.
TEST_F(CashScreenWidget, AnEncashmentIsARowOfItsOwnTable) {
    // Gives −1 for a table that is missing or hidden, which keeps it apart from a shown table with
    // no rows.
    const auto rowsOf = [this](const char* name) {
        auto* rows = named<DataListView>(QString::fromLatin1(name));
        return rows != nullptr && rows->isVisibleTo(screen.get()) ? rows->listModel()->rowCount() : -1;
    };
    const QWidget* table = named(QStringLiteral("cash_encashments_table"));
    EXPECT_TRUE(table == nullptr || !table->isVisibleTo(screen.get()));
    auto withEncashment = std::make_shared<CashListBundle>(*bundleOf(2, 700));
    CashOperationRecord taken;
    taken.id = 900;
    taken.date = "2025-12-02";
    // The category is what sends this expense to the encashments' table: the expense table keeps
    // its 2 rows although the bundle now holds 3 expenses.
    taken.category = "Инкассация";
    taken.amount = Money::fromKopecks(150050);
    taken.payment_type = "Наличные";
    taken.local_expense_id = "enc-1";
    withEncashment->expenses.push_back(taken);
    screen->setProps(propsOf(withEncashment));
    QCoreApplication::processEvents();
    EXPECT_EQ(rowsOf("cash_encashments_table_rows"), 1);
    EXPECT_EQ(rowsOf("cash_expense_table_rows"), 2);
    auto* title = named<QLabel>(QStringLiteral("cash_encashments_table_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Инкассация · 1"));
    EXPECT_EQ(named<QLabel>(QStringLiteral("cash_tile_encashment_amount"))->text(), QStringLiteral("1 500,50 ₽"));
}

// In the workspace's toolbar, as the window builds it, both date fields and
// their calendar buttons have their room at the window's widths, before and
// after the toolbar is built again; shot light and dark at 1600.
TEST_F(CashScreenWidget, TheDateFieldsShowInTheWorkspaceToolbar) {
    // Installed for the whole process; the empty arranger set in the last line takes it away
    // again.
    installWorkspaceToolbarArranger();
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        registerAppPalette(screen.get(), dark);
        // The window's page under the screen, as the frame paints it.
        screen->setAutoFillBackground(true);
        QPalette page = screen->palette();
        page.setColor(QPalette::Window, currentAppColors().pageBackground);
        screen->setPalette(page);
        for (const int width : {1600, 1280, 1000}) {
            screen->resize(width, 900);
            // Setting busy and then clearing it makes the screen take new props twice at this
            // width, so the fields are measured after a rebuild and not just after the first
            // build.
            CashScreenProps busy = propsOf(data);
            busy.busy = true;
            screen->setProps(busy);
            screen->setProps(propsOf(data));
            QCoreApplication::processEvents();
            // The toolbar built before goes at the loop's deferred deletes.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (const char* name : {"cash_date_from", "cash_date_to"}) {
                auto* text = named<QLineEdit>(QString::fromLatin1(name) + QStringLiteral("_input"));
                ASSERT_NE(text, nullptr) << name;
                QWidget* field = text->parentWidget();
                // The input's direct parent has to be the named date field itself, since the size
                // and the clipping below are measured on that parent.
                ASSERT_EQ(field, named(QString::fromLatin1(name))) << name;
                auto* button = field->findChild<QToolButton*>(QStringLiteral("toolbar-date-button"));
                EXPECT_TRUE(field->isVisible() && text->isVisible() && button->isVisible()) << name << " " << width;
                EXPECT_EQ(field->size(), QSize(126, 46)) << name << " " << width;
                // Drawn: the toolbar's box that holds it leaves its text and
                // its calendar button in view.
                const QRect drawn = field->visibleRegion().boundingRect();
                // The visible region is what remains after the parents' clipping, so a field with
                // the right size that its toolbar box cuts off still fails here. The width may
                // lose 2 px at most.
                EXPECT_TRUE(drawn.contains(button->geometry())) << name << " " << width;
                EXPECT_GE(drawn.width(), field->width() - 2) << name << " " << width;
                const QRect inScreen(field->mapTo(screen.get(), QPoint(0, 0)), field->size());
                EXPECT_TRUE(screen->rect().contains(inScreen)) << name << " " << width;
            }
        }
        // The width loop ended at 1000, so the screen goes back to 1600 before its picture is
        // taken.
        screen->resize(1600, 900);
        QCoreApplication::processEvents();
        const QImage shot = screen->grab().toImage();
        EXPECT_FALSE(testing::looksBlank(shot));
        EXPECT_TRUE(shot.save(testing::screenshotPath(dark ? QStringLiteral("cash_toolbar_dates_dark")
                                                           : QStringLiteral("cash_toolbar_dates_light"))));
    }
    setAppDarkMode(false);
    installSectionToolbarArranger({});
}

}  // namespace
}  // namespace nurv
