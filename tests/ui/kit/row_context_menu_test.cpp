#include "ui/kit/row_context_menu.h"
#include "support/async_test.h"

#include <QMenu>
#include <QTest>
#include <QWidget>
#include <QWidgetAction>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace nurv
