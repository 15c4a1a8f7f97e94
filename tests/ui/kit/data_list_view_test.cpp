/*
 * Drives a DataListView in a shown window with synthesised mouse and key events, then checks what
 * it draws, what its model answers and which row handlers ran. The rows come from tableRows(),
 * whose callbacks append to the fixture's taps, doubleTaps and chosen. Context menus are windows
 * of their own, so they are looked up among the application's top-level widgets and have to be
 * closed before another test searches there. Dark mode is application-wide as well, hence the
 * return to light after a test.
 */
#include "ui/kit/data_list_view.h"
#include "ui/kit/data_list_delegate.h"
#include "ui/kit/empty_state_placeholder.h"
#include "ui/kit/row_context_menu.h"
#include "ui/kit/section_panel.h"
#include "ui/kit/section_toolbar.h"
#include "ui/theme/app_colors.h"
#include "ui_screenshots.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <memory>
#include <vector>
#include "support/async_test.h"

namespace nurv {
namespace {

// Tests rely on positions: index 2 of this list is the status entry. In an opened menu the two
// dividers take places too: details 0, divider 1, copy 2, status 3, divider 4, delete 5.
std::vector<RowContextAction> rowActions() {
    RowContextAction copy{QStringLiteral("copy"), QStringLiteral("Копировать")};
    copy.dividerBefore = true;
    RowContextAction status{QStringLiteral("status"), QStringLiteral("Статус")};
    status.nested = {{QStringLiteral("status_ready"), QStringLiteral("Готов")},
                     {QStringLiteral("status_repair"), QStringLiteral("В ремонте")}};
    RowContextAction remove{QStringLiteral("delete"), QStringLiteral("Удалить")};
    remove.destructive = true;
    remove.dividerBefore = true;
    return {{QStringLiteral("details"), QStringLiteral("Открыть детали")}, copy, status, remove};
}

class DataListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(760, 500);  // inside the offscreen screen (800 px), which menus never pass
        auto* layout = new QVBoxLayout(window.get());
        view = new DataListView;
        view->setObjectName(QStringLiteral("clients_list"));
        layout->addWidget(view);
        window->show();
        // A fatal failure here makes gtest skip the test body, so no clicks go to a window that
        // was not exposed.
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(window.get()));
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* menu = qobject_cast<QMenu*>(w)) menu->close();
        }
        // Objects given to deleteLater() wait for an event loop, and none runs between tests;
        // sending the events by hand deletes them now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.reset();
        setAppDarkMode(false);
    }

    // Row 0 is disabled when firstEnabled is false, row 1 is selected and row 2 carries the alert
    // chip. The callbacks capture the fixture, so the rows must not outlive it.
    std::vector<DataListRow> tableRows(bool firstEnabled = true) {
        std::vector<DataListRow> rows;
        const QString names[] = {QStringLiteral("Иванов Пётр"), QStringLiteral("Смирнова Анна"),
                                 QStringLiteral("Кузнецов Олег")};
        for (int i = 0; i < 3; ++i) {
            DataListRow row;
            row.key = QStringLiteral("client_%1").arg(i);
            row.tableKey = QStringLiteral("clients");
            row.enabled = i != 0 || firstEnabled;
            row.selected = i == 1;
            // The number closing each cell is its width share, 3 : 2 : 2. The chip's flags are
            // accent, then alert: rows 0 and 1 are accented, row 2 alerts. The chip cell has no
            // text of its own, which leaves two texts in a row to lay out.
            row.cells = {
                {cellTitleSubtitle(names[i], QStringLiteral("+7 900 000-00-0%1").arg(i)), 3},
                {{QStringLiteral("%1 прокатов").arg(i * 4)}, 2},
                {CellContent{QString(), std::nullopt, std::nullopt,
                             RowValueChip{i == 2 ? QStringLiteral("Долг") : QStringLiteral("Активен"), i != 2, i == 2}},
                 2}};
            row.cells[1].hoverText = QStringLiteral("Всего прокатов");
            row.onTap = [this, i] { taps.push_back(i); };
            row.onDoubleTap = [this, i] { doubleTaps.push_back(i); };
            row.contextActions = rowActions();
            row.onContextAction = [this](const QString& id) { chosen.push_back(id); };
            rows.push_back(row);
        }
        return rows;
    }
    // The point is in viewport coordinates, and its height comes from the laid-out row, so the
    // model must already hold that row.
    QPoint rowPoint(int row, int x) const {
        return QPoint(x, view->visualRect(view->listModel()->index(row)).center().y());
    }
    // Gives null when no row menu is showing. Visibility is tested because a closed menu stays
    // listed until it is deleted; the name leaves out the status submenu, which has another.
    QMenu* openMenu() const {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(w);
            if (menu != nullptr && menu->objectName() == QStringLiteral("row-context-menu") && menu->isVisible())
                return menu;
        }
        return nullptr;
    }

    std::unique_ptr<QWidget> window;
    // Owned by window through its layout, so it dangles once window is reset.
    DataListView* view = nullptr;
    std::vector<int> taps;
    std::vector<int> doubleTaps;
    std::vector<QString> chosen;
};

