// The two tariff editors' tables: each field of the form, changed alone on a
// stored tariff and saved as the screen saves it, is what the form opened
// again on the stored result shows; every other field stays as it was. The
// category tariff goes through the category (categoryWithTariff) and the
// registry's own writer and reader; the catalogue tariff through the
// catalogue's.

#include "cache/records/projections/inventory_category_catalog.h"
#include "rentals/operations/rules/tariff_summary.h"
#include "rentals/tariffs/category_changes.h"
#include "rentals/tariffs/editor/tariff_editor_form.h"
#include "rentals/tariffs/tariff_form.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

using Shown = std::map<std::string, std::string>;

// The six numbers all differ, so a value that lands in a neighbouring field is noticed. Both
// editors start from this tariff under different ids, and it must be valid by itself for a save of
// one changed field to pass.
TariffDefinition storedTariff(const std::string& id) {
    TariffDefinition tariff;
    tariff.id = id;
    tariff.title = "Прогулка";
    tariff.base_duration_minutes = 90;
    tariff.regular_price_kopecks = 45050;
    tariff.club_price_kopecks = 40000;
    tariff.extension_duration_minutes = 30;
    tariff.extension_regular_price_kopecks = 15000;
    tariff.extension_club_price_kopecks = 12550;
    tariff.booking_allowed = true;
    // Hidden from the site: a save of another field keeps it hidden.
    tariff.show_on_site = false;
    tariff.show_on_site_given = true;
    validateTariffDefinition(tariff);
    return tariff;
}

// Turns the form into a map from field name to shown text, with flags as "yes" or "no". Two forms
// can then be compared whole, and a mismatch prints the fields by name.
Shown shownBySchemeForm(const TariffFormTexts& t) {
    return {{"title", t.title},
            {"base", t.basePeriod},
            {"step", t.extensionStep},
            {"regular", t.regularPrice},
            {"club", t.clubPrice},
            {"step regular", t.extensionPrice},
            {"step club", t.extensionClubPrice},
            {"finish", t.finishTime},
            {"booking", t.bookingAllowed ? "yes" : "no"},
            {"site", t.shownOnSite ? "yes" : "no"},
            {"billing", tariffBillingModeWireText(t.billingMode)}};
}

