// Choosing an entry of «Списки и категории» leaves the scrolled area around
// the workspace where it was: the list stays under the pointer, and the new
// chosen entry holds the focus the pressed one had.

#include "navigation/settings/catalogs_workspace.h"

#include "support/async_test.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace nurv {
namespace {

// A page as tall as a catalogue's, its first field far below the entries.
QWidget* tallPage(const std::string& key) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addSpacing(1600);
    auto* field = new QLineEdit;
    field->setObjectName(QString::fromStdString("page-field-" + key));
    column->addWidget(field);
    return page;
}

std::vector<SettingsSectionItem> catalogueItems() {
    std::vector<SettingsSectionItem> items;
    for (const char* key : {"menu", "status", "payment_method", "expense_category", "referral_source"})
        items.push_back({key, "Справочники", key, QString(), [key] { return tallPage(key); }, true});
    return items;
}

QPushButton* shownTile(QWidget& root, const std::string& key) {
    for (QPushButton* tile : root.findChildren<QPushButton*>(QString::fromStdString("nurv-catalogs-entry-" + key)))
        if (tile->isVisible()) return tile;
    return nullptr;
}

TEST(CatalogsWorkspaceFocus, ChoosingAnEntryKeepsTheScrolledAreaAndTheListUnderThePointer) {
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* workspace = new CatalogsWorkspace(catalogueItems(), QString());
    area.setWidget(workspace);
    area.resize(900, 600);
    area.show();
    area.activateWindow();
    ASSERT_TRUE(testing::waitForWindowActive(&area));
    area.verticalScrollBar()->setValue(40);

    for (const char* key : {"status", "expense_category", "payment_method", "referral_source"}) {
        QPushButton* tile = shownTile(*workspace, key);
        ASSERT_NE(tile, nullptr) << key;
        const QPoint before = tile->mapTo(&area, tile->rect().center());
        tile->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, tile->rect().center());
        // The new entries and page are shown by the layout's queued calls.
        QApplication::processEvents();
        EXPECT_EQ(workspace->chosenKey(), key);
        EXPECT_EQ(area.verticalScrollBar()->value(), 40) << key;
        QPushButton* chosen = shownTile(*workspace, key);
        ASSERT_NE(chosen, nullptr) << key;
        EXPECT_EQ(chosen->mapTo(&area, chosen->rect().center()), before) << key;
        EXPECT_EQ(QApplication::focusWidget(), chosen) << key;
    }
}

}  // namespace
}  // namespace nurv