// Rows keep the colours they were built with; a switch of the theme draws
// them in the new theme's counterparts, as the widgets around them.
TEST_F(DataListViewTest, ARowBuiltBeforeAThemeSwitchIsDrawnInTheNewTheme) {
    std::vector<DataListRow> rows = tableRows();
    // Taken from the light set and not set again after the switch, so the dark pixels below must
    // come from translating these stored values.
    rows[0].background = currentAppColors().successTint;
    rows[0].accent = currentAppColors().success;
    view->listModel()->setRows(rows);
    QApplication::processEvents();
    // Reads one pixel 3 px below the row's top and masks out alpha, so only red, green and blue
    // are compared. At x = 300 it meets the background, at x = 1 the accent on the left edge. Each
    // call grabs, and so repaints, the viewport.
    const auto drawn = [this](int x) {
        const QImage image = view->viewport()->grab().toImage();
        const QRect row = view->visualRect(view->listModel()->index(0));
        return image.pixelColor(row.left() + x, row.top() + 3).rgb() & 0xFFFFFFu;
    };
    EXPECT_EQ(drawn(300), lightAppColors().successTint.rgb() & 0xFFFFFFu);
    setAppDarkMode(true);
    EXPECT_EQ(drawn(300), darkAppColors().successTint.rgb() & 0xFFFFFFu);
    EXPECT_EQ(drawn(1), darkAppColors().success.rgb() & 0xFFFFFFu);
    setAppDarkMode(false);
    EXPECT_EQ(drawn(300), lightAppColors().successTint.rgb() & 0xFFFFFFu);
}

// Each cell's text is laid out once for its box and font: a paint again
// draws the lines kept, another text or width is laid out anew, and what is
// drawn is what a list that never painted before draws.
TEST_F(DataListViewTest, ACellsTextIsLaidOutOnceForItsBoxAndDrawnAsLaidOut) {
    const DataListDelegate* delegate = view->listDelegate();
    std::vector<DataListRow> rows = tableRows();
    // Paints the same rows in a second list that has no kept layouts and compares the two pictures
    // pixel by pixel. Size and object name are copied so that neither can cause a difference. The
    // rows are captured by reference, so a call sees their latest change.
    const auto drawnAsAFreshList = [&] {
        QWidget fresh;
        fresh.resize(window->size());
        auto* layout = new QVBoxLayout(&fresh);
        auto* other = new DataListView;
        other->setObjectName(view->objectName());
        layout->addWidget(other);
        other->listModel()->setRows(rows);
        fresh.show();
        QApplication::processEvents();
        return view->viewport()->grab().toImage() == other->viewport()->grab().toImage();
    };
    view->listModel()->setRows(rows);
    QApplication::processEvents();
    // Three rows of two texts each (the third cell is a chip).
    EXPECT_TRUE(drawnAsAFreshList());
    EXPECT_EQ(delegate->cellsLaidOut(), 6);

    const QImage before = view->viewport()->grab().toImage();
    rows[1].cells[1].content.text = QStringLiteral("12 прокатов");
    view->listModel()->setRows(rows);
    EXPECT_TRUE(view->viewport()->grab().toImage() != before);
    EXPECT_TRUE(drawnAsAFreshList());
    // The count is cumulative. It grows by one although setRows() replaced the three rows: the
    // five unchanged texts kept their layouts.
    EXPECT_EQ(delegate->cellsLaidOut(), 7);

    window->resize(600, 500);
    QApplication::processEvents();
    // The rows take the new width (as the view's posted layout gives them).
    view->doItemsLayout();
    EXPECT_TRUE(drawnAsAFreshList());
    // The new width gives the six texts new boxes: 7 + 6 = 13.
    EXPECT_EQ(delegate->cellsLaidOut(), 13);
}