// The rental management page's scheme editor on a category's tariff.
TEST(TariffSchemeEditorReadBack, EachEditedFieldIsReadBackByTheCategoryRegistry) {
    InventoryCategoryFields fields;
    fields.id = "ic_" + std::string(26, '0') + "abc123";
    fields.name = "Электровелосипеды";
    // The first tariff is edited and the second stays as a witness, so a save that rewrites the
    // list or replaces the wrong entry is caught.
    fields.tariffs = {storedTariff("ct_aaaaaaaaaaaa"), storedTariff("ct_bbbbbbbbbbbb")};
    fields.tariffs[1].title = "Второй";
    const InventoryCategory category = constructInventoryCategory(std::move(fields));
    // A reference into category, which stays constant for the whole test. categoryWithTariff
    // returns a new category, so the cases start from the same tariff.
    const TariffDefinition& edited = category.tariffs.front();
    struct Case {
        const char* field;
        std::function<void(TariffFormTexts&)> edit;
        // Names just the keys that should change; the rest are taken from the form as it was
        // before the edit.
        Shown expected;
    };
    // Where the expected text differs from the typed one, the save has tidied it: "1 500,50" loses
    // its space and the title its spare spaces. The other rows come back as typed, down to 5
    // kopecks as "0,05".
    const std::vector<Case> cases{
        {"title", [](TariffFormTexts& t) { t.title = "  Прогулка   по парку "; }, {{"title", "Прогулка по парку"}}},
        {"base period", [](TariffFormTexts& t) { t.basePeriod = "120"; }, {{"base", "120"}}},
        {"extension step", [](TariffFormTexts& t) { t.extensionStep = "45"; }, {{"step", "45"}}},
        {"regular price", [](TariffFormTexts& t) { t.regularPrice = "1 500,50"; }, {{"regular", "1500,50"}}},
        {"club price", [](TariffFormTexts& t) { t.clubPrice = "399,99"; }, {{"club", "399,99"}}},
        {"extension price", [](TariffFormTexts& t) { t.extensionPrice = "175"; }, {{"step regular", "175"}}},
        {"extension club price", [](TariffFormTexts& t) { t.extensionClubPrice = "0,05"; }, {{"step club", "0,05"}}},
        {"booking", [](TariffFormTexts& t) { t.bookingAllowed = false; }, {{"booking", "no"}}},
        {"shown on site", [](TariffFormTexts& t) { t.shownOnSite = true; }, {{"site", "yes"}}},
    };
    // Writes the category to JSON, reads it again and opens the form on the tariff found by id, so
    // a field that the writer or the reader skips is seen as lost. If the id is gone the test
    // fails and an empty map is returned, which cannot match the expected one.
    const auto readBack = [&](const InventoryCategory& saved) {
        const InventoryCategory stored = parseInventoryCategory(inventoryCategoryToJson(saved));
        for (const TariffDefinition& tariff : stored.tariffs)
            if (tariff.id == edited.id) return shownBySchemeForm(tariffFormTextsFor(tariff));
        ADD_FAILURE() << "the tariff is gone";
        return Shown();
    };
    const Shown before = shownBySchemeForm(tariffFormTextsFor(edited));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // New texts for each case, so one edit does not carry over into the next.
        TariffFormTexts texts = tariffFormTextsFor(edited);
        c.edit(texts);
        // The order of a save on the screen: the texts are checked and turned into values, the
        // values are laid over the edited tariff, which supplies the id and what the form does not
        // show, and the result replaces its namesake in the category.
        const InventoryCategory saved =
            categoryWithTariff(category, tariffDefinitionFromForm(validateTariffForm(texts), edited, category.id));
        Shown expected = before;
        // Overwrites the changed keys on a copy of the earlier form. A side effect on another
        // field then fails the comparison even though the case never mentions it.
        for (const auto& [key, value] : c.expected) expected[key] = value;
        EXPECT_EQ(readBack(saved), expected);
        // The category's other tariff is as it was.
        EXPECT_EQ(parseInventoryCategory(inventoryCategoryToJson(saved)).tariffs.at(1), category.tariffs.at(1));
    }
}

// Amount and unit are joined into one text, because the same duration can be shown in different
// units and neither part means anything alone.
Shown shownByCatalogueForm(const TariffEditorDialogState& s) {
    return {{"title", s.title},
            {"base", s.baseText + " " + tariffDurationUnitLabel(s.baseUnit)},
            {"step", s.extensionText + " " + tariffDurationUnitLabel(s.extensionUnit)},
            {"regular", s.regularPrice},
            {"club", s.clubPrice},
            {"step regular", s.extensionRegularPrice},
            {"step club", s.extensionClubPrice},
            {"finish", s.finishText},
            {"audience", tariffAudienceWireText(s.audience)},
            {"billing", tariffBillingModeWireText(s.billingMode)},
            {"booking", s.bookingAllowed ? "yes" : "no"}};
}

