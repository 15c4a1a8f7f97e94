/*
 * Checks which tariff options a set of items is offered, the fixed sup presets, and the notice
 * that asks the user to check category and tariff. The option tests install a category catalog for
 * their own duration, pass in bare items and compare value and label pairs in order. The notice
 * tests cover it with and without actions, click its buttons, and take pictures of it in both
 * themes.
 */
#include "rentals/screens/selection/tariff_choices.h"
#include "category_registry_fixture.h"
#include "rentals/screens/selection/tariff_check_dialog.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui_screenshots.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include "support/async_test.h"

namespace nurv {
namespace {

using testing::categoryTariff;
using testing::ScopedCategoryRegistry;

// The same id goes into the catalog entry and into the items; an item finds its category through
// it.
const char* const kChoicesSupCategory = "ic_0000000000000000000000000000000a";

// Carries no pricing snapshot, so options come from the registry unless a test adds one.
InventoryItemRecord choiceItem(std::int64_t id, const std::string& category) {
    InventoryItemRecord item;
    item.id = id;
    item.name = "Предмет";
    item.category = category;
    return item;
}

InventoryCategoryCatalog choicesRegistry() {
    InventoryCategoryCatalog catalog = testing::sampleRegistry();
    InventoryCategory sup;
    sup.id = kChoicesSupCategory;
    sup.name = "Сапборды";
    // The disabled tariff stands between two enabled ones, so the expected lists show that it is
    // skipped while the others keep their order.
    TariffDefinition hidden = categoryTariff("ct_sup_hidden", 60, 10000, 10000);
    hidden.enabled = false;
    sup.tariffs = {categoryTariff("ct_sup_hour", 60, 50000, 40000), hidden,
                   categoryTariff("ct_sup_day", 1440, 150000, 120000)};
    catalog.categories.push_back(sup);
    return catalog;
}

// A missing list and an empty one both become an empty result here, so a test that cares about the
// difference has to check has_value() itself.
std::vector<std::pair<std::string, std::string>> choicePairs(const std::optional<std::vector<ChoiceOption>>& options) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const ChoiceOption& option : options.value_or(std::vector<ChoiceOption>())) {
        pairs.emplace_back(option.value.toStdString(), option.label.toStdString());
    }
    return pairs;
}

using ChoicePairs = std::vector<std::pair<std::string, std::string>>;

TEST(TariffChoices, CategoryTariffChoices) {
    // Held in a named variable so that the catalog stays installed until the test ends; a
    // temporary would be gone at the end of this statement.
    ScopedCategoryRegistry registry(choicesRegistry());
    InventoryItemRecord booked = choiceItem(9, kChoicesSupCategory);
    // The saved tariff has the id of a registry tariff but other prices (140000 against 150000).
    // The expected list names that id once, at the front and marked as the rental's own terms, so
    // entries are matched by id and not by price.
    booked.pricing_snapshot =
        Json{{"tariff", tariffDefinitionToJson(categoryTariff("ct_sup_day", 1440, 140000, 110000))}};
    // No expected value means that category tariffs do not apply to the items at all, which is not
    // the same as a list with no entries.
    struct Row {
        const char* what;
        std::vector<InventoryItemRecord> items;
        std::optional<ChoicePairs> expected;
    };
    // Items from two main categories have no common tariff list, so the options are these four
    // general kinds and no tariff ids.
    const ChoicePairs several = {{"hourly", "Почасовой · тарифы категорий"},
                                 {"daily", "Посуточный · тарифы категорий"},
                                 {"night", "Ночь · тарифы категорий"},
                                 {"mixed", "Основные / сохранённые тарифы категорий"}};
    // Extras count only when there is no main item: adult plus helmet gives the adult tariffs, and
    // the helmet alone gives its own.
    const Row rows[] = {
        {"no category item", {choiceItem(1, "Горные")}, std::nullopt},
        {"nothing", {}, std::nullopt},
        {"two categories", {choiceItem(1, "adult"), choiceItem(2, kChoicesSupCategory)}, several},
        {"disabled tariff left out",
         {choiceItem(2, kChoicesSupCategory)},
         ChoicePairs{{"ct_sup_hour", "Тариф ct_sup_hour"}, {"ct_sup_day", "Тариф ct_sup_day"}}},
        {"own tariff first, not repeated",
         {booked},
         ChoicePairs{{"ct_sup_day", "Тариф ct_sup_day · условия проката"}, {"ct_sup_hour", "Тариф ct_sup_hour"}}},
        {"extras do not count as a second category",
         {choiceItem(1, "adult"), choiceItem(3, testing::kHelmetCategory)},
         ChoicePairs{{"ct_adult_hourly", "Тариф ct_adult_hourly"}, {"ct_adult_daily", "Тариф ct_adult_daily"}}},
        {"extras alone decide when no main item",
         {choiceItem(3, testing::kHelmetCategory)},
         ChoicePairs{{"ct_helmet_hourly", "Тариф ct_helmet_hourly"}}},
    };
    for (const Row& row : rows) {
        const std::optional<std::vector<ChoiceOption>> options = categoryTariffChoices(row.items);
        // Compared first, because choicePairs() would make a missing list look like an empty one.
        EXPECT_EQ(options.has_value(), row.expected.has_value()) << row.what;
        if (row.expected) {
            EXPECT_EQ(choicePairs(options), *row.expected) << row.what;
        }
    }
}

