#include "ui/kit/windows_table_header.h"
#include "ui/controls/elided_text.h"
#include "ui/kit/data_list_row.h"

#include "ui/kit/data_list_delegate.h"
#include "ui/kit/windows_table_columns.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui_screenshots.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

namespace nurv {
namespace {

// A scope over a plain map of panel widths, as the section frame's is over
// the working layout.
class MapLayoutScope : public LayoutPanelScope {
public:
    explicit MapLayoutScope(bool editing) : editing_(editing) {}
    bool isEditing() const override { return editing_; }
    std::optional<int> findPanelWidth(const std::string& panelId) const override {
        const auto found = widths.find(panelId);
        return found == widths.end() ? std::nullopt : std::optional<int>(found->second.second);
    }
    void savePanelWidth(const std::string& panelId, int order, int width) override {
        widths[panelId] = {order, width};
        ++saves;
    }
    std::map<std::string, std::pair<int, int>> widths;  // id -> order, width
    int saves = 0;

private:
    bool editing_;
};

TEST(WindowsTableColumns, StorageKeys) {
    EXPECT_EQ(windowsTableStorageKey(std::nullopt, {5, 2, 1, 2, 2}), "table_5_2_1_2_2");
    EXPECT_EQ(windowsTableStorageKey(std::string("stock_parts"), {1, 2}), "stock_parts");
    EXPECT_EQ(windowsTableStorageKey(std::string(""), {1, 2}), "table_1_2");
    const std::vector<int> many(40, 10);
    EXPECT_EQ(windowsTableStorageKey(std::nullopt, many).size(), 56u);
    EXPECT_EQ(windowsTableColumnPanelId("table_5_2_1_2_2", 2), "table_5_2_1_2_2_c2");
}

TEST(WindowsTableColumns, DefaultWidths) {
    const struct {
        std::vector<int> flexes;
        std::vector<int> widths;
    } cases[] = {
        {{}, {}},
        {{1}, {10000}},
        {{0, -3}, {5000, 5000}},
        // The flexes' ratios kept, as the rows' cells keep them.
        {{5, 2, 1, 2, 2}, {5000, 2000, 1000, 2000, 2000}},
        {{1, 3, 4, 2, 2, 2, 2, 2, 2}, {1000, 3000, 4000, 2000, 2000, 2000, 2000, 2000, 2000}},
        {{8, 5, 5, 4, 6, 4, 4, 5, 5, 5, 4, 4},
         {2000, 1250, 1250, 1000, 1500, 1000, 1000, 1250, 1250, 1250, 1000, 1000}},
        {{30, 1}, {9333, 1000}},
        {{9, 1}, {9000, 1000}},
        {std::vector<int>(12, 1), std::vector<int>(12, 1000)},
    };
    for (const auto& c : cases) EXPECT_EQ(defaultColumnWidths(c.flexes), c.widths) << c.flexes.size();
}

TEST(WindowsTableColumns, StoredWidthsIgnore10000) {
    MapLayoutScope scope(true);
    scope.widths["table_1_1_c0"] = {0, 3000};
    scope.widths["table_1_1_c1"] = {1, 10000};
    EXPECT_EQ(storedColumnWidths(scope, "table_1_1", {1, 1}), (std::vector<int>{3000, 5000}));
}

TEST(WindowsTableColumns, ResizeKeepsPairSumAndLimits) {
    const struct {
        int index;
        double dx;
        std::optional<std::pair<int, int>> pair;
    } cases[] = {
        {0, 100, std::make_pair(6000, 4000)},   // 100 px of 1000 is 1000 units
        {0, -5000, std::make_pair(100, 9900)},  // far left
        {0, 5000, std::make_pair(9900, 100)},   // far right
        {1, 10, std::nullopt},                  // the last column has no right neighbour
        {-1, 10, std::nullopt},
    };
    for (const auto& c : cases) {
        MapLayoutScope scope(true);
        resizeWindowsTableColumn(scope, c.index, "table_1_1", {1, 1}, 1000, c.dx);
        if (!c.pair) {
            EXPECT_EQ(scope.saves, 0);
            continue;
        }
        EXPECT_EQ(scope.widths["table_1_1_c0"], std::make_pair(0, c.pair->first));
        EXPECT_EQ(scope.widths["table_1_1_c1"], std::make_pair(1, c.pair->second));
    }
    MapLayoutScope scope(true);
    resizeWindowsTableColumn(scope, 0, "table_1_1", {1, 1}, 0, 10);
    EXPECT_EQ(scope.saves, 0);
}

TEST(WindowsTableColumns, WideTablesClampTo10000) {
    // Twenty columns: a total of 20000, so a pair can hold 2000 + 1000 and
    // more after earlier moves; a stored width never passes 10000.
    MapLayoutScope scope(true);
    const std::vector<int> flexes(20, 1);
    scope.widths["table_c_c0"] = {0, 9500};
    scope.widths["table_c_c1"] = {1, 9500};
    resizeWindowsTableColumn(scope, 0, "table_c", flexes, 100, 50);
    EXPECT_EQ(scope.widths["table_c_c0"].second, 10000);
    EXPECT_EQ(scope.widths["table_c_c1"].second, 9000);
}

TEST(WindowsTableColumns, ResetStores10000ForEveryColumn) {
    MapLayoutScope scope(true);
    scope.widths["k_c0"] = {0, 300};
    resetWindowsTableColumns(scope, "k", 3);
    EXPECT_EQ(scope.widths.size(), 3u);
    EXPECT_EQ(scope.widths["k_c2"], std::make_pair(2, 10000));
    EXPECT_EQ(storedColumnWidths(scope, "k", {2, 1, 1}), defaultColumnWidths({2, 1, 1}));
}

TEST(WindowsTableColumns, PixelWidthsKeepEachColumnAtItsMinimum) {
    struct Case {
        std::vector<int> shares;
        std::vector<int> minimums;
        int width;
        std::vector<int> widths;
    };
    const std::vector<Case> cases = {
        {{2, 1, 1}, {}, 400, {200, 100, 100}},             // no minimums: the shares
        {{1, 1, 1}, {}, 100, {33, 34, 33}},                // edges rounded where they lie
        {{4, 1, 1}, {0, 120, 0}, 600, {384, 120, 96}},     // one held, the others share the rest
        {{4, 1, 1}, {0, 120, 110}, 600, {370, 120, 110}},  // holding one pushes another below its own
        {{1, 1}, {300, 300}, 400, {300, 300}},             // wider than the room: scrolls
        {{1, 1, 1}, {0, 0, 500}, 400, {0, 0, 500}},        // one minimum takes it all
        {{3, 1}, {100, 100}, 800, {600, 200}},             // room enough: minimums change nothing
    };
    for (const Case& c : cases) EXPECT_EQ(tableColumnPixelWidths(c.shares, c.minimums, c.width), c.widths) << c.width;
}

// Where the minimums together do not fit, the columns that give way take
// 0 px and the others share the room; where they fit, nothing gives way.
TEST(WindowsTableColumns, ColumnsThatGiveWayLeaveOnlyWhereTheMinimumsDoNotFit) {
    struct Case {
        std::vector<int> minimums;
        std::vector<bool> givesWay;
        int width;
        std::vector<int> widths;
        int minimum;
    };
    const std::vector<Case> cases = {
        {{100, 100, 100}, {false, true, false}, 300, {100, 100, 100}, 200},  // all fit: all shown
        {{100, 100, 100}, {false, true, false}, 299, {150, 0, 149}, 200},    // one short: it gives way
        {{100, 100, 100}, {false, true, false}, 150, {100, 0, 100}, 200},    // the others still scroll
        {{100, 100, 100}, {}, 150, {100, 100, 100}, 300},                    // none gives way: scrolls
        {{100, 100, 100}, {true, true, true}, 250, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tableColumnPixelWidths({1, 1, 1}, c.minimums, c.width, c.givesWay), c.widths) << c.width;
        EXPECT_EQ(tableColumnsMinimumWidth(c.minimums, c.givesWay), c.minimum) << c.width;
    }
}

// A sortable heading narrower than its words and arrow side by side takes
// its arrow under a one-line title, or after the second line of a left-aligned
// one: its minimum is less than the longest word and the arrow beside it, and
// at that minimum no word is cut and the arrow stays inside the cell.
TEST(WindowsTableHeaderView, AHeadingsArrowGoesUnderOrAfterItsWordsInANarrowColumn) {
    for (const auto& [title, alignment] : {std::pair{QStringLiteral("Велосипеды"), Qt::AlignLeft},
                                           std::pair{QStringLiteral("Запчасти сумма"), Qt::AlignLeft},
                                           std::pair{QStringLiteral("Сумма"), Qt::AlignRight}}) {
        SCOPED_TRACE(title.toStdString());
        const WindowsTableColumn column{title, 1, QStringLiteral("key"), alignment | Qt::AlignVCenter};
        const int beside = 4 + 14;  // the arrow and the gap before it
        const int minimum = windowsTableNarrowHeadingWidth(column);
        EXPECT_LT(minimum, windowsTableHeadingWidth(column, false) + beside);
        EXPECT_GE(minimum, windowsTableHeadingWidth(column, false));
        WindowsTableHeaderOptions options;
        options.columns = {column};
        options.onSort = [](const QString&) {};
        options.actionsColumn = false;
        QWidget root;
        auto* layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* header = new WindowsTableHeader(options);
        layout->addWidget(header);
        root.resize(kTableLeadingBox + minimum, 40);
        root.show();
        QApplication::processEvents();
        auto* title_ = header->findChild<ElidedWordsLabel*>(QStringLiteral("windows_table_header_title"));
        auto* arrow = header->findChild<QWidget*>(QStringLiteral("windows_table_sort_icon"));
        ASSERT_NE(title_, nullptr);
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(title_->text(), title);
        const QRect cell = title_->parentWidget()->rect();
        EXPECT_TRUE(cell.contains(arrow->geometry()));
        EXPECT_TRUE(cell.contains(title_->geometry()));
        // Two lines at most: the arrow on the second, under the first.
        const int line = title_->fontMetrics().lineSpacing();
        EXPECT_GE(arrow->geometry().top(), title_->geometry().top() + line / 2);
        EXPECT_LE(arrow->geometry().bottom(), title_->geometry().top() + 2 * line + 2);
    }
}

WindowsTableHeaderOptions clientColumns(std::function<void(const QString&)> onSort = {}) {
    WindowsTableHeaderOptions options;
    options.columns = {{"ФИО", 5, QString("name")},
                       {"Телефон", 2, QString("phone")},
                       {"Карта", 1, QString("card")},
                       {"Чёрный список", 2, QString("blacklist")},
                       {"Создан", 2, QString("created"), Qt::AlignRight}};
    options.sortKey = QString("name");
    options.ascending = true;
    options.onSort = std::move(onSort);
    return options;
}

struct HeaderFixture {
    HeaderFixture(std::shared_ptr<MapLayoutScope> scope, WindowsTableHeaderOptions options) {
        if (scope)
            root = std::make_unique<LayoutPanelScopeHost>(scope);
        else
            root = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(root.get());
        column->setContentsMargins(0, 0, 0, 0);
        header = new WindowsTableHeader(std::move(options));
        column->addWidget(header);
        column->addStretch(1);
        root->resize(1110, 60);  // 1000 px for the columns
        root->show();
        QApplication::processEvents();
    }
    std::unique_ptr<QWidget> root;
    WindowsTableHeader* header = nullptr;
};

void dragBy(QWidget* handle, int dx) {
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, start);
    // One move far past the edge, as a fast drag gives.
    QMouseEvent move(QEvent::MouseMove, QPointF(start.x() + dx, start.y()),
                     handle->mapToGlobal(QPointF(start.x() + dx, start.y())), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, QPoint(start.x() + dx, start.y()));
}

TEST(WindowsTableHeaderView, DraggingABorderFarLeftLeavesTheColumnAt100) {
    auto scope = std::make_shared<MapLayoutScope>(true);
    HeaderFixture f(scope, clientColumns());
    auto* handle = f.header->findChild<QWidget*>("resize_windows_table_table_5_2_1_2_2_1");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(f.header->findChild<QWidget*>("resize_windows_table_table_5_2_1_2_2_4"), nullptr);
    dragBy(handle, -3000);
    EXPECT_EQ(scope->widths["table_5_2_1_2_2_c1"], std::make_pair(1, 100));
    EXPECT_EQ(scope->widths["table_5_2_1_2_2_c2"], std::make_pair(2, 2000 + 1000 - 100));
    // The header shows the stored widths at once.
    EXPECT_EQ(f.header->shownWidths(), (std::vector<int>{5000, 100, 2900, 2000, 2000}));
}

TEST(WindowsTableHeaderView, ActionsColumnMakesTheSameDragMoveFurther) {
    const auto widthAfterDrag = [](bool actions) {
        auto scope = std::make_shared<MapLayoutScope>(true);
        WindowsTableHeaderOptions options = clientColumns();
        options.actionsColumn = actions;
        HeaderFixture f(scope, options);
        dragBy(f.header->findChild<QWidget*>("resize_windows_table_table_5_2_1_2_2_0"), 50);
        return scope->widths["table_5_2_1_2_2_c0"].second;
    };
    EXPECT_GT(widthAfterDrag(true), widthAfterDrag(false));
    EXPECT_GT(widthAfterDrag(false), 5000);
}

TEST(WindowsTableHeaderView, ResetButtonRestoresDefaults) {
    auto scope = std::make_shared<MapLayoutScope>(true);
    scope->widths["table_5_2_1_2_2_c0"] = {0, 2000};
    HeaderFixture f(scope, clientColumns());
    EXPECT_EQ(f.header->shownWidths()[0], 2000);
    auto* reset = f.header->findChild<QToolButton*>("reset_windows_table_columns_table_5_2_1_2_2");
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->toolTip(), "Вернуть ширину столбцов по умолчанию");
    EXPECT_FALSE(reset->icon().isNull()) << "the drawn return, not a font sign";
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(f.header->shownWidths(), defaultColumnWidths({5, 2, 1, 2, 2}));
}

