// The special price editor driven through its widgets: a unit held by
// another special price moves here, the name and tariff refusals keep the
// dialog open, a tariff step edits only the working copy, deletion; opened
// from the category rental details dialog; and its screenshots.

#include "rentals/tariffs/screens/special_price_variant_editor_dialog.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "rentals/operations/rules/tariff_summary.h"
#include "rentals/screens/details/category_rental_details_dialog.h"
#include "rentals/tariffs/special_price_variants.h"
#include "rentals/tariffs/tariff_form.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include "category_registry_fixture.h"
#include "rental_management_page_fixture.h"
#include "ui_screenshots.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace nurv::testing {
namespace {

// Checks the special price editor at three levels: the dialog pressed through its widgets, the
// category rental details dialog that opens it, and the state functions that store its answer in
// the category's settings and read it back. In the dialog tests the tariff step is a lambda whose
// answer or refusal is set before the press that runs it, and what it was called with is recorded.
// A save or a deletion is read from the dialog's answer(), which stays empty while the editor
// refuses.
const char* const kUnitOne = "aaaaaaaa-0000-4000-8000-000000000001";
// The ids differ in their last character only. That puts unit one before unit two when sorted, and
// the read-back test prints just this digit for a unit.
const char* const kUnitTwo = "aaaaaaaa-0000-4000-8000-000000000002";

// A stored special price that can be saved as it is: one tariff of 60 minutes for 900 ₽, or 800 ₽
// at the club price, both given in kopecks, and one unit.
CategoryPriceVariant premium() {
    CategoryPriceVariant variant;
    variant.id = "pv_00000000000a";
    variant.name = "Премиум";
    variant.tariffs = {categoryTariff("ct_premium_hour", 60, 90000, 80000)};
    variant.tariffs[0].title = "Премиум, час";
    variant.bike_ids = {kUnitOne};
    return variant;
}

// Without a variant the editor starts a new special price; with one it edits that.
SpecialPriceVariantEditor editorOf(std::optional<CategoryPriceVariant> variant) {
    SpecialPriceVariantEditor editor;
    editor.variant = std::move(variant);
    editor.categoryTariffs = {categoryTariff("ct_adult_hour", 60, 60000, 50000)};
    editor.categoryTariffs[0].title = "Час";
    // The second unit has no number, so its label is plain "Forward", while the first reads "№12
    // Stels".
    editor.units = {{kUnitOne, "Stels", 12}, {kUnitTwo, "Forward", std::nullopt}};
    // Lists only units held by other special prices. Unit one is left out because premium() itself
    // holds it, so it gets no owner line.
    editor.unitOwners = {{kUnitTwo, "Электро"}};
    return editor;
}

class SpecialPriceVariantEditorTest : public ::testing::Test {
protected:
    // May be called more than once in a test: the new dialog replaces and destroys the one before
    // it.
    void open(std::optional<CategoryPriceVariant> variant) {
        SpecialPriceVariantEditor editor = editorOf(std::move(variant));
        editor.log = [this](const std::string& line) { logged.push_back(line); };
        dialog = std::make_unique<SpecialPriceVariantEditorDialog>(
            std::move(editor), [this](QWidget*, bool booking, const std::optional<TariffDefinition>& tariff) {
                // The call is recorded before the refusal is thrown, so refused steps are counted
                // too.
                stepBooking.push_back(booking);
                stepTariffs.push_back(tariff);
                if (stepRefusal) throw StateError(*stepRefusal);
                return stepAnswer;
            });
        dialog->show();
        flushDeletions();
    }
    template <typename W>
    W* find(const QString& name) {
        // Deletions still pending are carried out first, so a row that was just removed is not
        // found by its name.
        flushDeletions();
        return dialog->findChild<W*>(name);
    }
    void press(const QString& name) {
        auto* button = find<QAbstractButton>(name);
        // A missing button fails the test but returns only from this helper; the test's body goes
        // on after it.
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
        flushDeletions();
    }
    // Gives an empty text both when there is no error line and when the line is empty.
    QString error() {
        auto* line = find<QLabel>(QStringLiteral("price-variant-error"));
        return line != nullptr ? line->text() : QString();
    }

