/*
 * Opens, uses and closes drop-down menus in a real 800 by 600 window, through fields that are
 * clicked and through direct calls to the overlay. Animations advance only when a test steps the
 * driver, so a test can look at a menu while it is opening, open or closing. The closed state is
 * visible at once in menuOpen() and selectMenuIsOpen(), but the panel widget lives on until its
 * closing animation ends. At most one menu is open at a time across all fields, and each test
 * leaves through a teardown that dismisses it.
 */
#include "ui/fields/select_field.h"
#include "ui/fields/select_menu_overlay.h"
#include "ui/fields/select_menu_panel.h"
#include "ui/forms/labeled_choice_field.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui_screenshots.h"

#include "support/stepped_animation_driver.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>
#include "support/async_test.h"

namespace nurv {
namespace {

// The position in this list gives the row its object name, so "spb" is select-menu-item-1. The
// false on the last entry makes it a disabled item, which a test below relies on.
std::vector<SelectMenuItem> cityItems() {
    return {{QStringLiteral("msk"), QStringLiteral("Москва")},
            {QStringLiteral("spb"), QStringLiteral("Санкт-Петербург")},
            {QStringLiteral("kzn"), QStringLiteral("Казань"), false}};
}

// Shared by tests that need a shown window. The driver is declared before the window and therefore
// outlives the widgets whose animations it steps.
class SelectFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(window.get()));
    }
    void TearDown() override {
        // The order matters: the menu is dismissed while its window still exists, then 400 ms let
        // the closing animation finish, and only then is the window destroyed.
        dismissActiveDropdownMenu();
        driver.advanceMs(400);
        window.reset();
        setAppDarkMode(false);
    }

    // The window is the field's parent and owns it, so a test need not delete it. A null callback
    // yields a field that does not open, which is how a disabled one is made here.
    SelectField* addField(const QString& name, QRect geometry, std::optional<QVariant> value,
                          SelectField::ChangeCallback onChanged) {
        auto* field = new SelectField(std::move(value), cityItems(), std::move(onChanged), {}, window.get());
        field->setObjectName(name);
        field->setGeometry(geometry);
        field->show();
        return field;
    }
    SelectMenuPanel* panel() const {
        SelectMenuPanel* found = nullptr;
        for (auto* p : window->findChildren<SelectMenuPanel*>()) {
            // A closing panel is still a child of the window until its animation ends, so it is
            // passed over. The result is null when no menu is open.
            if (!p->closing()) found = p;
        }
        return found;
    }

    testing::SteppedAnimationDriver driver;
    std::unique_ptr<QWidget> window;
};