TEST(WindowsTableHeaderView, OutsideAScopeShowsRawFlexesAndNoEditing) {
    HeaderFixture f(nullptr, clientColumns());
    EXPECT_EQ(f.header->shownWidths(), (std::vector<int>{5, 2, 1, 2, 2}));
    EXPECT_EQ(f.header->findChild<QWidget*>("reset_windows_table_columns_table_5_2_1_2_2"), nullptr);
    EXPECT_EQ(f.header->findChild<QWidget*>("resize_windows_table_table_5_2_1_2_2_0"), nullptr);
    // A scope that is not editing gives stored widths without handles.
    auto scope = std::make_shared<MapLayoutScope>(false);
    HeaderFixture g(scope, clientColumns());
    EXPECT_EQ(g.header->shownWidths(), defaultColumnWidths({5, 2, 1, 2, 2}));
    EXPECT_EQ(g.header->findChild<QWidget*>("resize_windows_table_table_5_2_1_2_2_0"), nullptr);
}

// The rows of a table lie under its headings after a person moved a border,
// and where the columns' minimums are wider than the window, header and rows
// are both as wide as the minimums.
TEST(WindowsTableHeaderView, TheRowsFollowTheWidthsAPersonGaveAndTheColumnsMinimums) {
    auto scope = std::make_shared<MapLayoutScope>(true);
    WindowsTableHeaderOptions options = clientColumns();
    options.tableKey = "clients";
    HeaderFixture f(scope, options);
    auto* rows = new QWidget(f.root.get());
    DataListRow row;
    row.tableKey = QStringLiteral("clients");
    for (const int flex : {5, 2, 1, 2, 2}) row.cells.push_back({{QStringLiteral("x")}, flex});
    row.contextActions = {{QStringLiteral("details"), QStringLiteral("Открыть детали")}};
    const auto headingsAndCells = [&] {
        std::vector<std::pair<int, int>> xs;
        const std::vector<QRect> cells = dataListCellRects(row, QRect(0, 0, f.header->width(), 64), rows);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const auto* heading =
                f.header->findChild<QWidget*>(QStringLiteral("windows_table_header_cell_clients_%1").arg(i));
            xs.emplace_back(heading != nullptr ? heading->mapTo(f.header, QPoint(0, 0)).x() : -1, cells[i].x());
        }
        return xs;
    };
    dragBy(f.header->findChild<QWidget*>("resize_windows_table_clients_0"), -150);
    ASSERT_EQ(scope->widths.count("clients_c0"), 1u);
    for (const auto& [heading, cell] : headingsAndCells()) EXPECT_EQ(heading, cell);

    options.columns[1].minimumWidth = 700;
    options.columns[3].minimumWidth = 500;
    HeaderFixture narrow(nullptr, options);
    row.cells[1].minimumWidth = 700;
    row.cells[3].minimumWidth = 500;
    EXPECT_EQ(narrow.header->minimumSizeHint().width(), dataListRowMinimumWidth(row));
    EXPECT_GE(dataListRowMinimumWidth(row), 54 + 1200 + 56);
}