    std::unique_ptr<SpecialPriceVariantEditorDialog> dialog;
    // Both settings stay until a test changes them. While a refusal is set it wins, and the answer
    // is not used.
    std::optional<TariffDialogResult> stepAnswer;
    std::optional<std::string> stepRefusal;
    std::vector<std::string> logged;
    std::vector<bool> stepBooking;
    std::vector<std::optional<TariffDefinition>> stepTariffs;
};

// Special price A lists its own unit without the "Сейчас" line and the unit
// of B with B's name; ticking it and "Готово" keeps both, sorted.
TEST_F(SpecialPriceVariantEditorTest, AUnitOfAnotherSpecialPriceMovesHere) {
    open(premium());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Особая цена"));
    auto* own = find<QCheckBox>(QStringLiteral("price-variant-unit-") + kUnitOne);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isChecked());
    EXPECT_EQ(own->text(), QStringLiteral("№12 Stels"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("price-variant-unit-") + kUnitOne + QStringLiteral("-owner")), nullptr);
    auto* other = find<QCheckBox>(QStringLiteral("price-variant-unit-") + kUnitTwo);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->isChecked());
    EXPECT_EQ(other->text(), QStringLiteral("Forward"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("price-variant-unit-") + kUnitTwo + QStringLiteral("-owner"))->text(),
              QStringLiteral("Сейчас: «Электро» — перейдёт сюда"));
    // Only the tick is changed here; the unit moves when the save puts it into the answer.
    other->click();
    press(QStringLiteral("price-variant-save"));
    ASSERT_TRUE(dialog->answer().has_value());
    EXPECT_FALSE(dialog->answer()->deleted);
    EXPECT_EQ(dialog->answer()->variant.id, "pv_00000000000a");
    // Unit one was held before and unit two was just ticked; the answer lists both in the order of
    // their ids.
    EXPECT_EQ(dialog->answer()->variant.bike_ids, (std::vector<std::string>{kUnitOne, kUnitTwo}));
}

// The name is collapsed, an empty one refused; removing the only enabled
// tariff is possible but "Готово" then refuses.
TEST_F(SpecialPriceVariantEditorTest, NameAndTariffRefusalsKeepTheDialogOpen) {
    open(std::nullopt);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Новая особая цена"));
    auto* name = find<QLineEdit>(QStringLiteral("price-variant-name"));
    // Three spaces collapse to nothing, so this counts as an empty name. The category's tariff is
    // still in place, so the name alone causes the refusal.
    name->setText(QStringLiteral("   "));
    press(QStringLiteral("price-variant-save"));
    EXPECT_FALSE(dialog->answer().has_value());
    EXPECT_EQ(error(), QStringLiteral("Назови особую цену, например «Премиум»."));
    // The field keeps what was typed; only the answer carries the collapsed name.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("price-variant-name"))->text(), QStringLiteral("   "));

    // A new special price starts with the category's tariff; the step
    // removes it.
    ASSERT_NE(find<QWidget>(QStringLiteral("price-variant-tariff-ct_adult_hour")), nullptr);
    // With true in the first place the step removes the tariff; with false, as further down, its
    // values are taken.
    stepAnswer = TariffDialogResult{true, {}};
    press(QStringLiteral("price-variant-tariff-ct_adult_hour-edit"));
    ASSERT_EQ(stepTariffs.size(), 1U);
    EXPECT_EQ(stepTariffs[0]->id, "ct_adult_hour");
    EXPECT_TRUE(stepBooking[0]) << "the special price editor always offers booking";
    EXPECT_EQ(find<QWidget>(QStringLiteral("price-variant-tariff-ct_adult_hour")), nullptr);
    // The pointer from the start of the test is used again, which relies on the refusal and the
    // tariff step leaving the name field in place. The name is now valid, so the next refusal can
    // come only from the missing tariff.
    name->setText(QStringLiteral(" Премиум   плюс "));
    press(QStringLiteral("price-variant-save"));
    EXPECT_FALSE(dialog->answer().has_value());
    EXPECT_EQ(error(), QStringLiteral("Нужен хотя бы один действующий тариф."));

    // "Добавить тариф": the new tariff gets a new code and is enabled.
    TariffFormValues values;
    values.title = "Час";
    values.regular_price_kopecks = 70000;
    values.club_price_kopecks = 60000;
    values.billing_mode = NurvRentalTariffBillingMode::fixedPeriod;
    stepAnswer = TariffDialogResult{false, values};
    press(QStringLiteral("price-variant-add-tariff"));
    ASSERT_EQ(dialog->state().tariffs.size(), 1U);
    // The code is generated, so only its beginning can be compared: rfind with position 0 gives 0
    // exactly when the text starts with the prefix.
    EXPECT_EQ(dialog->state().tariffs[0].id.rfind("ct_", 0), 0U);
    EXPECT_TRUE(dialog->state().tariffs[0].enabled);
    press(QStringLiteral("price-variant-save"));
    ASSERT_TRUE(dialog->answer().has_value());
    // Typed as " Премиум   плюс ": the outer spaces are dropped and the three inner ones become
    // one.
    EXPECT_EQ(dialog->answer()->variant.name, "Премиум плюс");
    EXPECT_EQ(dialog->answer()->variant.id.rfind("pv_", 0), 0U);
    EXPECT_TRUE(dialog->answer()->variant.bike_ids.empty());
    EXPECT_EQ(dialog->answer()->variant.tariffs[0].regular_price_kopecks, 70000);
}