// The tariff catalogue's editor on one of its tariffs.
TEST(TariffCatalogueEditorReadBack, EachEditedFieldIsReadBackByTheCatalogue) {
    const TariffDefinition edited = storedTariff("custom_walk");
    const TariffDefinition other = storedTariff("custom_other");
    TariffEditorInputs inputs;
    inputs.tariff = edited;
    inputs.edit = true;
    // The edited tariff's own id is among those in use, and the save must still keep it.
    inputs.catalogueIds = {edited.id, other.id};
    // Gives ids to new tariffs, so an edit that used it by mistake would fail the id check below.
    // No newUuid is set, since none of the cases picks a category.
    inputs.catalogueId = [] { return catalogueTariffIdFor(1765999999000000); };
    struct Case {
        const char* field;
        std::function<void(TariffEditorDialogState&)> edit;
        Shown expected;
    };
    // The unit is not stored, just the minutes, so the form picks it again on opening: 120 typed
    // as minutes returns as "2 Часы", while a step of 45 stays in minutes.
    const std::vector<Case> cases{
        {"title", [](TariffEditorDialogState& s) { s.title = "Прогулка по парку"; }, {{"title", "Прогулка по парку"}}},
        {"base amount", [](TariffEditorDialogState& s) { s.baseText = "120"; }, {{"base", "2 Часы"}}},
        {"base unit",
         [](TariffEditorDialogState& s) {
             // The unit goes first because changing it rewrites the amount, here 90 minutes to
             // "1,5". Typed before it, the "3" would be converted as three minutes.
             changeTariffEditorUnit(s, false, TariffDurationUnit::hours);
             s.baseText = "3";
         },
         {{"base", "3 Часы"}}},
        {"step amount", [](TariffEditorDialogState& s) { s.extensionText = "45"; }, {{"step", "45 Минуты"}}},
        {"regular price", [](TariffEditorDialogState& s) { s.regularPrice = "1 500,50"; }, {{"regular", "1500,50"}}},
        {"club price", [](TariffEditorDialogState& s) { s.clubPrice = "399,99"; }, {{"club", "399,99"}}},
        {"step price", [](TariffEditorDialogState& s) { s.extensionRegularPrice = "175"; }, {{"step regular", "175"}}},
        {"step club price", [](TariffEditorDialogState& s) { s.extensionClubPrice = "0,05"; }, {{"step club", "0,05"}}},
        {"audience",
         [&](TariffEditorDialogState& s) { chooseTariffEditorInventory(s, inputs, "child_bike"); },
         {{"audience", "child_bike"}}},
        {"booking", [](TariffEditorDialogState& s) { s.bookingAllowed = false; }, {{"booking", "no"}}},
        {"until a time",
         [](TariffEditorDialogState& s) {
             // Both lines are needed: the finish time belongs to this billing mode, so the case
             // expects two keys to change.
             s.billingMode = NurvRentalTariffBillingMode::untilLocalTime;
             s.finishText = "21:30";
         },
         {{"billing", "until_local_time"}, {"finish", "21:30"}}},
    };
    // Sends the saved tariff through the catalogue's writer and reader together with an untouched
    // one, which must come back equal. The list keeps its order, so index 0 is the edited tariff;
    // it is opened with the same inputs as before.
    const auto readBack = [&](const TariffDefinition& saved) {
        const TariffCatalogue stored = parseTariffCatalogJson(encodeTariffCatalogJson({saved, other}));
        EXPECT_EQ(stored.at(1), other);
        TariffEditorInputs again = inputs;
        again.tariff = stored.at(0);
        return shownByCatalogueForm(tariffFormInitialValues(again));
    };
    const Shown before = shownByCatalogueForm(tariffFormInitialValues(inputs));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        TariffEditorDialogState state = tariffFormInitialValues(inputs);
        c.edit(state);
        const std::optional<TariffEditorResult> result = saveTariffDialog(inputs, state);
        // Stops the test at once, as the lines below read the result and there is none after a
        // refusal.
        ASSERT_TRUE(result.has_value()) << state.errorText.value_or("");
        EXPECT_EQ(result->tariff.id, edited.id);
        Shown expected = before;
        for (const auto& [key, value] : c.expected) expected[key] = value;
        const Shown shown = readBack(result->tariff);
        // A rental until a time has no step: its fields are not the form's.
        if (result->tariff.billing_mode == NurvRentalTariffBillingMode::untilLocalTime)
            for (const char* key : {"step", "step regular", "step club"}) expected[key] = shown.at(key);
        // Outside the until-time case every key is compared, so a changed price that also moved,
        // say, the audience would fail here.
        EXPECT_EQ(shown, expected);
    }
}

}  // namespace
}  // namespace nurv::testing
