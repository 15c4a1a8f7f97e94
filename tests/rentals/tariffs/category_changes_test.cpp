// The workspace's category changes and the new category dialog's checks.

#include "rentals/tariffs/category_changes.h"
#include "rentals/tariffs/new_category_form.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <regex>

namespace nurv::testing {
namespace {

// Builds small categories and checks that a change yields a new category or a refusal, then
// follows the new category dialog from its input to the finished category. Refusals take several
// forms: an empty optional for a change that is not allowed, a FormatError with a text for the
// user, and a TariffValidationError from the tariff's own rules. In the dialog tests the form
// state goes through confirmNewCategoryDialog, which reads the typed texts, and its result goes to
// newCategoryFromResult, which assigns ids and builds the category.
TariffDefinition tariff(const char* id, bool enabled) {
    TariffDefinition t;
    t.id = id;
    t.title = std::string("Тариф ") + id;
    t.base_duration_minutes = 60;
    // Prices are in kopecks: 30000 is 300 roubles.
    t.regular_price_kopecks = 30000;
    t.club_price_kopecks = 25000;
    t.extension_duration_minutes = 30;
    t.enabled = enabled;
    // Checks the sample tariff here, so that a bad sample shows up where it is made and not inside
    // the function under test.
    validateTariffDefinition(t);
    return t;
}

// Builds the category through the regular constructor function, so the samples pass the same
// construction as the application's categories.
InventoryCategory adult(std::vector<TariffDefinition> tariffs) {
    InventoryCategoryFields fields;
    fields.id = "adult";
    fields.name = "Взрослые";
    fields.tariffs = std::move(tariffs);
    return constructInventoryCategory(std::move(fields));
}

// Gives the dialog's refusal as text, or an empty string when the input is accepted. An error that
// is not a FormatError passes through and fails the calling test.
std::string failureOf(const NewCategoryFormState& state) {
    try {
        confirmNewCategoryDialog(state);
    } catch (const FormatError& error) {
        return error.what();
    }
    return {};
}

TEST(CategoryChangesTest, TheLastEnabledTariffStays) {
    // "ct_day" is off already, so "ct_hour" is the last enabled tariff although the category holds
    // two. Switching it off and removing it are both refused with an empty optional.
    const InventoryCategory one = adult({tariff("ct_hour", true), tariff("ct_day", false)});
    EXPECT_FALSE(categoryWithTariffEnabled(one, "ct_hour", false));
    EXPECT_FALSE(categoryWithoutTariff(one, "ct_hour"));
    // With two enabled tariffs either may go. Both changes below start from this same category,
    // since each returns a copy and leaves its argument as it was.
    const InventoryCategory two = adult({tariff("ct_hour", true), tariff("ct_day", true)});
    const std::optional<InventoryCategory> switched = categoryWithTariffEnabled(two, "ct_hour", false);
    ASSERT_TRUE(switched);
    EXPECT_FALSE(switched->tariffs.at(0).enabled);
    const std::optional<InventoryCategory> removed = categoryWithoutTariff(two, "ct_day");
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->tariffs.size(), 1u);
}

TEST(CategoryChangesTest, CopiesReplaceOnlyWhatTheyAreGiven) {
    const InventoryCategory base = adult({tariff("ct_hour", true)});
    TariffDefinition edited = tariff("ct_hour", true);
    edited.title = "Час";
    // Tariffs are matched by id: the edited "ct_hour" takes the old one's place and the count
    // stays 1, while the unknown "ct_day" further down is added and makes it 2.
    const InventoryCategory replaced = categoryWithTariff(base, edited);
    ASSERT_EQ(replaced.tariffs.size(), 1u);
    EXPECT_EQ(replaced.tariffs[0].title, "Час");
    EXPECT_EQ(categoryWithTariff(base, tariff("ct_day", true)).tariffs.size(), 2u);
    TariffDefinition implicit = tariff("ct_hour", true);
    // Stands for a tariff whose site visibility was not stated. Setting the visibility must also
    // mark it as given, or an explicit "hidden" could not be told from a missing value.
    implicit.show_on_site_given = false;
    const InventoryCategory hidden = categoryWithTariffShownOnSite(adult({implicit}), "ct_hour", false);
    EXPECT_FALSE(hidden.tariffs[0].show_on_site);
    EXPECT_TRUE(hidden.tariffs[0].show_on_site_given);

    // Fields left unset in the changes are taken from the base, so a rename keeps the tariffs.
    CategoryCopyChanges rename;
    rename.name = "Городские";
    const InventoryCategory renamed = inventoryCategoryCopyWith(base, rename);
    EXPECT_EQ(renamed.name, "Городские");
    EXPECT_EQ(renamed.tariffs, base.tariffs);
    CategoryCopyChanges prompt;
    prompt.includedQuantity = 1;  // a free quantity needs a main category
    // The copy is validated like a new category. The base has no main category, so the change is
    // refused as a whole.
    EXPECT_THROW(inventoryCategoryCopyWith(base, prompt), FormatError);
}

TEST(CategoryChangesTest, RefusalsBecomeNoticesAndDialogInputIsRead) {
    // A tariff error gets one fixed notice, while a FormatError is shown with its own message.
    EXPECT_EQ(categoryBuildRefusalText(std::make_exception_ptr(TariffValidationError())), kTariffNotSavedText);
    EXPECT_EQ(
        categoryBuildRefusalText(std::make_exception_ptr(FormatError("Проверь название категории (до 80 символов)."))),
        "Проверь название категории (до 80 символов).");
    // Other errors have no notice text, so the caller can tell a refusal from an unexpected
    // failure.
    EXPECT_FALSE(categoryBuildRefusalText(std::make_exception_ptr(StateError("x"))));
    // Outer spaces are cut and inner runs shrink to one space. A name of spaces alone gives no
    // value.
    EXPECT_EQ(renamedCategoryName("  Городские   велосипеды "), "Городские велосипеды");
    EXPECT_FALSE(renamedCategoryName("   "));
    // Whole numbers from 0 to 100 are accepted, both ends included, with outer spaces ignored.
    // Anything else gives no value; it is not clamped, so "101" does not become 100.
    const struct {
        const char* text;
        std::optional<std::int64_t> quantity;
    } quantities[] = {
        {"0", 0},          {" 100 ", 100}, {"101", std::nullopt}, {"-1", std::nullopt}, {"2.5", std::nullopt},
        {"", std::nullopt}};
    for (const auto& q : quantities) EXPECT_EQ(parseIncludedQuantity(q.text), q.quantity) << q.text;
}

TEST(NewCategoryFormTest, TheExtrasBoxChoosesTheFirstEnabledMainCategoryAndIsKept) {
    InventoryCategoryCatalog catalog;
    catalog.revision = 3;
    InventoryCategory off = adult({tariff("ct_hour", true)});
    off.id = "child";
    // The disabled category stands first in the catalog, so taking simply the first entry would
    // pick the wrong one.
    off.enabled = false;
    catalog.categories = {off, adult({tariff("ct_hour", true)})};
    const std::vector<InventoryCategory> mains = enabledMainCategories(catalog);
    ASSERT_EQ(mains.size(), 1u);
    EXPECT_EQ(mains[0].id, "adult");

    NewCategoryFormState state = newCategoryFormState(std::nullopt);
    EXPECT_EQ(state.tariff.title, "Основной тариф");
    // With no main category on offer the box stays off, since extras could not be attached to
    // anything.
    setNewCategoryExtras(state, true, {});
    EXPECT_FALSE(state.extras) << "without an enabled main category the box cannot change";
    setNewCategoryExtras(state, true, mains);
    EXPECT_EQ(state.mainCategoryId, "adult");
    // "child" is not among the offered main categories, yet it survives switching the box off and
    // on: the first one is filled in only when no choice has been made.
    state.mainCategoryId = "child";
    setNewCategoryExtras(state, false, mains);
    setNewCategoryExtras(state, true, mains);
    EXPECT_EQ(state.mainCategoryId, "child") << "the earlier choice is kept";
    // Opening the dialog for a given main category starts with the box ticked.
    EXPECT_TRUE(newCategoryFormState(std::string("adult")).extras);
}

TEST(NewCategoryFormTest, CreateChecksTheNameThenTheTariffThenTheMainCategory) {
    NewCategoryFormState state = newCategoryFormState(std::nullopt);
    // The prices are still empty here too, so the message about the name shows that the name is
    // checked first.
    state.name = "   ";
    EXPECT_EQ(failureOf(state), "Укажите название категории.");
    state.name = " Шлемы  детские ";
    EXPECT_EQ(failureOf(state), "Проверь цену продления.") << "the tariff form reads the extension price first";
    // Each step below repairs just the field that was refused last, so the next message reveals
    // which check follows.
    state.tariff.extensionPrice = "50";
    state.tariff.extensionClubPrice = "50";
    EXPECT_EQ(failureOf(state), "Проверь обычную цену.");
    state.tariff.regularPrice = "100";
    state.tariff.clubPrice = "90";
    // The tariff is valid by now; what remains is the main category that extras need.
    state.extras = true;
    EXPECT_EQ(failureOf(state), "Выбери основную категорию допоборудования.");
    state.mainCategoryId = "adult";
    const NewCategoryResult extras = confirmNewCategoryDialog(state);
    EXPECT_EQ(extras.name, "Шлемы детские");
    EXPECT_EQ(extras.mainCategoryId, "adult");
    // The tariff's booking flag follows the box: off for extras, on for a main category.
    EXPECT_FALSE(extras.tariff.booking_allowed);
    // The state still holds "adult" from before, so the result has to drop it because of the box
    // and not because the field is empty.
    state.extras = false;
    const NewCategoryResult main = confirmNewCategoryDialog(state);
    EXPECT_FALSE(main.mainCategoryId) << "the box off: no main category";
    EXPECT_TRUE(main.tariff.booking_allowed);

    const InventoryCategory created = newCategoryFromResult(extras);
    // The ids are made during the build, so their form is checked and not their value: a prefix
    // with 32 hex digits for the category and 12 for the tariff.
    EXPECT_TRUE(std::regex_match(created.id, std::regex("^ic_[0-9a-f]{32}$")));
    EXPECT_EQ(created.parent_category_id, "adult");
    ASSERT_EQ(created.tariffs.size(), 1u);
    EXPECT_TRUE(std::regex_match(created.tariffs[0].id, std::regex("^ct_[0-9a-f]{12}$")));
    EXPECT_TRUE(created.tariffs[0].enabled);
    state.tariff.basePeriod = "129601";
    EXPECT_THROW(newCategoryFromResult(confirmNewCategoryDialog(state)), TariffValidationError)
        << "the dialog passes it, the category build refuses it";
}

}  // namespace
}  // namespace nurv::testing