// The frame builds its scope anew around the kept screen when the layout
// editor closes: the header placed under the new scope drops its handles,
// and gains them again under an editing one.
TEST(WindowsTableHeaderView, PlacedUnderAScopeThatStoppedEditingItDropsItsHandles) {
    HeaderFixture f(std::make_shared<MapLayoutScope>(true), clientColumns());
    ASSERT_NE(f.header->findChild<QWidget*>("resize_windows_table_table_5_2_1_2_2_0"), nullptr);
    const auto placeUnder = [&f](bool editing) {
        auto host = std::make_unique<LayoutPanelScopeHost>(std::make_shared<MapLayoutScope>(editing));
        auto* column = new QVBoxLayout(host.get());
        column->addWidget(f.header);
        host->resize(1110, 60);
        host->show();
        QApplication::processEvents();
        return host;
    };
    std::unique_ptr<LayoutPanelScopeHost> done = placeUnder(false);
    EXPECT_EQ(f.header->findChild<QWidget*>("resize_windows_table_table_5_2_1_2_2_0"), nullptr);
    EXPECT_EQ(f.header->findChild<QWidget*>("reset_windows_table_columns_table_5_2_1_2_2"), nullptr);
    EXPECT_EQ(f.header->shownWidths(), defaultColumnWidths({5, 2, 1, 2, 2}));
    std::unique_ptr<LayoutPanelScopeHost> again = placeUnder(true);
    EXPECT_NE(f.header->findChild<QWidget*>("resize_windows_table_table_5_2_1_2_2_0"), nullptr);
    again->layout()->removeWidget(f.header);
    f.header->setParent(nullptr);
    delete f.header;
}

