// The catalogue's tariff editor form: its readings of money, durations and
// times, the texts it starts from, the choice of a category, the tariff it
// builds (ids, club prices, the kept id of an edit) and the club price form.

#include "rentals/tariffs/editor/tariff_editor_form.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "cache/records/projections/tariff_presets.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nurv::testing {
namespace {

// Returns a copy that a test may change freely. An unknown id throws, so a mistyped name stops the
// test instead of comparing default tariffs with each other.
TariffDefinition preset(const std::string& id) {
    for (const TariffDefinition& tariff : defaultRentalTariffCatalog())
        if (tariff.id == id) return tariff;
    throw std::logic_error("no preset " + id);
}

// What the dialog is given besides its own state. The edit flag decides whether a save keeps the
// tariff's id or takes a new one, and catalogueIds holds the ids already in use. Categories stay
// empty until a test sets them, so a save without them goes to the catalogue.
TariffEditorInputs catalogueInputs(std::optional<TariffDefinition> tariff, bool edit) {
    TariffEditorInputs inputs;
    inputs.tariff = std::move(tariff);
    inputs.edit = edit;
    for (const TariffDefinition& entry : defaultRentalTariffCatalog()) inputs.catalogueIds.insert(entry.id);
    // Both id sources give constant answers, so a test can name the exact id a save must produce.
    inputs.catalogueId = [] { return catalogueTariffIdFor(1765999999000000); };
    inputs.newUuid = [] { return std::string("0123abcd-0000-4000-8000-00000000ffff"); };
    return inputs;
}

// Builds a category with one tariff, the hourly preset under an id made from the last six
// characters of the category's: "…e1b1ce" gives "ct_e1b1ce". The id must have at least six
// characters, because a shorter one makes the subtraction wrap and substr throw.
InventoryCategory category(const std::string& id, const std::string& name) {
    TariffDefinition tariff = preset("hourly");
    tariff.id = "ct_" + id.substr(id.size() - 6);
    InventoryCategoryFields fields;
    fields.id = id;
    fields.name = name;
    fields.tariffs = {tariff};
    return constructInventoryCategory(std::move(fields));
}

TEST(TariffEditorForm, ACopyOfTheHourlyPresetSavesThePresetUnderANewIdAndTitle) {
    const TariffEditorInputs inputs = catalogueInputs(preset("hourly"), false);
    TariffEditorDialogState state = tariffFormInitialValues(inputs);
    EXPECT_EQ(state.title, "Почасовой — копия");
    // The form holds prices as rouble texts without a currency sign, and 60000 kopecks become
    // "600". The base period opens in hours and the 30-minute step in minutes, so both amounts are
    // whole numbers.
    EXPECT_EQ(state.regularPrice, "600");
    EXPECT_EQ(state.extensionRegularPrice, "100");
    EXPECT_EQ(state.clubPrice, "500");
    EXPECT_EQ(state.baseUnit, TariffDurationUnit::hours);
    EXPECT_EQ(state.extensionUnit, TariffDurationUnit::minutes);
    EXPECT_EQ(state.extensionText, "30");

    // The state is passed to be changed: a refused save returns nothing and leaves its message in
    // errorText, which the assertion prints.
    const std::optional<TariffEditorResult> result = saveTariffDialog(inputs, state);
    ASSERT_TRUE(result.has_value()) << state.errorText.value_or("");
    EXPECT_FALSE(result->category.has_value());
    // The expected tariff is the preset with two fields replaced. Comparing whole tariffs then
    // catches a field the form forgot to carry over, with no list of fields to maintain here.
    TariffDefinition expected = preset("hourly");
    expected.id = catalogueTariffIdFor(1765999999000000);
    expected.title = "Почасовой — копия";
    EXPECT_EQ(result->tariff, expected);
    EXPECT_EQ(result->tariff.id.rfind("custom_", 0), 0U);
}

TEST(TariffEditorForm, ANewTariffTakesItsClubPricesFromTheRegularOnes) {
    const TariffEditorInputs inputs = catalogueInputs(std::nullopt, false);
    TariffEditorDialogState state = tariffFormInitialValues(inputs);
    EXPECT_EQ(state.title, "");
    EXPECT_EQ(state.baseText, "1");
    EXPECT_EQ(state.finishText, "22:00");
    // Neither club price is touched after the form opens. The save fills them from the regular
    // ones, so 500 roubles give 50000 kopecks for the base and 150 give 15000 for the step.
    state.title = "Выходной день";
    state.regularPrice = "500";
    state.extensionRegularPrice = "150";
    const std::optional<TariffEditorResult> result = saveTariffDialog(inputs, state);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->tariff.club_price_kopecks, 50000);
    EXPECT_EQ(result->tariff.extension_club_price_kopecks, 15000);
    EXPECT_TRUE(result->tariff.enabled);
}

