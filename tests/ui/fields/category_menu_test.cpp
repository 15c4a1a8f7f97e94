/*
 * Opens the category menu under a line edit and checks that a chosen name lands in that field and
 * that nothing happens without a usable one. A stepped driver stands in for real time, so a test
 * advances the opening animation itself before it clicks an item. The open menu is shared state
 * reached through free functions, and TearDown therefore dismisses it before the window goes.
 */
#include "ui/fields/category_menu.h"
#include "ui/fields/select_menu_overlay.h"
#include "ui/fields/select_menu_panel.h"

#include "support/stepped_animation_driver.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include "support/async_test.h"

namespace nurv {
namespace {

class CategoryMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(window.get()));
        field = new QLineEdit(QStringLiteral("Колёса"), window.get());
        field->setGeometry(20, 20, 160, 36);
        field->show();
    }
    void TearDown() override {
        dismissActiveDropdownMenu();
        // Runs the closing animation through while the window still exists, so no panel is left
        // half closed when its parent is destroyed.
        driver.advanceMs(400);
        window.reset();
    }
    // A closing panel may still be a child of the window while it animates, so those are skipped;
    // null means that no panel is open.
    SelectMenuPanel* panel() const {
        SelectMenuPanel* found = nullptr;
        for (auto* p : window->findChildren<SelectMenuPanel*>())
            if (!p->closing()) found = p;
        return found;
    }

    testing::SteppedAnimationDriver driver;
    std::unique_ptr<QWidget> window;
    QLineEdit* field = nullptr;
};

TEST_F(CategoryMenuTest, AChosenNameGoesIntoTheFieldFromAMenuUnderIt) {
    chooseProductCategoryFromMenu(field, {"Без категории", "Колёса", "Фляги"});
    ASSERT_TRUE(selectMenuIsOpen());
    driver.advanceMs(kSelectMenuOpenMs);
    ASSERT_NE(panel(), nullptr);
    EXPECT_GE(panel()->geometry().top(), field->geometry().bottom() - 1);
    EXPECT_GE(panel()->width(), kCategoryMenuWidth);
    // Item names count from zero, so item 2 is the third name, "Фляги".
    QTest::mouseClick(panel()->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-2")), Qt::LeftButton);
    EXPECT_EQ(field->text(), QStringLiteral("Фляги"));
    EXPECT_FALSE(selectMenuIsOpen());
}

TEST_F(CategoryMenuTest, AClosedMenuOrAGoneFieldLeavesEverythingAsItWas) {
    chooseProductCategoryFromMenu(field, {"Без категории"});
    dismissActiveDropdownMenu();
    EXPECT_EQ(field->text(), QStringLiteral("Колёса"));

    chooseProductCategoryFromMenu(field, {"Без категории"});
    driver.advanceMs(kSelectMenuOpenMs);
    QAbstractButton* item = panel()->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-0"));
    ASSERT_NE(item, nullptr);
    // The item was looked up beforehand, so the menu is still there to be clicked after its field
    // has been deleted.
    delete field;
    field = nullptr;
    QTest::mouseClick(item, Qt::LeftButton);  // no field to fill: nothing happens
    EXPECT_FALSE(selectMenuIsOpen());
}

TEST_F(CategoryMenuTest, AFieldNotOnScreenOpensNoMenu) {
    field->hide();
    chooseProductCategoryFromMenu(field, {"Без категории"});
    EXPECT_FALSE(selectMenuIsOpen());
    // A null field is treated like a hidden one: no menu opens.
    chooseProductCategoryFromMenu(nullptr, {"Без категории"});
    EXPECT_FALSE(selectMenuIsOpen());
}

}  // namespace
}  // namespace nurv