TEST_F(SelectFieldTest, ChoosingAnItemReportsItsValueAndClosesTheMenu) {
    std::vector<QVariant> changes;
    SelectField* field = addField(QStringLiteral("city"), {20, 20, 220, 46}, QStringLiteral("unknown"),
                                  [&](const QVariant& v) { changes.push_back(v); });
    EXPECT_EQ(field->shownText(), QString());  // a value that matches no item shows an empty line
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(field->menuOpen());
    ASSERT_NE(panel(), nullptr);
    driver.advanceMs(200);
    // The field covers y 20 up to 66, so the panel starts at 65, one pixel inside it.
    EXPECT_EQ(panel()->geometry().top(), 20 + 46 - 1);  // same width: overlaps the field's border

    // A disabled item cannot be chosen.
    QTest::mouseClick(panel()->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-2")), Qt::LeftButton);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(field->menuOpen());

    QTest::mouseClick(panel()->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-1")), Qt::LeftButton);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].toString(), QStringLiteral("spb"));
    // The field and the global state report closed before the driver moves. The 240 ms step below
    // is only for the panel widget, which closes in 160 ms.
    EXPECT_FALSE(field->menuOpen());
    EXPECT_FALSE(selectMenuIsOpen());
    driver.advanceMs(240);
    EXPECT_TRUE(window->findChildren<SelectMenuPanel*>().isEmpty());  // removed after the closing animation
}

TEST_F(SelectFieldTest, OpeningASecondMenuClosesTheFirstWithoutAChoice) {
    std::vector<SelectMenuResult> first;
    // The anchor is given in global coordinates, hence mapToGlobal. The callback receives a result
    // even when nothing is chosen, with selected set to false.
    showSelectMenuOverlay(window.get(), std::nullopt, cityItems(),
                          QRect(window->mapToGlobal(QPoint(20, 20)), QSize(200, 40)), {},
                          [&](SelectMenuResult r) { first.push_back(r); });
    ASSERT_TRUE(selectMenuIsOpen());
    std::vector<SelectMenuResult> second;
    showSelectMenuOverlay(window.get(), std::nullopt, cityItems(),
                          QRect(window->mapToGlobal(QPoint(300, 20)), QSize(200, 40)), {},
                          [&](SelectMenuResult r) { second.push_back(r); });
    // Opening the second menu has already delivered the first one's result, with no animation step
    // in between. Exactly one entry shows that the callback ran once.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FALSE(first[0].selected);
    EXPECT_TRUE(second.empty());
    EXPECT_TRUE(selectMenuIsOpen());
    dismissActiveDropdownMenu();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_FALSE(second[0].selected);
    EXPECT_FALSE(selectMenuIsOpen());
    dismissActiveDropdownMenu();  // nothing open: nothing happens
    EXPECT_EQ(second.size(), 1u);
}

TEST_F(SelectFieldTest, ClickingTheFieldOfAnOpenMenuOrPressingEscapeClosesWithoutChoosing) {
    int changes = 0;
    SelectField* field =
        addField(QStringLiteral("city"), {20, 20, 220, 46}, std::nullopt, [&](const QVariant&) { ++changes; });
    QTest::mouseClick(field, Qt::LeftButton);
    driver.advanceMs(200);
    ASSERT_TRUE(field->menuOpen());
    // The press on the field only closes the menu: it does not open it again.
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_FALSE(field->menuOpen());
    EXPECT_FALSE(selectMenuIsOpen());
    EXPECT_EQ(changes, 0);
    // Lets the first panel finish closing and go away before the field is clicked again.
    driver.advanceMs(240);

    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_NE(panel(), nullptr);
    // The driver has not moved since the click, so Escape works while the menu is still at the
    // start of its opening animation.
    QTest::keyClick(panel(), Qt::Key_Escape);
    EXPECT_FALSE(field->menuOpen());
    EXPECT_EQ(changes, 0);
}

TEST_F(SelectFieldTest, APressBesideTheMenuClosesItAndStillReachesTheViewBeneath) {
    int changes = 0;
    SelectField* field =
        addField(QStringLiteral("city"), {20, 20, 220, 46}, std::nullopt, [&](const QVariant&) { ++changes; });
    auto* beside = new QPushButton(QStringLiteral("Рядом"), window.get());
    beside->setGeometry(500, 20, 120, 40);
    beside->show();
    int presses = 0;
    QObject::connect(beside, &QPushButton::clicked, [&] { ++presses; });
    QTest::mouseClick(field, Qt::LeftButton);
    driver.advanceMs(200);
    ASSERT_TRUE(field->menuOpen());
    // A press on the panel is the panel's own.
    QTest::mouseClick(panel(), Qt::LeftButton, {}, QPoint(panel()->width() / 2, 2));
    EXPECT_TRUE(field->menuOpen());
    // One click has two effects: it dismisses the menu, and it still arrives at the button as an
    // ordinary click.
    QTest::mouseClick(beside, Qt::LeftButton);
    EXPECT_FALSE(field->menuOpen());
    EXPECT_EQ(presses, 1);
    // While the menu closes further presses pass untouched and dismiss nothing more.
    QTest::mouseClick(beside, Qt::LeftButton);
    // The driver has not been stepped since the dismissal, so the panel is still in its closing
    // animation during this second click.
    EXPECT_EQ(presses, 2);
    EXPECT_FALSE(field->menuOpen());
    EXPECT_EQ(changes, 0);
}

TEST_F(SelectFieldTest, AFieldNearTheBottomOpensUpward) {
    // The field ends at 496, which leaves 600 - 496 - 8 = 96 px below after the window margin.
    // That is less than the 120 px that suffice, and there is far more room above.
    SelectField* low = addField(QStringLiteral("low"), {20, 450, 220, 46}, std::nullopt, [](const QVariant&) {});
    QTest::mouseClick(low, Qt::LeftButton);
    driver.advanceMs(200);
    EXPECT_TRUE(low->menuOpen());
    EXPECT_FALSE(low->menuOpensBelow());
    ASSERT_NE(panel(), nullptr);
    EXPECT_FALSE(panel()->placement().below);
    // QRect::bottom() is the last row inside the rectangle. A panel overlapping the field's top
    // border by one pixel therefore ends at row 450, not 449.
    EXPECT_LE(panel()->geometry().bottom(), 450);
    dismissActiveDropdownMenu();
    driver.advanceMs(240);

    // Only 50 px higher, the field ends at 446, and 600 - 446 - 8 = 146 px are enough to open
    // downward.
    SelectField* high = addField(QStringLiteral("high"), {20, 400, 220, 46}, std::nullopt, [](const QVariant&) {});
    QTest::mouseClick(high, Qt::LeftButton);
    EXPECT_TRUE(high->menuOpensBelow());  // 146 px below
}

TEST_F(SelectFieldTest, DisabledFieldDoesNotOpenAndDisposalClosesTheMenu) {
    SelectField* disabled = addField(QStringLiteral("off"), {20, 20, 220, 46}, std::nullopt, nullptr);
    QTest::mouseClick(disabled, Qt::LeftButton);
    EXPECT_FALSE(selectMenuIsOpen());

    SelectField* field = addField(QStringLiteral("on"), {20, 100, 220, 46}, std::nullopt, [](const QVariant&) {});
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_TRUE(selectMenuIsOpen());
    // Deleting the field must close its menu at once, since the check below runs without an
    // animation step or an event loop.
    delete field;
    EXPECT_FALSE(selectMenuIsOpen());
}

// The tariff picker of the booking and rental forms, as narrow as there,
// under the application's theme: every entry of the open list stands whole
// (all of its lines inside its row, every row inside the list).
TEST_F(SelectFieldTest, TheTariffListShowsEveryEntryWholeUnderTheTheme) {
    const std::vector<ChoiceOption> tariffs{
        {QStringLiteral("hourly"), QStringLiteral("Почасовой · тарифы категорий")},
        {QStringLiteral("daily"), QStringLiteral("Посуточный · тарифы категорий")},
        {QStringLiteral("night"), QStringLiteral("Ночь · тарифы категорий")},
        {QStringLiteral("mixed"), QStringLiteral("Основные / сохранённые тарифы категорий")},
    };
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        applyActiveTheme(window.get());
        auto* field = new LabeledChoiceField(
            "Тариф", "hourly", tariffs, true, [](const std::string&) {}, window.get());
        field->setGeometry(20, 20, 196, 66);
        field->show();
        QTest::mouseClick(field->dropDown(), Qt::LeftButton);
        // Well past the 220 ms opening, so the rows are measured at their final size and place.
        driver.advanceMs(400);
        ASSERT_NE(panel(), nullptr);
        auto* list = panel()->findChild<QScrollArea*>(QStringLiteral("select-menu-list"));
        ASSERT_NE(list, nullptr);
        for (std::size_t i = 0; i < tariffs.size(); ++i) {
            auto* row = panel()->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-%1").arg(i));
            ASSERT_NE(row, nullptr) << i;
            const QFontMetrics metrics(row->font());
            // The wrapping width is the row's width less 24 px, and the height of 10000 leaves the
            // number of lines free. A label whose lines add up to 34 px thus needs a row of at
            // least 54 px, given the 20 px added below.
            const QRect text =
                metrics.boundingRect(QRect(0, 0, row->width() - 24, 10000), Qt::TextWordWrap, tariffs[i].label);
            EXPECT_LE(text.height() + 20, row->height()) << i << " " << tariffs[i].label.toStdString();
            // Word wrap does not split a single long word, so the height check alone would miss a
            // word that sticks out sideways.
            EXPECT_LE(text.width(), row->width() - 24) << i;
            // The row's rectangle is moved into the viewport's coordinates. Lying wholly inside it
            // means that the entry is visible without scrolling.
            const QRect shown(row->mapTo(list->viewport(), QPoint(0, 0)), row->size());
            EXPECT_TRUE(list->viewport()->rect().contains(shown)) << i;
        }
        // The window shrinks for the picture only after the measurements. The size is not put
        // back, so the dark pass opens its menu in a 280 by 360 window.
        window->resize(280, 360);
        EXPECT_TRUE(testing::saveScreenshot(
            *window, dark ? QStringLiteral("select_menu_tariffs_dark") : QStringLiteral("select_menu_tariffs_light")));
        dismissActiveDropdownMenu();
        driver.advanceMs(400);
        delete field;
    }
    window->setStyleSheet(QString());
}

TEST_F(SelectFieldTest, ScreenshotsOfAnOpenMenu) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        // The plain window gets a page colour of its own for each mode, so the menu is pictured
        // against a matching background.
        window->setStyleSheet(dark ? QStringLiteral("background:#0F161D;") : QStringLiteral("background:#F4F7FA;"));
        SelectField* field =
            addField(QStringLiteral("city"), {20, 20, 240, 46}, QStringLiteral("spb"), [](const QVariant&) {});
        QTest::mouseClick(field, Qt::LeftButton);
        driver.advanceMs(200);
        window->resize(320, 260);
        EXPECT_TRUE(testing::saveScreenshot(
            *window, dark ? QStringLiteral("select_menu_dark") : QStringLiteral("select_menu_light")));
        dismissActiveDropdownMenu();
        driver.advanceMs(240);
        // Removed before the next pass, which puts a new field with the same name in the same
        // place.
        delete field;
    }
}

}  // namespace
}  // namespace nurv