TEST_F(DataListViewTest, RowAndCellKeysAreModelRoles) {
    view->listModel()->setRows(tableRows());
    const QModelIndex second = view->listModel()->index(1);
    EXPECT_EQ(second.data(DataListModel::RowKeyRole).toString(), QStringLiteral("client_1"));
    EXPECT_EQ(second.data(DataListModel::CellKeysRole).toStringList(),
              (QStringList{QStringLiteral("windows_table_data_cell_clients_0"),
                           QStringLiteral("windows_table_data_cell_clients_1"),
                           QStringLiteral("windows_table_data_cell_clients_2")}));
    EXPECT_EQ(view->listModel()->indexOfKey(QStringLiteral("client_2")), 2);
    // Column 0 sorts by the title text, not the key: descending, Смирнова Анна precedes Кузнецов
    // Олег and Иванов Пётр, so client_1 is first. Ordering by key would put client_2 there.
    view->listModel()->sort(0, Qt::DescendingOrder);
    EXPECT_EQ(view->listModel()->index(0).data(DataListModel::RowKeyRole).toString(), QStringLiteral("client_1"));
}

// A row source serves the rows it is asked for, taps included; rows set
// later replace it.
TEST_F(DataListViewTest, ARowSourceServesTheRowsAskedFor) {
    const std::vector<DataListRow> rows = tableRows();
    std::vector<int> asked;
    int taps = 0;
    std::vector<DataListRow> served = rows;
    served[2].onTap = [&taps] { ++taps; };
    // The source hands out pointers into served, so that vector must stay alive and keep its size
    // while the source is in use.
    view->listModel()->setRowSource(static_cast<int>(served.size()), [&](int row) {
        asked.push_back(row);
        return &served[static_cast<std::size_t>(row)];
    });
    EXPECT_EQ(view->listModel()->rowCount(), static_cast<int>(rows.size()));
    EXPECT_TRUE(view->listModel()->rows().empty());
    EXPECT_EQ(view->listModel()->index(1).data(DataListModel::RowKeyRole).toString(), QStringLiteral("client_1"));
    // Checked before the lookups below add to the log: counting the rows asked for none, and
    // reading one role asked for row 1 exactly once.
    EXPECT_EQ(asked, std::vector<int>{1});
    EXPECT_EQ(view->listModel()->rowAt(static_cast<int>(rows.size())), nullptr);
    EXPECT_EQ(view->listModel()->rowAt(-1), nullptr);
    EXPECT_EQ(view->listModel()->indexOfKey(QStringLiteral("client_2")), 2);
    QCoreApplication::processEvents();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->listModel()->index(2)).center());
    EXPECT_EQ(taps, 1);
    view->listModel()->setRows(rows);
    // Emptied after the rows are replaced, so a new entry would mean the old source is still being
    // asked.
    asked.clear();
    EXPECT_EQ(view->listModel()->rowAt(0)->key, QStringLiteral("client_0"));
    EXPECT_TRUE(asked.empty());
}

TEST_F(DataListViewTest, TapsAndDoubleTapsReachTheRowUnlessDisabled) {
    view->listModel()->setRows(tableRows(false));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowPoint(1, 100));
    // A synthesised double click has ordinary presses and releases in it, so row 2 may add taps of
    // its own. The checks on taps therefore look at its first entry and at the absence of row 0,
    // not at the whole vector.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rowPoint(2, 100));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowPoint(0, 100));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rowPoint(0, 100));
    EXPECT_EQ(doubleTaps, std::vector<int>{2});
    EXPECT_EQ(std::count(taps.begin(), taps.end(), 0), 0);
    EXPECT_EQ(taps.front(), 1);
}