TEST(TariffEditorForm, AnEditKeepsTheIdAndTheArchivedFlagAndAFailureKeepsTheEntries) {
    TariffDefinition archived = preset("daily");
    // The test never sets this flag in the form's state, so the save has to take it from the
    // stored tariff. Otherwise changing the price of an archived tariff would bring it back into
    // use.
    archived.enabled = false;
    const TariffEditorInputs inputs = catalogueInputs(archived, true);
    TariffEditorDialogState state = tariffFormInitialValues(inputs);
    EXPECT_EQ(state.title, "Суточный");
    EXPECT_EQ(state.baseUnit, TariffDurationUnit::days);
    EXPECT_EQ(state.baseText, "1");
    // A negative price is refused, and the typed text must survive the refusal. The same state is
    // then corrected and saved, as a person would do after reading the message.
    state.regularPrice = "-5";
    EXPECT_FALSE(saveTariffDialog(inputs, state).has_value());
    EXPECT_EQ(state.errorText, std::optional<std::string>(kTariffEditorFailureText));
    EXPECT_EQ(state.regularPrice, "-5");
    state.regularPrice = "2500";
    const std::optional<TariffEditorResult> result = saveTariffDialog(inputs, state);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->tariff.id, "daily");
    EXPECT_FALSE(result->tariff.enabled);
    // One day is 24 × 60 = 1440 minutes; the tariff keeps minutes whatever unit the form shows.
    EXPECT_EQ(result->tariff.base_duration_minutes, 1440);
    EXPECT_EQ(result->tariff.regular_price_kopecks, 250000);
}