TEST(WindowsTableHeaderView, SortableTitlesCallOnSortWithTheirKey) {
    std::vector<QString> sorted;
    HeaderFixture f(nullptr, clientColumns([&](const QString& key) { sorted.push_back(key); }));
    auto* name = f.header->findChild<WindowsTableHeaderCell*>("windows_table_header_cell_table_5_2_1_2_2_0");
    auto* phone = f.header->findChild<WindowsTableHeaderCell*>("windows_table_header_cell_table_5_2_1_2_2_1");
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->sorted());
    EXPECT_EQ(name->toolTip(), "Сортировать по убыванию");
    EXPECT_EQ(phone->toolTip(), "Сортировать");
    QTest::mouseClick(phone, Qt::LeftButton);
    EXPECT_EQ(sorted, (std::vector<QString>{"phone"}));
    // Without a callback nothing is sortable.
    HeaderFixture g(nullptr, clientColumns());
    auto* plain = g.header->findChild<WindowsTableHeaderCell*>("windows_table_header_cell_table_5_2_1_2_2_1");
    EXPECT_FALSE(plain->sortable());
    EXPECT_TRUE(plain->toolTip().isEmpty());
}

// The header's titles and sort arrows take their look from the header's one
// sheet (Qt parses and matches every widget's own sheet apart, two a sortable
// column), and a theme switch gives the header the look of one built in the
// new theme: the sorted title and arrow, the others, an unsortable header;
// bare and under the theme's own sheet, as in the window.
TEST(WindowsTableHeaderView, TheCellsTakeTheHeadersOneSheetAndATurnedThemeLooksAsBuiltInIt) {
    const auto build = [](bool themed, bool sortable) {
        auto f = std::make_unique<HeaderFixture>(
            nullptr, clientColumns(sortable ? [](const QString&) {} : std::function<void(const QString&)>{}));
        if (themed) applyActiveTheme(f->root.get());
        testing::fillWithPageBackground(*f->root);
        QApplication::processEvents();
        return f;
    };
    for (const bool themed : {false, true})
        for (const bool sortable : {true, false})
            for (const bool fromDark : {false, true}) {
                SCOPED_TRACE(std::string(themed ? "themed " : "bare ") + (sortable ? "sortable " : "plain ") +
                             (fromDark ? "dark to light" : "light to dark"));
                setAppDarkMode(fromDark);
                std::unique_ptr<HeaderFixture> turned = build(themed, sortable);
                for (WindowsTableHeaderCell* cell : turned->header->findChildren<WindowsTableHeaderCell*>()) {
                    EXPECT_TRUE(cell->styleSheet().isEmpty());
                    for (QWidget* part : cell->findChildren<QWidget*>())
                        EXPECT_TRUE(part->styleSheet().isEmpty()) << part->objectName().toStdString();
                }
                const QImage before = turned->root->grab().toImage();
                setAppDarkMode(!fromDark);
                QApplication::processEvents();
                const QImage shot = turned->root->grab().toImage();
                EXPECT_NE(shot, before);
                const QImage built = build(themed, sortable)->root->grab().toImage();
                EXPECT_EQ(shot, built);
                EXPECT_TRUE(built.save(
                    testing::screenshotPath(QStringLiteral("windows_table_header_") + (themed ? "themed_" : "bare_") +
                                            (sortable ? "sortable_" : "plain_") + (fromDark ? "light" : "dark"))));
            }
    setAppDarkMode(false);
}

TEST(WindowsTableHeaderView, Screenshots) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        auto scope = std::make_shared<MapLayoutScope>(true);
        HeaderFixture f(scope, clientColumns([](const QString&) {}));
        testing::fillWithPageBackground(*f.root);
        EXPECT_TRUE(testing::saveScreenshot(
            *f.root, dark ? "windows_table_header_editing_dark" : "windows_table_header_editing_light"));
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