TEST_F(DataListViewTest, RightClickSelectsThenOpensTheMenuAndTheChoiceReachesTheRow) {
    view->listModel()->setRows(tableRows());
    // The right press runs onTap once, even though row 1 is already marked selected, and the menu
    // is open by the time mouseClick() returns.
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, rowPoint(1, 200));
    EXPECT_EQ(taps, std::vector<int>{1});
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_GE(menu->width(), 236);
    EXPECT_LE(menu->width(), 280);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 6);  // dividers before "copy" and "delete"
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_NE(qobject_cast<QWidgetAction*>(actions[5]), nullptr);  // "Удалить" drawn in the danger colour
    EXPECT_EQ(qobject_cast<QWidgetAction*>(actions[0]), nullptr);
    actions[2]->trigger();
    menu->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(chosen, std::vector<QString>{QStringLiteral("copy")});
}

TEST_F(DataListViewTest, ADisabledRowOpensItsMenuWithoutSelectingItself) {
    view->listModel()->setRows(tableRows(false));
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, rowPoint(0, 200));
    EXPECT_TRUE(taps.empty());
    EXPECT_NE(openMenu(), nullptr);
}

TEST_F(DataListViewTest, RightClickAtTheRightEdgeOpensTheMenuToTheLeft) {
    view->listModel()->setRows(tableRows());
    // 10 px from the right edge leaves no room for a menu at least 236 px wide, so it has to flip.
    const QPoint at = rowPoint(1, view->viewport()->width() - 10);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    const QPoint pointer = window->mapFromGlobal(view->viewport()->mapToGlobal(at));
    // The flip subtracts the nominal 236 px, the least width a row menu has, and not the measured
    // width.
    EXPECT_EQ(window->mapFromGlobal(menu->pos()).x(), pointer.x() - 236);
    EXPECT_LE(window->mapFromGlobal(menu->pos()).x() + 236, window->width());
}

TEST_F(DataListViewTest, ANestedChoiceReachesTheRowHandler) {
    view->listModel()->setRows(tableRows());
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, rowPoint(1, 100));
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    // The submenu is a child of the row menu, named after its entry's id, so it is reached without
    // being opened.
    QMenu* submenu = menu->findChild<QMenu*>(QStringLiteral("context-submenu-status"));
    ASSERT_NE(submenu, nullptr);
    // Index 1 is status_repair; the handler gets this id alone, with no call for the enclosing
    // status entry.
    submenu->actions()[1]->trigger();
    menu->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(chosen, std::vector<QString>{QStringLiteral("status_repair")});
}

// Draws a window and the menus over it into one image. Rendering the window leaves popups out, as
// they are top-level windows, so each visible one is grabbed and painted at its place relative to
// the window. Parts beyond the window's edges are cut off.
void composeWithMenu(QWidget& window, const QString& name) {
    QImage image(window.size(), QImage::Format_ARGB32);
    window.render(&image);
    QPainter p(&image);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(w);
        if (menu != nullptr && menu->isVisible()) p.drawPixmap(window.mapFromGlobal(menu->pos()), menu->grab());
    }
    p.end();
    image.save(testing::screenshotPath(name));
}