TEST(TariffEditorForm, ReadsDurationsInTheirUnit) {
    struct Case {
        const char* text;
        TariffDurationUnit unit;
        // Asks for at least 30 minutes. With it "0,5" hours, exactly 30, passes and "0,4" hours,
        // 24 minutes, is refused; without it the same 24 minutes are accepted.
        bool minimum;
        // Empty when the text must be refused.
        std::optional<std::int64_t> minutes;
    };
    // The upper limit is 129600 minutes, which is three months of 30 days (3 × 30 × 1440), and one
    // minute more is refused. "0,01" hours is 0.6 of a minute and is refused even without the
    // minimum. Two weeks are 14 × 1440 = 20160.
    const Case cases[] = {
        {"1,5", TariffDurationUnit::hours, true, 90},    {"1.5", TariffDurationUnit::hours, true, 90},
        {"0,5", TariffDurationUnit::hours, true, 30},    {"0,4", TariffDurationUnit::hours, true, std::nullopt},
        {"0,4", TariffDurationUnit::hours, false, 24},   {"0,01", TariffDurationUnit::hours, false, std::nullopt},
        {"3", TariffDurationUnit::months, true, 129600}, {"129601", TariffDurationUnit::minutes, false, std::nullopt},
        {"2", TariffDurationUnit::weeks, true, 20160},   {" ", TariffDurationUnit::hours, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // Stays empty when the reader throws, so accepted and refused texts go through one
        // comparison. An exception of another type is not caught and fails the test.
        std::optional<std::int64_t> read;
        try {
            read = parseDurationInUnit(c.text, c.unit, c.minimum);
        } catch (const TariffDefinitionInvalid&) {
        }
        EXPECT_EQ(read, c.minutes) << c.text;
    }
}

TEST(TariffEditorForm, ReadsRoublesAndTimesOfDay) {
    // Point and comma mean the same, and "12.5" is 12 roubles 50 kopecks. A third decimal is
    // refused and not rounded, since it has no whole kopeck. Zero is a valid price, while "nan" is
    // refused although a general number reader would take it.
    const std::pair<const char*, std::optional<std::int64_t>> amounts[] = {
        {"12.5", 1250},           {"12,5", 1250},       {" 600 ", 60000},      {"0", 0},
        {"12,345", std::nullopt}, {"-1", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},
        {"nan", std::nullopt}};
    for (const auto& [text, kopecks] : amounts) {
        std::optional<std::int64_t> read;
        try {
            read = parseRoubleAmount(text);
        } catch (const TariffDefinitionInvalid&) {
        }
        EXPECT_EQ(read, kopecks) << text;
    }
    // Minutes since midnight: 7 × 60 + 5 = 425 and 22 × 60 = 1320. Single digits are accepted on
    // both sides of the colon, which is looser than parseFinishTime of the other form, where
    // "10:3" is refused. Midnight is "0:0" and never "24:00".
    const std::pair<const char*, std::optional<std::int64_t>> times[] = {{"7:5", 425},
                                                                         {"22:00", 1320},
                                                                         {"0:0", 0},
                                                                         {"24:00", std::nullopt},
                                                                         {"7-05", std::nullopt},
                                                                         {"7:60", std::nullopt},
                                                                         {"7:05:00", std::nullopt},
                                                                         {":30", std::nullopt}};
    for (const auto& [text, minute] : times) {
        std::optional<std::int64_t> read;
        try {
            read = parseTimeOfDay(text);
        } catch (const TariffDefinitionInvalid&) {
        }
        EXPECT_EQ(read, minute) << text;
    }
    // The number given is minutes of the day: 425 splits into 7 and 5, and both parts are padded
    // to two digits. Text typed loosely thus comes back in the full form.
    EXPECT_EQ(formatMinutesSeconds(parseTimeOfDay("7:5")), "07:05");
}

TEST(TariffEditorForm, FormatsPricesAndDurations) {
    // Kopecks appear when there are some, padded to two digits, so 5 is "0,05 ₽" and 150000 has no
    // decimals. Thousands are set apart by a space.
    const std::pair<std::int64_t, const char*> prices[] = {
        {150000, "1 500 ₽"}, {1250, "12,50 ₽"}, {5, "0,05 ₽"}, {0, "0 ₽"}};
    for (const auto& [kopecks, text] : prices) EXPECT_EQ(formatRoublePrice(kopecks), text);
    // Parts equal to zero are left out: 1500 is 1440 + 60, a day and an hour with no minutes, and
    // 1501 adds the minute. A duration of zero still needs a text, so it shows "0 мин".
    const std::pair<std::int64_t, const char*> durations[] = {{90, "1 ч 30 мин"}, {1500, "1 сут. 1 ч"},
                                                              {0, "0 мин"},       {1440, "1 сут."},
                                                              {45, "45 мин"},     {1501, "1 сут. 1 ч 1 мин"}};
    for (const auto& [minutes, text] : durations) EXPECT_EQ(formatDurationText(minutes), text);
    // The amount is the minutes divided by the unit, with a decimal comma and at most the digits
    // needed. 90 / 60 gives "1,5", and 20 / 60 has no end and is cut to four decimals.
    EXPECT_EQ(durationAmountText(90, TariffDurationUnit::hours), "1,5");
    EXPECT_EQ(durationAmountText(20, TariffDurationUnit::hours), "0,3333");
    EXPECT_EQ(durationAmountText(2880, TariffDurationUnit::days), "2");
    // The number is written in base 36, where 36 itself is "10".
    EXPECT_EQ(catalogueTariffIdFor(36), "custom_10");
}

TEST(TariffEditorForm, AUnitChangeRewritesTheTextInTheNewUnit) {
    TariffEditorDialogState state = tariffFormInitialValues(catalogueInputs(std::nullopt, false));
    state.baseUnit = TariffDurationUnit::minutes;
    state.baseText = "90";
    // Any text will do; it shows that changing the unit clears an old message.
    state.errorText = "x";
    // False picks the base period, true would pick the extension. The amount is converted so that
    // the duration stays: 90 minutes become "1,5" hours.
    changeTariffEditorUnit(state, false, TariffDurationUnit::hours);
    EXPECT_EQ(state.baseText, "1,5");
    EXPECT_FALSE(state.errorText.has_value());
    // Text that cannot be read as a number cannot be converted. It is kept as typed and the unit
    // changes all the same, so the person loses nothing and the save is left to refuse it.
    state.baseText = "много";
    changeTariffEditorUnit(state, false, TariffDurationUnit::days);
    EXPECT_EQ(state.baseText, "много");
    EXPECT_EQ(state.baseUnit, TariffDurationUnit::days);
}

TEST(TariffEditorForm, ChoosingACategorySwitchesToPeriodsAndFillsTheExtension) {
    TariffEditorInputs inputs = catalogueInputs(preset("sup_week"), false);
    // The zeros pad the id to 32 characters after "ic_", and the last six name its tariff.
    const InventoryCategory bikes = category("ic_" + std::string(26, '0') + "e1b1ce", "Электровелосипеды");
    inputs.categories = {bikes};
    TariffEditorDialogState state = tariffFormInitialValues(inputs);
    EXPECT_EQ(state.billingMode, NurvRentalTariffBillingMode::fixedPeriod);
    // The one choice field takes category ids and audience names alike. An id found among
    // inputs.categories selects that category, which is why they are set before the form is
    // opened.
    chooseTariffEditorInventory(state, inputs, bikes.id);
    EXPECT_EQ(state.selectedCategory, std::optional<std::string>(bikes.id));
    // The preset has a fixed period, and choosing a category turns it into started periods, which
    // need an extension step. The form fills in one week at 6000 roubles for both prices, so the
    // save below succeeds with nothing typed.
    EXPECT_EQ(state.billingMode, NurvRentalTariffBillingMode::startedPeriods);
    EXPECT_EQ(state.extensionUnit, TariffDurationUnit::weeks);
    EXPECT_EQ(state.extensionText, "1");
    EXPECT_EQ(state.extensionRegularPrice, "6000");
    EXPECT_EQ(state.extensionClubPrice, "6000");
    const std::optional<TariffEditorResult> result = saveTariffDialog(inputs, state);
    ASSERT_TRUE(result.has_value());
    // A tariff of a category takes its id from newUuid and not from catalogueId: the dashes go and
    // the first 28 hex digits follow "ct_", which drops the closing "ffff".
    EXPECT_EQ(result->tariff.id, "ct_0123abcd00004000800000000000");
    EXPECT_EQ(result->tariff.audience, NurvRentalTariffAudience::standard);
    // One week is 7 × 1440 = 10080 minutes.
    EXPECT_EQ(result->tariff.extension_duration_minutes, 10080);

    // Back to an audience: no category.
    chooseTariffEditorInventory(state, inputs, "sup");
    // A category left selected would send the tariff to it in spite of the new choice.
    EXPECT_FALSE(state.selectedCategory.has_value());
    EXPECT_EQ(state.audience, NurvRentalTariffAudience::sup);
}

TEST(TariffEditorForm, ANewCategoryNamedLikeAnotherIsRefused) {
    TariffEditorInputs inputs = catalogueInputs(std::nullopt, false);
    inputs.categories = {category("ic_" + std::string(26, '0') + "e1b1ce", "Электровелосипеды")};
    // Set before the choice of a new category below, which this flag permits.
    inputs.mayAddCategory = true;
    TariffEditorDialogState state = tariffFormInitialValues(inputs);
    state.title = "Час";
    chooseTariffEditorInventory(state, inputs, kNewCategoryChoice);
    // The existing name in capitals. Names are compared without regard to case, Cyrillic letters
    // included, so two categories cannot differ by case alone.
    state.newCategoryName = "ЭЛЕКТРОВЕЛОСИПЕДЫ";
    EXPECT_FALSE(saveTariffDialog(inputs, state).has_value());
    EXPECT_EQ(state.errorText, std::optional<std::string>(kTariffEditorFailureText));
    // The refused state is used again with a free name. The result carries it with the outer
    // spaces removed.
    state.newCategoryName = "  Самокаты ";
    const std::optional<TariffEditorResult> result = saveTariffDialog(inputs, state);
    ASSERT_TRUE(result.has_value());
    // The result holds the choice's marker here and not a real category id, with the name beside
    // it. Code that takes the result must test for the marker before it looks a category up.
    EXPECT_EQ(result->category, std::optional<std::string>(kNewCategoryChoice));
    EXPECT_EQ(result->newCategoryName, "Самокаты");
}

TEST(TariffEditorForm, EditingACategoryTariffKeepsItsIdWhenThePricesChange) {
    const InventoryCategory bikes = category("ic_" + std::string(26, '0') + "e1b1ce", "Электровелосипеды");
    // Opened as an edit, with the category named in categoryId. Records that refer to the tariff
    // by id would lose it if a change of price gave it a new one.
    TariffEditorInputs inputs = catalogueInputs(bikes.tariffs.front(), true);
    inputs.categories = {bikes};
    inputs.categoryId = bikes.id;
    TariffEditorDialogState state = tariffFormInitialValues(inputs);
    state.regularPrice = "700";
    const std::optional<TariffEditorResult> result = saveTariffDialog(inputs, state);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->tariff.id, bikes.tariffs.front().id);
    EXPECT_EQ(result->tariff.regular_price_kopecks, 70000);
}

