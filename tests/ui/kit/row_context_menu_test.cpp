#include "ui/kit/row_context_menu.h"
#include "support/async_test.h"

#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace nurv {
namespace {

// A click on each kind of entry reaches the row's handler with its id:
// plain entries, and the coloured (destructive, emphasised) widget entries.
TEST(RowContextMenuChoice, EveryEntryKindReachesTheHandler) {
    const std::vector<RowContextAction> actions = {
        {.id = QStringLiteral("details"), .label = QStringLiteral("Открыть")},
        {.id = QStringLiteral("issue"), .label = QStringLiteral("Выдать"), .emphasised = true},
        {.id = QStringLiteral("cancel"), .label = QStringLiteral("Отменить"), .destructive = true},
    };
    for (const RowContextAction& chosen : actions) {
        SCOPED_TRACE(chosen.id.toStdString());
        QWidget window;
        window.resize(600, 400);
        window.show();
        QString received;
        bool closed = false;
        QMenu* menu = showRowContextMenu(
            actions, &window, [&](const QString& id) { received = id; }, window.mapToGlobal(QPoint(20, 20)),
            [&] { closed = true; });
        ASSERT_NE(menu, nullptr);
        auto* entry = menu->findChild<QAction*>(QStringLiteral("context-action-") + chosen.id);
        ASSERT_NE(entry, nullptr);
        if (auto* widgetEntry = qobject_cast<QWidgetAction*>(entry)) {
            ASSERT_NE(widgetEntry->defaultWidget(), nullptr);
            QTest::mouseClick(widgetEntry->defaultWidget(), Qt::LeftButton);
        } else {
            ASSERT_FALSE(chosen.destructive || chosen.emphasised);
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
        }
        ASSERT_TRUE(testing::spinUntil([&] { return closed; }));
        EXPECT_EQ(received, chosen.id);
    }
}

// The leftmost column of `row` in `image` from `from` on that is not the
// row's own background (sampled at its left edge), -1 when there is none.
int firstInkColumn(const QImage& image, const QRect& row, int from) {
    const QColor background = image.pixelColor(row.left() + 2, row.center().y());
    for (int x = std::max(from, row.left() + 2); x < row.right(); ++x)
        for (int y = row.top() + row.height() / 4; y < row.bottom() - row.height() / 4; ++y) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) >
                120)
                return x;
        }
    return -1;
}

// The entries' first drawn column (their icon where they have one) and,
// with icons, their label's, each in one column across the entry kinds.
void expectEntriesInOneColumn(const std::vector<RowContextAction>& actions) {
    QWidget window;
    window.resize(600, 400);
    window.show();
    QMenu* menu = showRowContextMenu(actions, &window, [](const QString&) {}, window.mapToGlobal(QPoint(20, 20)), {});
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testing::spinUntil([&] { return menu->isVisible(); }));
    const QImage image = menu->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    const bool icons = !actions.front().icon.isNull();
    std::vector<int> starts;
    std::vector<int> labels;
    for (const RowContextAction& action : actions) {
        auto* entry = menu->findChild<QAction*>(QStringLiteral("context-action-") + action.id);
        ASSERT_NE(entry, nullptr) << action.id.toStdString();
        const QRect geometry = menu->actionGeometry(entry);
        const QRect row(static_cast<int>(geometry.left() * scale), static_cast<int>(geometry.top() * scale),
                        static_cast<int>(geometry.width() * scale), static_cast<int>(geometry.height() * scale));
        starts.push_back(firstInkColumn(image, row, 0));
        EXPECT_GT(starts.back(), 0) << action.id.toStdString();
        if (icons) labels.push_back(firstInkColumn(image, row, starts.back() + static_cast<int>(20 * scale)));
    }
    for (std::size_t i = 1; i < starts.size(); ++i) {
        EXPECT_NEAR(starts[i], starts[0], 1.5 * scale) << actions[i].id.toStdString();
        if (icons) {
            EXPECT_NEAR(labels[i], labels[0], 1.5 * scale) << actions[i].id.toStdString() << "'s label";
        }
    }
    menu->close();
}

// The painted (destructive, emphasised) entries' labels, and their icons in
// a menu with icons, start in the plain entries' column, as drawn (the red
// ones stood 8 px left of the rest, their icons 8 px right).
TEST(RowContextMenuLook, EveryKindOfEntryStartsItsLabelInOneColumn) {
    QPixmap square(18, 18);
    square.fill(Qt::black);
    for (const QIcon& icon : {QIcon(), QIcon(square)}) {
        SCOPED_TRACE(icon.isNull() ? "without icons" : "with icons");
        std::vector<RowContextAction> actions = {
            {.id = QStringLiteral("open"), .label = QStringLiteral("Открыть")},
            {.id = QStringLiteral("issue"), .label = QStringLiteral("Оформить"), .emphasised = true},
            {.id = QStringLiteral("cancel"), .label = QStringLiteral("Отменить"), .destructive = true},
            {.id = QStringLiteral("again"), .label = QStringLiteral("Обновить")},
        };
        for (RowContextAction& action : actions) action.icon = icon;
        expectEntriesInOneColumn(actions);
    }
}