TEST(TariffChoices, CategoryWithoutRegistryOffersNothing) {
    // With no catalog the id "adult" is still recognised as a category, so the result is a list,
    // but an empty one. "Горные" in the table above gives no list at all.
    ScopedCategoryRegistry registry(std::nullopt);
    const std::optional<std::vector<ChoiceOption>> options = categoryTariffChoices({choiceItem(1, "adult")});
    ASSERT_TRUE(options.has_value());
    EXPECT_TRUE(options->empty());
}

TEST(TariffChoices, SupPresets) {
    // These need no registry; values, labels and order are all pinned.
    EXPECT_EQ(choicePairs(supPresetChoices()), (ChoicePairs{{"sup_day", "Дневной · 1000 ₽"},
                                                            {"sup_daily", "Суточный · 1500 ₽"},
                                                            {"sup_week", "Неделя · 6000 ₽"},
                                                            {"sup_month", "Месяц · 12000 ₽"}}));
}

const char* const kTariffCheckMessage =
    "Сначала выбери основной инвентарь категории «Прокат взрослый», затем его допоборудование.";

TEST(TariffCheckDialog, ButtonsRunTheirActions) {
    int chosen = 0;
    int closed = 0;
    // The notice is built without a parent, so the unique_ptr owns it. The counters are declared
    // earlier and therefore outlive the callbacks that refer to them.
    std::unique_ptr<QWidget> notice(buildTariffCheckDialog(
        QString::fromUtf8(kTariffCheckMessage), [&chosen] { ++chosen; }, [&closed] { ++closed; }));
    EXPECT_EQ(notice->findChild<QLabel*>(QStringLiteral("tariffCheckTitle"))->text(),
              QStringLiteral("Проверь категорию и тариф"));
    EXPECT_EQ(notice->findChild<QLabel*>(QStringLiteral("tariffCheckMessage"))->text(),
              QString::fromUtf8(kTariffCheckMessage));
    QTest::mouseClick(notice->findChild<QPushButton*>(QStringLiteral("tariffCheckChooseInventory")), Qt::LeftButton);
    QTest::mouseClick(notice->findChild<QPushButton*>(QStringLiteral("tariffCheckClose")), Qt::LeftButton);
    // Each button runs its own action once; if choosing inventory also ran the close action,
    // closed would be 2.
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(closed, 1);
}

TEST(TariffCheckDialog, WithoutActionsItOffersOnlyCloseAndRejectsItsDialog) {
    QDialog dialog;
    auto* column = new QVBoxLayout(&dialog);
    // Adding the notice to the layout makes it a child of the dialog, which then deletes it, so no
    // smart pointer is needed here.
    column->addWidget(buildTariffCheckDialog(QString::fromUtf8(kTariffCheckMessage)));
    dialog.show();
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("tariffCheckChooseInventory")), nullptr);
    // No close action was given, so the button has to find the dialog around it and reject that.
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("tariffCheckClose")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // A new QDialog already has the result Rejected, so it is the hidden window that shows the
    // click took effect.
    EXPECT_FALSE(dialog.isVisible());
}

TEST(TariffCheckDialog, Screenshots) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QDialog dialog;
        registerAppPalette(&dialog, dark);
        testing::fillWithPageBackground(dialog);
        auto* column = new QVBoxLayout(&dialog);
        // The empty actions are there so that both buttons appear in the picture; without the
        // first one the inventory button is left out.
        column->addWidget(buildTariffCheckDialog(
            QString::fromUtf8(kTariffCheckMessage), [] {}, [] {}));
        dialog.resize(640, 260);
        dialog.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
        EXPECT_TRUE(testing::saveScreenshot(
            dialog, dark ? QStringLiteral("tariff_check_dark") : QStringLiteral("tariff_check_light")));
    }
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