TEST(TariffEditorForm, ThePreviewLineShowsOneBasePeriodAndOneStepOrNothing) {
    const TariffEditorInputs inputs = catalogueInputs(preset("hourly"), true);
    TariffEditorDialogState state = tariffFormInitialValues(inputs);
    // One base hour plus one step of 30 minutes: 600 + 100 = 700 roubles, and with the club card
    // 500 + 100 = 600.
    const std::string line = "Предварительный расчёт: 1 ч 30 мин — 700 ₽; ";
    const std::string expected = line + "по клубной карте — 600 ₽.";
    EXPECT_EQ(tariffPreview(inputs, state), expected);
    // 0,2 hours is 12 minutes, under the minimum of 30. The preview is worked out from half-typed
    // text, so input it cannot use gives an empty line and no exception.
    state.baseText = "0,2";
    EXPECT_EQ(tariffPreview(inputs, state), "");
}

TEST(TariffEditorForm, ClubPricesChangeOnlyTheClubFields) {
    ClubPriceDialogState state = initClubPriceForm(preset("hourly"));
    EXPECT_EQ(state.clubPrice, "500");
    EXPECT_EQ(state.extensionClubPrice, "100");
    // One decimal means tens of kopecks: "450,5" is 45050, not 45005.
    state.clubPrice = "450,5";
    state.extensionClubPrice = "90";
    const std::optional<TariffDefinition> changed = saveClubPrices(state);
    ASSERT_TRUE(changed.has_value());
    // Starts from the whole preset, so a change to a regular price, the step or the title would
    // show as a difference.
    TariffDefinition expected = preset("hourly");
    expected.club_price_kopecks = 45050;
    expected.extension_club_price_kopecks = 9000;
    EXPECT_EQ(*changed, expected);

    // Without an extension step the second field is not read.
    ClubPriceDialogState night = initClubPriceForm(preset("night"));
    night.extensionClubPrice = "не читается";
    EXPECT_TRUE(saveClubPrices(night).has_value());
    // The base club price is read with or without a step, so a negative one is still refused and
    // sets the form's own message.
    night.clubPrice = "-1";
    EXPECT_FALSE(saveClubPrices(night).has_value());
    EXPECT_EQ(night.errorText, std::optional<std::string>(kClubPriceFailureText));
}

}  // namespace
}  // namespace nurv::testing