// The submenu entry's look: the danger colour only while destructive and
// enabled, the hover background, 45 % opacity and no click while disabled,
// the icon only when the action has one.
TEST(PopupSubmenuEntryLook, ColourOpacityAndClickFollowTheAction) {
    const QColor danger(200, 40, 40), hover(240, 240, 240);
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::black);
    struct Case {
        bool enabled;
        bool destructive;
        bool hovered;
        bool withIcon;
        std::optional<QColor> content;
        std::optional<QColor> background;
        double opacity;
    };
    const Case cases[] = {
        {true, true, false, true, danger, std::nullopt, 1.0},
        {false, true, false, true, std::nullopt, std::nullopt, 0.45},
        {false, false, true, false, std::nullopt, hover, 0.45},
        {true, false, true, false, std::nullopt, hover, 1.0},
    };
    for (const Case& c : cases) {
        PopupSubmenuEntry entry;
        entry.action.enabled = c.enabled;
        entry.action.destructive = c.destructive;
        if (c.withIcon) entry.action.icon = QIcon(pixmap);
        PopupSubmenuEntryState state;
        state.hovered = c.hovered;
        const PopupSubmenuEntryLook look = popupSubmenuEntryLook(entry, state, danger, hover);
        EXPECT_EQ(look.content, c.content);
        EXPECT_EQ(look.background, c.background);
        EXPECT_DOUBLE_EQ(look.opacity, c.opacity);
        EXPECT_EQ(look.clickable, c.enabled);
        EXPECT_EQ(look.showsIcon, c.withIcon);
    }
}

TEST(PopupSubmenuEntryLook, TheNestedMenuOpensOnceAndNeverForADisabledOrEmptyAction) {
    RowContextAction status{.id = QStringLiteral("status"), .label = QStringLiteral("Статус")};
    status.nested = {{.id = QStringLiteral("status_repair"), .label = QStringLiteral("В ремонте")}};
    PopupSubmenuEntryState state;
    EXPECT_TRUE(openNestedActionMenu(state, status));
    EXPECT_TRUE(state.open);
    EXPECT_FALSE(openNestedActionMenu(state, status)) << "no second menu while open";
    PopupSubmenuEntryState closed;
    RowContextAction disabled = status;
    disabled.enabled = false;
    EXPECT_FALSE(openNestedActionMenu(closed, disabled));
    RowContextAction empty = status;
    empty.nested.clear();
    EXPECT_FALSE(openNestedActionMenu(closed, empty));
    EXPECT_FALSE(closed.open);
}

// A disabled entry with nested actions answers no click: its menu stays shut.
TEST(PopupSubmenuEntryLook, ADisabledSubmenuEntryOpensNoMenu) {
    QWidget window;
    window.resize(600, 400);
    window.show();
    RowContextAction status{.id = QStringLiteral("status"), .label = QStringLiteral("Статус"), .enabled = false};
    status.nested = {{.id = QStringLiteral("status_repair"), .label = QStringLiteral("В ремонте")}};
    QString received;
    QMenu* menu = showRowContextMenu(
        {status}, &window, [&](const QString& id) { received = id; }, window.mapToGlobal(QPoint(20, 20)));
    ASSERT_NE(menu, nullptr);
    QMenu* submenu = menu->findChild<QMenu*>(QStringLiteral("context-submenu-status"));
    ASSERT_NE(submenu, nullptr);
    const QPoint at = menu->actionGeometry(submenu->menuAction()).center();
    QTest::mouseMove(menu, at);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
    testing::spinPending();
    EXPECT_FALSE(submenu->isVisible());
    menu->close();
    testing::spinPending();
    EXPECT_TRUE(received.isEmpty());
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

// The row menu's longest entries («Переместить на другую точку» with its
// icon, plain and emphased) fit the menu's room whole: the menu wants no
// more than it is given, so no label is cut with «…».
TEST(RowContextMenuRoom, TheLongestEntriesFitTheMenuWhole) {
    QPixmap mark(18, 18);
    mark.fill(Qt::darkGray);
    for (const bool emphasised : {false, true}) {
        SCOPED_TRACE(emphasised ? "emphasised" : "plain");
        QWidget window;
        window.resize(1600, 900);
        window.show();
        const std::vector<RowContextAction> actions = {
            {.id = QStringLiteral("open"), .label = QStringLiteral("Открыть карточку"), .icon = QIcon(mark)},
            {.id = QStringLiteral("transfer"),
             .label = QStringLiteral("Переместить на другую точку"),
             .icon = QIcon(mark),
             .emphasised = emphasised},
        };
        QMenu* menu = showRowContextMenu(
            actions, &window, [](const QString&) {}, window.mapToGlobal(QPoint(20, 20)), [] {});
        ASSERT_NE(menu, nullptr);
        testing::spinPending();
        EXPECT_LE(menu->sizeHint().width(), menu->width());
        auto* entry = menu->findChild<QAction*>(QStringLiteral("context-action-transfer"));
        ASSERT_NE(entry, nullptr);
        if (auto* widgetEntry = qobject_cast<QWidgetAction*>(entry)) {
            QFont bold = widgetEntry->defaultWidget()->font();
            bold.setBold(true);
            EXPECT_LE(QFontMetrics(bold).horizontalAdvance(entry->text()),
                      widgetEntry->defaultWidget()->width() - 16 - 26 - 16);
        }
        menu->close();
        testing::spinPending();
    }
}

}  // namespace
}  // namespace nurv