// A step whose values the tariff rules refuse says so and changes nothing;
// "Удалить особую цену" answers the deletion.
TEST_F(SpecialPriceVariantEditorTest, ARefusedTariffStepAndDeletion) {
    open(premium());
    TariffFormValues values;
    values.title = "Час";
    // Five minutes is what the tariff rules refuse here; the working copy keeps its 60.
    values.base_duration_minutes = 5;
    stepAnswer = TariffDialogResult{false, values};
    press(QStringLiteral("price-variant-tariff-ct_premium_hour-edit"));
    // The first 19 characters are the fixed beginning of the message, so the wording of the reason
    // after it is left open.
    EXPECT_EQ(error().left(19), QStringLiteral("Тариф не сохранён: "));
    ASSERT_EQ(dialog->state().tariffs.size(), 1U);
    EXPECT_EQ(dialog->state().tariffs[0].base_duration_minutes, 60);
    // A step that fails with the program's own English refusal: a Russian
    // sentence, its text in the log.
    stepRefusal = "tariff scheme has no base step";
    press(QStringLiteral("price-variant-tariff-ct_premium_hour-edit"));
    // The expected sentence is built from a different exception text, so the comparison holds only
    // if the English words of the refusal do not reach the person.
    EXPECT_EQ(error().toStdString(), "Тариф не сохранён: " + stateRefusalForPerson(StateError("x"), "x"));
    // Exactly one line: the refused values of the first step were shown to the person but not
    // logged.
    EXPECT_EQ(logged, std::vector<std::string>{"special price: tariff step failed: tariff scheme has no base step"});
    stepRefusal.reset();
    press(QStringLiteral("price-variant-delete"));
    ASSERT_TRUE(dialog->answer().has_value());
    EXPECT_TRUE(dialog->answer()->deleted);
    // A deletion still carries the id, which tells the receiver which special price to remove.
    EXPECT_EQ(dialog->answer()->variant.id, "pv_00000000000a");
}