// A row menu opened at the window's lower edge, and its status submenu with
// every status, stay inside the window: their last entries can be chosen.
TEST_F(DataListViewTest, AMenuAtTheLowerEdgeAndItsSubmenuStayInsideTheWindow) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        std::vector<RowContextAction> actions = rowActions();
        for (int i = 0; i < 6; ++i)
            actions[2].nested.push_back({QStringLiteral("status_%1").arg(i), QStringLiteral("Статус %1").arg(i)});
        const QPoint nearBottom = window->mapToGlobal(QPoint(100, window->height() - 20));
        QMenu* menu = showRowContextMenu(actions, view, [](const QString&) {}, nearBottom, {});
        ASSERT_NE(menu, nullptr);
        QCoreApplication::processEvents();
        // For a top-level widget geometry() is global. Its bottom is the last pixel row inside the
        // widget, so in a window 500 px high the lowest allowed value is 499, hence the strict
        // comparisons.
        const auto bottomInWindow = [this](const QWidget* w) {
            return window->mapFromGlobal(w->geometry().bottomLeft()).y();
        };
        EXPECT_LT(bottomInWindow(menu), window->height());
        QMenu* submenu = menu->findChild<QMenu*>(QStringLiteral("context-submenu-status"));
        ASSERT_NE(submenu, nullptr);
        // Opened as a person does: the entry made current, then the right arrow.
        menu->setActiveAction(submenu->menuAction());
        QTest::keyClick(menu, Qt::Key_Right);
        QCoreApplication::processEvents();
        ASSERT_TRUE(submenu->isVisible());
        // Two statuses from rowActions() and six added make eight entries; a submenu cut down to
        // fit would not exceed 240 px.
        EXPECT_GT(submenu->height(), 8 * 30);
        EXPECT_LT(bottomInWindow(submenu), window->height());
        EXPECT_GE(window->mapFromGlobal(submenu->pos()).y(), 0);
        composeWithMenu(
            *window, dark ? QStringLiteral("row_menu_lower_edge_dark") : QStringLiteral("row_menu_lower_edge_light"));
        menu->close();
        QCoreApplication::processEvents();
    }
    setAppDarkMode(false);
}

TEST_F(DataListViewTest, ScreenshotsOfTableAndListModeWithAContextMenu) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        auto* page = new QWidget;
        testing::fillWithPageBackground(*page);
        page->resize(780, 560);
        auto* layout = new QVBoxLayout(page);
        auto* table = new DataListView;
        table->listModel()->setRows(tableRows(false));
        auto* list = new DataListView;
        std::vector<DataListRow> listRows;
        for (int i = 0; i < 2; ++i) {
            // These rows have no cells and no tableKey: title, subtitle and a trailing chip make
            // up the list mode, next to the table above.
            DataListRow row;
            row.key = QStringLiteral("bike_%1").arg(i);
            row.title = i == 0 ? QStringLiteral("Городской 3") : QStringLiteral("Горный 12");
            row.subtitle = QStringLiteral("Точка «Набережная»");
            row.trailing = RowValueChip{i == 0 ? QStringLiteral("Свободен") : QStringLiteral("В прокате"), i == 0};
            row.accent = i == 0 ? currentAppColors().success : currentAppColors().warning;
            row.contextActions = rowActions();
            listRows.push_back(row);
        }
        list->listModel()->setRows(listRows);
        auto* empty = new EmptyStatePlaceholder(QIcon(), QStringLiteral("Ничего не найдено"),
                                                QStringLiteral("Измените запрос или сбросьте фильтры"));
        empty->setFixedHeight(100);
        auto* body = new QWidget;
        auto* bodyLayout = new QVBoxLayout(body);
        bodyLayout->addWidget(table, 3);
        bodyLayout->addWidget(list, 2);
        bodyLayout->addWidget(empty);
        auto* panel = new SectionPanel({QStringLiteral("Клиенты"), body, new QLabel(QStringLiteral("3 записи")),
                                        nullptr, QStringLiteral("все точки"), true, false});
        layout->addWidget(panel);
        page->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(page));
        QTest::mouseClick(
            table->viewport(), Qt::RightButton, {},
            QPoint(table->viewport()->width() - 20, table->visualRect(table->listModel()->index(1)).center().y()));
        QCoreApplication::processEvents();
        composeWithMenu(*page, dark ? QStringLiteral("data_list_dark") : QStringLiteral("data_list_light"));
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* menu = qobject_cast<QMenu*>(w)) menu->close();
        }
        // Run before the page is deleted, so menus waiting for deletion are gone when the dark
        // pass searches the top-level widgets.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete page;
    }
}

}  // namespace
}  // namespace nurv
