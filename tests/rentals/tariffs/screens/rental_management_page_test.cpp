// The rental management page over a registry holding a catalog: what it
// lists, the one changed category each action hands to the save, the
// refusals it shows instead of saving, and the new category dialog.

#include "rentals/tariffs/screens/rental_management_page.h"

#include "cache/records/projections/stored_inventory_category_registry.h"
#include "core/database/main_database.h"
#include "rentals/tariffs/category_changes.h"
#include "rentals/tariffs/screens/new_category_dialog.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include "rental_management_page_fixture.h"
#include "ui_screenshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

TEST_F(RentalManagementPageTest, ListsSystemCategoriesThenMainCategoriesWithTheCatalogVersion) {
    open();
    // "adult" is in the catalog, so only "sup" is a system category.
    EXPECT_NE(find<QWidget>(QStringLiteral("system-category-sup")), nullptr);
    EXPECT_EQ(find<QWidget>(QStringLiteral("system-category-adult")), nullptr);
    EXPECT_NE(find<QWidget>(QStringLiteral("category-row-adult")), nullptr);
    // Extras are shown inside their main category, not in the list.
    EXPECT_EQ(find<QWidget>(QStringLiteral("category-row-") + QString::fromLatin1(kHelmetCategory)), nullptr);
    auto* version = find<QLabel>(QStringLiteral("rental-management-version"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("Категории и тарифы · версия 7"));

    // The helmets, checked above to be absent from the list, are expected once the category is
    // open, and under another prefix: "category-row-" names a row of the list, "subcategory-" an
    // entry inside the category.
    click(QStringLiteral("category-open-adult"));
    EXPECT_NE(find<QWidget>(QStringLiteral("category-detail")), nullptr);
    EXPECT_NE(find<QWidget>(QStringLiteral("subcategory-") + QString::fromLatin1(kHelmetCategory)), nullptr);
    EXPECT_NE(find<QCheckBox>(QStringLiteral("tariff-enabled-ct_adult_daily")), nullptr);
}

// The save receives the whole category, not just the switched tariff, so the test also checks that
// the second tariff and the price variant with its bike come through untouched. The second half
// uses a category with one tariff, where the same click has to be turned down.
TEST_F(RentalManagementPageTest, SwitchingATariffOffSavesTheCategoryUnlessItIsTheLastEnabledOne) {
    open();
    click(QStringLiteral("category-open-adult"));
    auto* hourly = find<QCheckBox>(QStringLiteral("tariff-enabled-ct_adult_hourly"));
    ASSERT_NE(hourly, nullptr);
    hourly->click();
    ASSERT_EQ(saved.size(), 1U);
    EXPECT_EQ(saved[0].id, "adult");
    ASSERT_EQ(saved[0].tariffs.size(), 2U);
    EXPECT_FALSE(saved[0].tariffs[0].enabled);
    EXPECT_TRUE(saved[0].tariffs[1].enabled);
    ASSERT_EQ(saved[0].price_variants.size(), 1U);
    EXPECT_EQ(saved[0].price_variants[0].bike_ids, std::vector<std::string>{kVariantBike});
    EXPECT_TRUE(notices.empty());

    // The helmets have one tariff: switching it off is refused, nothing saved.
    click(QStringLiteral("subcategory-") + QString::fromLatin1(kHelmetCategory));
    auto* only = find<QCheckBox>(QStringLiteral("tariff-enabled-ct_helmet_hourly"));
    ASSERT_NE(only, nullptr);
    only->click();
    // Still the one save from the hourly tariff above; the refused click added none.
    EXPECT_EQ(saved.size(), 1U);
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_EQ(notices[0], kKeepOneEnabledTariffText);
    // The view is rebuilt from the unchanged catalog.
    auto* again = find<QCheckBox>(QStringLiteral("tariff-enabled-ct_helmet_hourly"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isChecked());
}

// saveFailure is raised as a std::runtime_error, and its text has to reach the notice unchanged.
// The category is found in saved all the same, which shows that the save was tried and not
// skipped.
TEST_F(RentalManagementPageTest, AFailedSaveIsShownAsANotice) {
    saveFailure = "Категории уже изменил другой сотрудник. Обнови категории и повтори сохранение.";
    open();
    auto* enabled = find<QCheckBox>(QStringLiteral("category-enabled-adult"));
    ASSERT_NE(enabled, nullptr);
    enabled->click();
    ASSERT_EQ(saved.size(), 1U);
    EXPECT_FALSE(saved[0].enabled);
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_EQ(notices[0], *saveFailure);
}

TEST_F(RentalManagementPageTest, AnEnglishRefusalOfTheSaveIsToldInRussianAndItsTextGoesToTheLog) {
    saveRefusal = "category revision is behind the registry";
    open();
    auto* enabled = find<QCheckBox>(QStringLiteral("category-enabled-adult"));
    ASSERT_NE(enabled, nullptr);
    enabled->click();
    flushDeletions();
    ASSERT_EQ(saved.size(), 1U);
    // The expected notice is made by the same function from a different English text, "x". The two
    // can be equal only if the notice does not depend on the refusal's wording, which is expected
    // in the log line instead.
    EXPECT_EQ(notices, std::vector<std::string>{stateRefusalForPerson(StateError("x"), "x")});
    EXPECT_EQ(logged,
              std::vector<std::string>{"rental category save failed: category revision is behind the registry"});
}

// Fills the new category dialog once it is shown and presses "Создать";
// a dialog still open after that is closed with its error line's text.
void fillNewCategoryDialog(const std::string& name, const std::string& regularPrice, std::string* error) {
    // Polls in the same way as whenShown: the timer fires on each turn of the loop until the
    // dialog is visible. The texts are captured by value because this function returns before the
    // dialog exists; error points to the caller's string, which must live until the click that
    // opens the dialog has returned.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, name, regularPrice, error] {
        NewCategoryDialog* dialog = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<NewCategoryDialog*>(widget); shown && shown->isVisible()) dialog = shown;
        if (dialog == nullptr) return;
        poll->deleteLater();
        // Stopped before the fields are filled and the button is pressed, so that a loop started
        // from there cannot run this a second time.
        poll->stop();
        const auto set = [dialog](const char* field, const std::string& text) {
            if (auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(field)))
                edit->setText(QString::fromStdString(text));
        };
        set("new-category-name", name);
        set("tariff-title", "Час");
        set("tariff-base-period", "60");
        set("tariff-extension-step", "30");
        set("tariff-regular-price", regularPrice);
        set("tariff-club-price", "270");
        set("tariff-extension-price", "150");
        set("tariff-extension-club-price", "120");
        dialog->findChild<QPushButton*>(QStringLiteral("new-category-create"))->click();
        // A dialog that accepted its input has closed by now; one still visible has refused it.
        // error is written only in that case, so after a success it keeps the caller's value.
        if (dialog->isVisible()) {
            auto* line = dialog->findChild<QLabel*>(QStringLiteral("new-category-error"));
            *error = line ? line->text().toStdString() : "no error line";
            dialog->reject();
        }
    });
    poll->start(0);
}