// From the category rental details dialog: "Добавить особую цену" opens the
// editor; what it answers joins the category, whose own tariffs stay.
TEST_F(SpecialPriceVariantEditorTest, TheCategoryDialogTakesTheNewSpecialPrice) {
    CategoryRentalDetailsInput input;
    input.id = "adult";
    input.name = "Прокат взрослый";
    // The settings have tariffs but no "price_variants", so the list of special prices starts
    // empty and the one found at the end is the new one.
    input.settings =
        Json{{"tariffs", Json::array({tariffDefinitionToJson(categoryTariff("ct_adult_hour", 60, 60000, 50000))})}};
    CategoryRentalDetailsEditors editors;
    // The step gives no result, as this test never opens a tariff.
    editors.priceVariantEditor = specialPriceVariantEditor(
        nullptr, [](QWidget*, bool, const auto&) { return std::optional<TariffDialogResult>(); });
    editors.unitsLoader = [](const std::string&) { return std::vector<CategoryUnit>{{kUnitOne, "Stels", 12}}; };
    CategoryRentalDetailsDialog details(input, editors);
    details.show();
    // Registered before the click that opens the editor, so the editor is already answered when
    // the checks below run.
    whenShown<SpecialPriceVariantEditorDialog>([](SpecialPriceVariantEditorDialog* editor) {
        // A name is all that is missing for a save, because a new special price starts with the
        // category's tariff. The unit is ticked to see that it arrives as well.
        editor->findChild<QLineEdit*>(QStringLiteral("price-variant-name"))->setText(QStringLiteral("Электро"));
        editor->findChild<QCheckBox*>(QStringLiteral("price-variant-unit-") + kUnitOne)->click();
        editor->findChild<QPushButton*>(QStringLiteral("price-variant-save"))->click();
    });
    details.findChild<QPushButton*>(QStringLiteral("rental-details-add-variant"))->click();
    flushDeletions();
    ASSERT_EQ(details.state().priceVariants.size(), 1U);
    EXPECT_EQ(details.state().priceVariants[0].name, "Электро");
    EXPECT_EQ(details.state().priceVariants[0].bike_ids, std::vector<std::string>{kUnitOne});
    // The category still has its one tariff at 600 ₽: the special price took a copy and did not
    // move it.
    ASSERT_EQ(details.state().tariffs.size(), 1U);
    EXPECT_EQ(details.state().tariffs[0].regular_price_kopecks, 60000);
}

