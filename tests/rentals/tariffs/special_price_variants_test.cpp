// The special price editor's checks and its result applied to a category's
// special prices.

#include "rentals/tariffs/special_price_variants.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

// The two ids differ in their last character alone and sort as kUnit2, kUnit3. A test can
// therefore start with kUnit3, add kUnit2 and still expect kUnit2 first.
const std::string kUnit2 = "bbbbbbbb-0000-4000-8000-000000000002";
const std::string kUnit3 = "bbbbbbbb-0000-4000-8000-000000000003";

// Validated before it is returned, so a refusal seen in a test comes from the editor and not from
// a broken fixture. Passing false gives the archived tariff that the check for a working tariff
// needs.
TariffDefinition hourly(bool enabled = true) {
    TariffDefinition tariff;
    tariff.id = "ct_hour";
    tariff.title = "Час";
    tariff.base_duration_minutes = 60;
    tariff.regular_price_kopecks = 30000;
    tariff.club_price_kopecks = 25000;
    tariff.extension_duration_minutes = 30;
    tariff.enabled = enabled;
    validateTariffDefinition(tariff);
    return tariff;
}

CategoryPriceVariant variant(const char* id, const char* name, std::vector<std::string> units) {
    return constructCategoryPriceVariant(id, name, {hourly()}, std::move(units));
}

// Gives the refusal text, or an empty string when the state is accepted. Another exception type
// passes through and fails the test.
std::string failureOf(const SpecialPriceVariantEditorState& state) {
    try {
        submitSpecialPriceVariant(state);
    } catch (const FormatError& error) {
        return error.what();
    }
    return {};
}

TEST(SpecialPriceVariantsTest, AnEditedSpecialPriceKeepsItsIdAndSortsItsUnits) {
    SpecialPriceVariantEditorState state = specialPriceEditorState(variant("pv_bbbbbbbbbbbb", "Эконом", {kUnit3}), {});
    // The state already holds kUnit3 from the stored variant, so the saved list shows that old and
    // new choices are joined.
    state.selectedUnits.insert(kUnit2);
    state.name = "  Эконом   плюс ";
    const CategoryPriceVariant saved = submitSpecialPriceVariant(state);
    EXPECT_EQ(saved.id, "pv_bbbbbbbbbbbb");
    EXPECT_EQ(saved.name, "Эконом плюс");
    EXPECT_EQ(saved.bike_ids, (std::vector<std::string>{kUnit2, kUnit3}));
}

TEST(SpecialPriceVariantsTest, ANewSpecialPriceStartsFromTheCategoryTariffsAndIsAppended) {
    SpecialPriceVariantEditorState state = specialPriceEditorState(std::nullopt, {hourly()});
    EXPECT_EQ(state.tariffs, std::vector<TariffDefinition>{hourly()});
    EXPECT_TRUE(state.selectedUnits.empty());
    state.name = "Премиум";
    const CategoryPriceVariant created = submitSpecialPriceVariant(state);
    // Fifteen characters are the three of "pv_" and twelve more; the same form as the stored id
    // above.
    EXPECT_EQ(created.id.size(), 15u);
    EXPECT_EQ(created.id.rfind("pv_", 0), 0u);
    EXPECT_EQ(created.tariffs, state.tariffs);
}

TEST(SpecialPriceVariantsTest, GotovoRefusesWithTheEditorsMessages) {
    SpecialPriceVariantEditorState blank = specialPriceEditorState(std::nullopt, {hourly()});
    // Spaces alone count as no name, since the name is trimmed before it is checked.
    blank.name = "   ";
    EXPECT_EQ(failureOf(blank), "Назови особую цену, например «Премиум».");
    SpecialPriceVariantEditorState archived = specialPriceEditorState(std::nullopt, {hourly(false)});
    archived.name = "Премиум";
    EXPECT_EQ(failureOf(archived), "Нужен хотя бы один действующий тариф.");
    SpecialPriceVariantEditorState tooLong = specialPriceEditorState(std::nullopt, {hourly()});
    // One more than the limit of 80. Latin letters take one byte each, so bytes and characters
    // give the same count here.
    tooLong.name = std::string(81, 'x');
    EXPECT_EQ(failureOf(tooLong), "Проверь название особой цены (до 80 символов).");
}

}  // namespace
}  // namespace nurv::testing
