// The control centre's rental categories page: the details line of each
// category, the settings map of the rental details dialog turned into the
// changed category, the page's rows and its save through the registry, and
// its screenshots.

#include "rental_management_page_fixture.h"
#include "support/legibility_check.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "core/base/errors.h"
#include "navigation/settings/catalogs_workspace.h"
#include "navigation/settings/control_centre_page.h"
#include "rentals/tariffs/screens/rental_categories_catalogue_page.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"
#include "ui_screenshots.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace nurv::testing {
namespace {

TEST(RentalTariffsSummary, CountsTariffsAndSpecialPrices) {
    const Json one = Json::object();
    const struct {
        Json properties;
        std::string expected;
    } cases[] = {
        {Json::object(), "Добавить тариф"},
        {Json(nullptr), "Добавить тариф"},
        {Json{{"tariffs", "none"}}, "Добавить тариф"},
        // Special prices without tariffs still ask for a tariff.
        {Json{{"tariffs", Json::array()}, {"price_variants", Json::array({one})}}, "Добавить тариф"},
        {Json{{"tariffs", Json::array({one, one})}}, "Тарифы: 2"},
        {Json{{"tariffs", Json::array({one})}, {"price_variants", Json::array()}}, "Тарифы: 1"},
        {Json{{"tariffs", Json::array({one, one, one})}, {"price_variants", Json::array({one, one})}},
         "Тарифы: 3 · особых цен: 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(rentalTariffsSummary(c.properties), c.expected) << c.properties.dump();
}

TEST(CategoryRentalDetailsSettings, TheSettingsMapOfACategoryReadsBackAsTheSameCategory) {
    const InventoryCategoryCatalog catalog = sampleRegistry();
    for (const InventoryCategory& category : catalog.categories) {
        const CategoryRentalDetailsInput input = categoryRentalDetailsInputOf(category);
        EXPECT_EQ(input.id, category.id);
        EXPECT_EQ(input.parentCategoryId, category.parent_category_id);
        EXPECT_EQ(input.settings.contains("included_quantity"), category.included_quantity.has_value());
        EXPECT_FALSE(input.settings.contains("equipment_prompt_enabled"));
        EXPECT_EQ(inventoryCategoryToJson(applyCategoryRentalDetails(category, input.settings)),
                  inventoryCategoryToJson(category));
    }
}

TEST(CategoryRentalDetailsSettings, TheDialogsAnswerChangesOnlyItsSettings) {
    const InventoryCategory adult = sampleRegistry().categories[0];
    CategoryRentalDetailsInput input = categoryRentalDetailsInputOf(adult);
    CategoryRentalDetailsState state = categoryRentalDetailsState(input);
    state.equipmentPrompt = true;
    state.tariffs.pop_back();
    const std::optional<Json> answer = saveCategoryRentalDetails(state, input);
    ASSERT_TRUE(answer.has_value());
    const InventoryCategory changed = applyCategoryRentalDetails(adult, *answer);
    EXPECT_EQ(changed.id, adult.id);
    EXPECT_EQ(changed.name, adult.name);
    EXPECT_EQ(changed.equipment_prompt_enabled, std::optional<bool>(true));
    ASSERT_EQ(changed.tariffs.size(), 1U);
    EXPECT_EQ(changed.tariffs[0].id, "ct_adult_hourly");
    EXPECT_EQ(changed.price_variants.size(), 1U);

    // An accessory's cleared quantity is dropped; a main category's unset
    // prompt stays unset.
    const InventoryCategory helmets = sampleRegistry().categories[1];
    Json settings = categoryRentalDetailsInputOf(helmets).settings;
    settings["included_quantity"] = nullptr;
    EXPECT_FALSE(applyCategoryRentalDetails(helmets, settings).included_quantity.has_value());
    settings = categoryRentalDetailsInputOf(adult).settings;
    settings["equipment_prompt_enabled"] = nullptr;
    EXPECT_FALSE(applyCategoryRentalDetails(adult, settings).equipment_prompt_enabled.has_value());
}

TEST(CategoryRentalDetailsSettings, AnAnswerTheCategoryRulesRefuseRaisesTheirError) {
    const InventoryCategory adult = sampleRegistry().categories[0];
    Json settings = categoryRentalDetailsInputOf(adult).settings;
    // A special price on an accessory breaks the category rules.
    const InventoryCategory helmets = sampleRegistry().categories[1];
    Json accessory = categoryRentalDetailsInputOf(helmets).settings;
    accessory["price_variants"] = settings["price_variants"];
    EXPECT_ANY_THROW(static_cast<void>(applyCategoryRentalDetails(helmets, accessory)));
    settings["tariffs"] = Json::array();
    EXPECT_ANY_THROW(static_cast<void>(applyCategoryRentalDetails(adult, settings)));
}

class RentalCategoriesPageTest : public RentalManagementPageTest {
protected:
    void openCategories(RentalCategoryDialogOpener opener) {
        RentalCategoriesPageInputs inputs;
        inputs.store = store;
        inputs.save = [this](InventoryCategory category) -> QCoro::Task<void> {
            saved.push_back(category);
            if (saveFailure) throw std::runtime_error(*saveFailure);
            if (saveRefusal) throw StateError(*saveRefusal);
            co_return;
        };
        inputs.notice = [this](const std::string& text) { notices.push_back(text); };
        inputs.log = [this](const std::string& line) { logged.push_back(line); };
        inputs.openDetails = std::move(opener);
        categories = std::make_unique<RentalCategoriesCataloguePage>(std::move(inputs));
        categories->resize(760, 520);
        categories->show();
        flushDeletions();
    }
    void TearDown() override {
        categories.reset();
        RentalManagementPageTest::TearDown();
    }
    QPushButton* details(const std::string& id) {
        flushDeletions();
        return categories->findChild<QPushButton*>(QStringLiteral("nurv-catalog-record-details-") +
                                                   QString::fromStdString(id));
    }

    std::unique_ptr<RentalCategoriesCataloguePage> categories;
};

TEST_F(RentalCategoriesPageTest, EachCategoryShowsItsLineAndTheAnswerIsSavedThroughTheRegistry) {
    std::vector<std::string> opened;
    std::optional<Json> answer;
    openCategories([&](QWidget*, const InventoryCategory& category) {
        opened.push_back(category.id);
        return answer;
    });
    ASSERT_NE(details("adult"), nullptr);
    // The summary's words after the drawn pencil, no «✎» in the text.
    EXPECT_EQ(details("adult")->text(), QStringLiteral("Тарифы: 2 · особых цен: 1"));
    EXPECT_EQ(details(kHelmetCategory)->text(), QStringLiteral("Тарифы: 1"));
    EXPECT_FALSE(details("adult")->icon().isNull());

    // Cancelled: nothing is saved.
    details(kHelmetCategory)->click();
    EXPECT_EQ(opened, std::vector<std::string>{kHelmetCategory});
    EXPECT_TRUE(saved.empty());

    // "Готово": the category with the answer's settings goes to the save.
    Json settings = categoryRentalDetailsInputOf(store->currentCatalog()->categories[1]).settings;
    settings["included_quantity"] = 3;
    answer = settings;
    details(kHelmetCategory)->click();
    ASSERT_EQ(saved.size(), 1U);
    EXPECT_EQ(saved[0].id, kHelmetCategory);
    EXPECT_EQ(saved[0].included_quantity, std::optional<std::int64_t>(3));
    EXPECT_EQ(saved[0].parent_category_id, std::optional<std::string>("adult"));

    // An answer the category rules refuse ends as the notice, unsaved.
    settings["tariffs"] = Json::array();
    answer = settings;
    details(kHelmetCategory)->click();
    EXPECT_EQ(saved.size(), 1U);
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_FALSE(notices[0].empty());

    // A failed save shows its message.
    saveFailure = "Сервер не принял изменение.";
    answer = categoryRentalDetailsInputOf(store->currentCatalog()->categories[0]).settings;
    details("adult")->click();
    flushDeletions();
    ASSERT_EQ(saved.size(), 2U);
    EXPECT_EQ(notices.back(), "Сервер не принял изменение.");
}

TEST_F(RentalCategoriesPageTest, AnEnglishRefusalIsToldInRussianAndItsTextGoesToTheLog) {
    std::optional<Json> answer;
    openCategories([&](QWidget*, const InventoryCategory&) { return answer; });
    const std::string general = stateRefusalForPerson(StateError("x"), "x");
    saveRefusal = "category revision is behind the registry";
    answer = categoryRentalDetailsInputOf(store->currentCatalog()->categories[0]).settings;
    details("adult")->click();
    flushDeletions();
    ASSERT_EQ(saved.size(), 1U);
    EXPECT_EQ(notices, std::vector<std::string>{general});
    EXPECT_EQ(logged,
              std::vector<std::string>{"rental category save failed: category revision is behind the registry"});
}

TEST_F(RentalCategoriesPageTest, SubcategoriesFollowTheirMainCategoryAndASaveDisablesThePencils) {
    InventoryCategoryCatalog catalog = *store->currentCatalog();
    // The accessory listed first in the registry is still shown after its
    // main category.
    std::swap(catalog.categories[0], catalog.categories[1]);
    store->makeCatalogCurrent(catalog);
    openCategories([](QWidget*, const InventoryCategory&) { return std::optional<Json>(); });
    std::vector<QString> order;
    for (QFrame* card : categories->findChildren<QFrame*>())
        if (card->objectName().startsWith(QStringLiteral("nurv-catalog-record-")) &&
            !card->objectName().startsWith(QStringLiteral("nurv-catalog-record-details-")))
            order.push_back(card->objectName());
    ASSERT_EQ(order.size(), 2U);
    EXPECT_EQ(order[0], QStringLiteral("nurv-catalog-record-adult"));
    EXPECT_EQ(order[1], QStringLiteral("nurv-catalog-record-") + QString::fromUtf8(kHelmetCategory));
    // The sub-category is marked by a drawn icon before its name, not by a
    // sign in its text; the main category has none.
    EXPECT_NE(categories->findChild<QLabel*>(QStringLiteral("nurv-catalog-subcategory-mark-") +
                                             QString::fromUtf8(kHelmetCategory)),
              nullptr);
    EXPECT_EQ(categories->findChild<QLabel*>(QStringLiteral("nurv-catalog-subcategory-mark-adult")), nullptr);
    EXPECT_EQ(testing::iconFindingWidgets(*categories), std::vector<QString>{});

    store->setSaving(true);
    ASSERT_NE(details("adult"), nullptr);
    EXPECT_FALSE(details("adult")->isEnabled());
    store->setSaving(false);
    EXPECT_TRUE(details("adult")->isEnabled());
}

TEST(CatalogsWorkspaceTest, EntriesAreGroupedAndChoosingOneBuildsItsPage) {
    int built = 0;
    std::vector<SettingsSectionItem> items = {
        {"rental_category", "Прокат", "Категории", QString(),
         [&built] {
             ++built;
             return new QLabel(QStringLiteral("rental"));
         }},
        {"expense_category", "Оплата и расходы", "Расходы", QString(), [] { return new QLabel(QStringLiteral("e")); },
         false},
    };
    CatalogsWorkspace workspace(items, QStringLiteral("Пусто"));
    workspace.show();
    EXPECT_EQ(workspace.chosenKey(), "rental_category");
    EXPECT_EQ(built, 1);
    EXPECT_NE(workspace.findChild<QWidget*>(QStringLiteral("nurv-catalogs-pane-rental_category")), nullptr);
    auto* other = workspace.findChild<QPushButton*>(QStringLiteral("nurv-catalogs-entry-expense_category"));
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->toolTip().isEmpty());
    other->click();
    flushDeletions();
    EXPECT_EQ(workspace.chosenKey(), "expense_category");
    EXPECT_NE(workspace.findChild<QWidget*>(QStringLiteral("nurv-catalogs-pane-expense_category")), nullptr);
    EXPECT_EQ(workspace.findChild<QWidget*>(QStringLiteral("nurv-catalogs-pane-rental_category")), nullptr);

    CatalogsWorkspace empty({}, QStringLiteral("Списков нет."));
    auto* text = empty.findChild<QLabel*>(QStringLiteral("nurv-catalogs-empty"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Списков нет."));
}

TEST_F(RentalCategoriesPageTest, Screenshots) {
    for (bool dark : {false, true}) {
        setAppDarkMode(dark);
        const QString theme = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        openCategories([](QWidget*, const InventoryCategory&) { return std::optional<Json>(); });
        applyActiveTheme(categories.get());
        fillWithPageBackground(*categories);
        flushDeletions();
        EXPECT_TRUE(saveScreenshot(*categories, QStringLiteral("rental_categories_catalogue") + theme));
        CategoryRentalDetailsDialog dialog(categoryRentalDetailsInputOf(store->currentCatalog()->categories[0]), {});
        applyActiveTheme(&dialog);
        dialog.show();
        flushDeletions();
        EXPECT_TRUE(saveScreenshot(dialog, QStringLiteral("category_rental_details") + theme));
        dialog.reject();
        categories.reset();
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv::testing