namespace nurv::testing {
namespace {

// A stored tariff opened in the editor and saved unchanged comes back as it
// was: kopecks in every price, odd minutes, the finish time, the flags.
TEST(TariffEditorForm, ATariffSavedUnchangedKeepsEveryValue) {
    // The values are awkward on purpose. 47 minutes is no tidy part of an hour, and the prices end
    // in odd kopecks, so rounding on the way through the form's texts would change the tariff.
    TariffDefinition odd = preset("hourly");
    odd.id = "custom_odd";
    odd.title = "Прогулка 47 минут";
    odd.base_duration_minutes = 47;
    odd.regular_price_kopecks = 125050;
    odd.club_price_kopecks = 99999;
    odd.extension_duration_minutes = 35;
    odd.extension_regular_price_kopecks = 33333;
    odd.extension_club_price_kopecks = 25001;
    odd.booking_allowed = false;
    TariffDefinition evening = preset("hourly");
    evening.id = "custom_evening";
    evening.title = "До вечера";
    evening.billing_mode = NurvRentalTariffBillingMode::untilLocalTime;
    // 21:53, or minute 1313, is off the hour and differs from the 22:00 a new form starts with, so
    // a finish time replaced by the default would be noticed.
    evening.finish_minute_of_day = 21 * 60 + 53;
    evening.regular_price_kopecks = 70050;
    evening.club_price_kopecks = 60010;
    evening.extension_duration_minutes = 0;  // a rental until a time is not extended
    evening.extension_regular_price_kopecks = 0;
    evening.extension_club_price_kopecks = 0;
    TariffDefinition week = preset("daily");
    week.id = "custom_week";
    // Three days and 90 minutes are 4410 minutes, or 73.5 hours: whole in neither days nor hours.
    // The unit and text the form picks must convert back to exactly 4410.
    week.base_duration_minutes = 3 * 1440 + 90;
    week.regular_price_kopecks = 1234567;
    week.club_price_kopecks = 1234500;
    for (const TariffDefinition& stored : {odd, evening, week}) {
        SCOPED_TRACE(stored.title);
        // Checks the fixture first, so a refusal in the save below points at the form.
        validateTariffDefinition(stored);
        const TariffEditorInputs inputs = catalogueInputs(stored, true);
        TariffEditorDialogState state = tariffFormInitialValues(inputs);
        const std::optional<TariffEditorResult> result = saveTariffDialog(inputs, state);
        ASSERT_TRUE(result.has_value()) << state.errorText.value_or("");
        // Compares what would be written to storage, so a value lost between opening and saving
        // shows as a difference in the text.
        EXPECT_EQ(tariffDefinitionToJson(result->tariff), tariffDefinitionToJson(stored));
    }
}

}  // namespace
}  // namespace nurv::testing