TEST_F(RentalManagementPageTest, TheNewCategoryDialogCreatesAnExtrasSubcategoryOrShowsWhatIsWrong) {
    open();
    click(QStringLiteral("category-open-adult"));
    std::string dialogError;
    // The name loses its extra spaces and becomes "Детские кресла". Prices are typed in roubles
    // and stored in kopecks, so 300 turns into 30000 and the filler's club price 270 into 27000;
    // the period 60 stays 60 minutes.
    fillNewCategoryDialog("  Детские   кресла ", "300", &dialogError);
    click(QStringLiteral("add-subcategory"));
    EXPECT_EQ(dialogError, "");
    ASSERT_EQ(saved.size(), 1U);
    // This reference is good only while saved does not grow, so its checks come before the second
    // attempt.
    const InventoryCategory& created = saved[0];
    EXPECT_EQ(created.name, "Детские кресла");
    EXPECT_EQ(created.parent_category_id, std::optional<std::string>("adult"));
    // rfind with position 0 returns 0 only when the id starts with "ic_"; the rest of the id is
    // not checked.
    EXPECT_EQ(created.id.rfind("ic_", 0), 0U);
    ASSERT_EQ(created.tariffs.size(), 1U);
    EXPECT_EQ(created.tariffs[0].regular_price_kopecks, 30000);
    EXPECT_EQ(created.tariffs[0].club_price_kopecks, 27000);
    EXPECT_EQ(created.tariffs[0].base_duration_minutes, 60);

    // A price that is not a sum keeps the dialog open with its reason.
    fillNewCategoryDialog("Кресла", "три рубля", &dialogError);
    click(QStringLiteral("add-subcategory"));
    EXPECT_EQ(saved.size(), 1U);
    EXPECT_EQ(dialogError, "Проверь обычную цену.");
}

TEST_F(RentalManagementPageTest, Screenshots) {
    for (bool dark : {false, true}) {
        setAppDarkMode(dark);
        // The page of the light pass is removed first, so the dark pass starts from a new page
        // showing the list and not from the category opened before.
        page.reset();
        open();
        applyActiveTheme(page.get());
        fillWithPageBackground(*page);
        // Rebuilt after the theme and background are applied, so that the list's widgets are made
        // under the new theme before the picture is taken.
        page->rebuild();
        flushDeletions();
        EXPECT_TRUE(saveScreenshot(*page, dark ? QStringLiteral("rental_management_categories_dark")
                                               : QStringLiteral("rental_management_categories_light")));
        click(QStringLiteral("category-open-adult"));
        EXPECT_TRUE(saveScreenshot(*page, dark ? QStringLiteral("rental_management_category_dark")
                                               : QStringLiteral("rental_management_category_light")));
    }
    // The mode belongs to the application and not to the page, so it is put back for the tests
    // that follow.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv::testing