// The special price editor's table: its name, its tariffs and its units,
// each changed alone on a stored special price and taken into the category
// as the category dialog takes it, are what the category's stored settings
// give the editor opened again; the other fields, and the other special
// price, stay as they were unless a unit moved from it.
TEST(SpecialPriceVariantReadBack, EachEditedFieldIsReadBackFromTheCategorysSettings) {
    // Static, so the case lambda below can use it without capturing it.
    static const char* const kUnitThree = "aaaaaaaa-0000-4000-8000-000000000003";
    CategoryRentalDetailsInput input;
    input.id = "adult";
    input.name = "Прокат взрослый";
    // A copy of premium() with its own id, name and unit. The tariff is the same, so both special
    // prices show the same hour text.
    CategoryPriceVariant electric = premium();
    electric.id = "pv_00000000000b";
    electric.name = "Электро";
    electric.bike_ids = {kUnitThree};
    input.settings = Json{
        {"tariffs", Json::array({tariffDefinitionToJson(categoryTariff("ct_adult_hour", 60, 60000, 50000))})},
        {"price_variants", Json::array({categoryPriceVariantToJson(premium()), categoryPriceVariantToJson(electric)})}};
    // Turns each special price into one line by way of the editor's own state: name, tariffs with
    // their summaries, and the last digit of each unit. The line for premium() has the form
    // "Премиум | Премиум, час: … | 1". Keyed by id, so a difference points to one special price.
    const auto variantsOf = [](const CategoryRentalDetailsState& state) {
        std::map<std::string, std::string> shown;
        for (const CategoryPriceVariant& variant : state.priceVariants) {
            const SpecialPriceVariantEditorState editor = specialPriceEditorState(variant, state.tariffs);
            std::string text = editor.name + " |";
            for (const TariffDefinition& tariff : editor.tariffs)
                text += " " + tariff.title + ": " + tariffSummaryText(tariff);
            text += " |";
            for (const std::string& unit : editor.selectedUnits) text += " " + unit.substr(unit.size() - 1);
            shown[variant.id] = text;
        }
        return shown;
    };
    // The special price's hour as the editor sums it up, and with 950,50 ₽.
    const std::string hour = "Премиум, час: " + tariffSummaryText(premium().tariffs.at(0));
    TariffDefinition dearer = premium().tariffs.at(0);
    // 95050 kopecks, the amount that the "950,50" typed in the tariff case has to become.
    dearer.regular_price_kopecks = 95050;
    const std::string dearerHour = "Премиум, час: " + tariffSummaryText(dearer);
    struct Case {
        const char* field;
        std::function<void(SpecialPriceVariantEditorState&)> edit;
        // Names only the special prices the edit changes; the rest are expected as they were
        // before it.
        std::map<std::string, std::string> expected;
    };
    // The last case gives unit three, held by "Электро", to "Премиум": the first line then ends in
    // "1 3", and the second has nothing after its last bar.
    const std::vector<Case> cases{
        {"name",
         [](SpecialPriceVariantEditorState& s) { s.name = "  Премиум   плюс "; },
         {{"pv_00000000000a", "Премиум плюс | " + hour + " | 1"}}},
        {"tariff",
         [](SpecialPriceVariantEditorState& s) {
             TariffFormTexts texts = tariffFormTextsFor(s.tariffs.at(0));
             texts.regularPrice = "950,50";
             s.tariffs.at(0) = tariffDefinitionFromForm(validateTariffForm(texts), s.tariffs.at(0), "adult");
         },
         {{"pv_00000000000a", "Премиум | " + dearerHour + " | 1"}}},
        {"a unit added",
         [kUnitTwo = kUnitTwo](SpecialPriceVariantEditorState& s) { s.selectedUnits.insert(kUnitTwo); },
         {{"pv_00000000000a", "Премиум | " + hour + " | 1 2"}}},
        {"a unit taken out",
         [](SpecialPriceVariantEditorState& s) { s.selectedUnits.insert(kUnitThree); },
         {{"pv_00000000000a", "Премиум | " + hour + " | 1 3"}, {"pv_00000000000b", "Электро | " + hour + " |"}}},
    };
    const CategoryRentalDetailsState stored = categoryRentalDetailsState(input);
    const std::map<std::string, std::string> before = variantsOf(stored);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Built anew from the stored input for each case, so one edit does not carry over into the
        // next.
        CategoryRentalDetailsState state = categoryRentalDetailsState(input);
        // premium() is stored first, so it is the one at index 0 that every case edits.
        SpecialPriceVariantEditorState editor = specialPriceEditorState(state.priceVariants.at(0), state.tariffs);
        c.edit(editor);
        // The edited state goes through the same submission that collapses the name, and the merge
        // then also takes a moved unit away from its former special price.
        mergePriceVariantAnswer(state, state.priceVariants.at(0).id,
                                SpecialPriceVariantEditorResult{false, submitSpecialPriceVariant(editor)});
        const std::optional<Json> settings = saveCategoryRentalDetails(state, input);
        ASSERT_TRUE(settings.has_value()) << state.errorText;
        // The saved settings replace the old ones in a copy of the input, and the state is built
        // from that. What is compared has therefore been through the stored JSON and is not the
        // edited state itself.
        CategoryRentalDetailsInput again = input;
        again.settings = *settings;
        std::map<std::string, std::string> expected = before;
        // Lays the changed lines over the earlier ones, so an unwanted change to the other special
        // price also fails the comparison.
        for (const auto& [id, text] : c.expected) expected[id] = text;
        EXPECT_EQ(variantsOf(categoryRentalDetailsState(again)), expected);
    }
}

TEST_F(SpecialPriceVariantEditorTest, Screenshots) {
    for (const bool dark : {false, true}) {
        // Set before the dialog is built, so that each picture starts from a dialog made under its
        // own theme.
        setAppDarkMode(dark);
        open(premium());
        press(QStringLiteral("price-variant-save"));
        // This special price passes the checks and is answered by the save, so the dialog is shown
        // again for the picture.
        dialog->show();
        flushDeletions();
        EXPECT_TRUE(saveScreenshot(*dialog, dark ? QStringLiteral("special_price_editor_dark")
                                                 : QStringLiteral("special_price_editor_light")));
    }
    // Back to light, since the mode belongs to the whole application and not to this test.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv::testing
