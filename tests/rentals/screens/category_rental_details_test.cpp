/*
 * Drives the dialog that edits a category's tariffs, price variants and equipment settings, and
 * checks the tariff summary text and new tariff codes it relies on. Settings go in as JSON, the
 * tests find widgets by object name and click them, and the nested editors are replaced by
 * callbacks. Edits gather in the dialog's state; an answer appears only when "done" accepts them,
 * and a refusal or cancel leaves it empty. Clicks can replace widgets, so pending deletions are
 * flushed before widgets or error texts are looked up again.
 */
#include "cache/records/projections/inventory_category_catalog.h"
#include "category_registry_fixture.h"
#include "rentals/operations/rules/tariff_summary.h"
#include "rentals/screens/details/category_rental_details_dialog.h"
#include "ui/theme/app_colors.h"
#include "ui_screenshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include "support/async_test.h"
#include "support/typed_money_refusal_check.h"

namespace nurv {
namespace {

using testing::categoryTariff;

// The same ids appear in the price variants and in the loaded units, which is how a unit is
// matched to the variant that holds it.
const char* const kUnitA = "aaaaaaaa-0000-4000-8000-000000000001";
const char* const kUnitB = "aaaaaaaa-0000-4000-8000-000000000002";

// Builds the variant through the real constructor and converter, so the settings have the form the
// dialog reads. Prices are in kopecks: 90000 is 900 roubles.
Json variantJson(const std::string& id, const std::string& name, std::vector<std::string> units) {
    return categoryPriceVariantToJson(constructCategoryPriceVariant(
        id, name, {categoryTariff("ct_adult_hourly", 60, 90000, 80000)}, std::move(units)));
}

// A category without a parent. «Премиум» holds both units and «Электро» none, so a test can move
// units from one to the other and see both lists change.
CategoryRentalDetailsInput mainCategory() {
    CategoryRentalDetailsInput input;
    input.id = "adult";
    input.name = "Прокат взрослый";
    input.settings =
        Json{{"tariffs", Json::array({tariffDefinitionToJson(categoryTariff("ct_adult_hourly", 90, 25050, 20000))})},
             {"equipment_prompt_enabled", true},
             {"price_variants", Json::array({variantJson("pv_0123456789ab", "Премиум", {kUnitA, kUnitB}),
                                             variantJson("pv_0123456789ac", "Электро", {})})}};
    return input;
}

// A category below "adult". The caller gives the settings, which are moved into the input.
CategoryRentalDetailsInput accessoryCategory(Json settings) {
    CategoryRentalDetailsInput input;
    input.id = testing::kHelmetCategory;
    input.name = "Аккумуляторы";
    // The parent id that mainCategory() leaves unset.
    input.parentCategoryId = "adult";
    input.settings = std::move(settings);
    return input;
}

// Widgets given to deleteLater() are removed only by an event loop, and these tests do not run one
// of their own between clicks. Sending the deferred deletions by hand, for all objects, keeps a
// later search by name from finding a widget that has already been replaced.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Gives null when no child has both this name and this type, so the same call can also prove that
// a widget is absent.
template <typename T>
T* find(QWidget& dialog, const char* name) {
    return dialog.findChild<T*>(QString::fromUtf8(name));
}

QString errorText(QWidget& dialog) {
    // A label that is missing, hidden or empty gives the same empty text. isVisible() is also
    // false while the dialog itself is hidden, so the dialog must be shown before an error can be
    // read.
    auto* label = find<QLabel>(dialog, "rental-details-error");
    return label && label->isVisible() ? label->text() : QString();
}

class CategoryRentalDetailsTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT as well, so a test that stops halfway in the dark theme does not
    // pass it on to the next one.
    void TearDown() override { setAppDarkMode(false); }
};

TEST(TariffSummary, TextsAndNewCodes) {
    // The largest unit that divides the length evenly is used: 90 minutes is no whole number of
    // hours and stays in minutes, 120 becomes 2 hours, 2880 / 1440 becomes 2 days. The 25050
    // kopecks are shown as 250,50.
    EXPECT_EQ(tariffSummaryText(categoryTariff("ct_a", 90, 25050, 20000)), "90 мин · 250,50 ₽");
    EXPECT_TRUE(tariffSummaryText(categoryTariff("ct_a", 120, 60000, 50000)).starts_with("2 ч · "));
    TariffDefinition days = categoryTariff("ct_a", 2880, 300000, 250000);
    EXPECT_EQ(tariffSummaryText(days), "2 сут · 3 000 ₽");
    // A disabled tariff keeps its usual summary and only gets a note at the end.
    days.enabled = false;
    EXPECT_TRUE(tariffSummaryText(days).ends_with(" · выключен"));

    std::set<std::string> codes;
    // Three characters of prefix and twelve hexadecimal digits make the 15 characters checked
    // below.
    const std::regex form("^ct_[0-9a-f]{12}$");
    TariffFormValues values;
    values.title = "Час";
    values.regular_price_kopecks = 50000;
    values.club_price_kopecks = 40000;
    values.billing_mode = NurvRentalTariffBillingMode::fixedPeriod;
    for (int i = 0; i < 1000; ++i) {
        const std::string code = newCustomTariffCode();
        EXPECT_EQ(code.size(), 15U);
        EXPECT_TRUE(std::regex_match(code, form)) << code;
        codes.insert(code);
        // The first twenty codes are also put through the tariff's own validation, which shows
        // that the generated form is accepted there. The loop is mainly about form and repeats.
        if (i < 20) {
            EXPECT_NO_THROW(tariffDefinitionCopyWith(values, NurvRentalTariffAudience::standard, code));
        }
    }
    // A set drops repeats, so 1000 entries mean that no code came twice. Twelve hexadecimal digits
    // give 2^48 values; if they are drawn evenly, a repeat among 1000 has a chance of about two in
    // a billion.
    EXPECT_EQ(codes.size(), 1000U);
    // Ten minutes is not a valid length, and the definition reports it by throwing. The dialog has
    // to catch this and turn it into an error text, as TariffEditorAnswersAreMerged checks.
    values.base_duration_minutes = 10;
    EXPECT_THROW(tariffDefinitionCopyWith(values, NurvRentalTariffAudience::standard, "ct_x"), TariffDefinitionInvalid);
}

TEST_F(CategoryRentalDetailsTest, AccessoryQuantityChecks) {
    const Json settings =
        Json{{"tariffs", Json::array({tariffDefinitionToJson(categoryTariff("ct_b", 60, 10000, 10000))})}};
    // No editors are given, since this test opens none of them.
    CategoryRentalDetailsDialog dialog(accessoryCategory(settings), {});
    dialog.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
    // An accessory has neither the equipment prompt nor price variants. The widgets are not
    // created at all, rather than hidden or disabled.
    EXPECT_EQ(find<QCheckBox>(dialog, "rental-details-prompt"), nullptr);
    EXPECT_EQ(find<QPushButton>(dialog, "rental-details-add-variant"), nullptr);
    // What the quantity reader cannot read, and a whole number past the
    // range, are refused right under the field; typed again, the refusal goes.
    for (const char* bad : {"101", "-1", "ab", "0,5", "1e3", "99999999999999999999"}) {
        auto* field = find<QLineEdit>(dialog, "rental-details-included");
        ASSERT_NE(field, nullptr);
        testing::typeAmount(field, QString::fromUtf8(bad));
        QTest::mouseClick(find<QPushButton>(dialog, "rental-details-done"), Qt::LeftButton);
        flushDeletes();
        // The form's common error line must stay empty, because this refusal belongs under its
        // field and would otherwise be shown twice.
        EXPECT_TRUE(errorText(dialog).isEmpty()) << bad << ": the refusal in the form's line";
        EXPECT_TRUE(dialog.isVisible());
        // A refused "done" keeps the dialog open and leaves no answer behind.
        EXPECT_FALSE(dialog.answer());
        // Looked up again, because the click and the flushed deletions may have replaced the field
        // that the earlier pointer referred to.
        field = find<QLineEdit>(dialog, "rental-details-included");
        testing::expectRefusalRightUnder(&dialog, field, find<QLabel>(dialog, "rental-details-included-error"),
                                         "Бесплатно — от 0 до 100 штук.", bad, QStringLiteral("5"));
    }
    auto* field = find<QLineEdit>(dialog, "rental-details-included");
    // The upper limit itself is allowed, while 101 was refused above. The spaces around the number
    // are ignored.
    testing::typeAmount(field, QStringLiteral(" 100 "));
    QTest::mouseClick(find<QPushButton>(dialog, "rental-details-done"), Qt::LeftButton);
    ASSERT_TRUE(dialog.answer());
    // The quantity is stored as a JSON number, not as the typed text.
    EXPECT_EQ(dialog.answer()->at("included_quantity"), Json(100));
    // The key is present with a null value; at() would throw if it were left out. An accessory has
    // no prompt, so there is neither true nor false to store.
    EXPECT_TRUE(dialog.answer()->at("equipment_prompt_enabled").is_null());
    EXPECT_EQ(dialog.answer()->at("price_variants"), Json::array());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    CategoryRentalDetailsDialog empty(accessoryCategory(settings), {});
    empty.show();
    QTest::mouseClick(find<QPushButton>(empty, "rental-details-done"), Qt::LeftButton);
    ASSERT_TRUE(empty.answer());
    // A field left empty gives null, not 0, so "not set" stays different from "none free".
    EXPECT_TRUE(empty.answer()->at("included_quantity").is_null());
}

TEST_F(CategoryRentalDetailsTest, RefusesWithoutAnEnabledTariff) {
    TariffDefinition off = categoryTariff("ct_b", 60, 10000, 10000);
    // The tariff is valid in all other respects, so being disabled is the only reason for the
    // refusal.
    off.enabled = false;
    CategoryRentalDetailsInput input = mainCategory();
    input.settings["tariffs"] = Json::array({tariffDefinitionToJson(off)});
    CategoryRentalDetailsDialog dialog(input, {});
    dialog.show();
    QTest::mouseClick(find<QPushButton>(dialog, "rental-details-done"), Qt::LeftButton);
    flushDeletes();
    EXPECT_EQ(errorText(dialog), QStringLiteral("Нужен хотя бы один действующий тариф."));
    EXPECT_FALSE(dialog.answer());

    // Settings without a tariffs key must open like an empty list and meet the same refusal as a
    // list holding only a disabled tariff.
    input.settings = Json::object();
    CategoryRentalDetailsDialog none(input, {});
    none.show();
    // The button is there for a main category but stays disabled while there is no tariff.
    EXPECT_FALSE(find<QPushButton>(none, "rental-details-add-variant")->isEnabled());
    QTest::mouseClick(find<QPushButton>(none, "rental-details-done"), Qt::LeftButton);
    flushDeletes();
    EXPECT_EQ(errorText(none), QStringLiteral("Нужен хотя бы один действующий тариф."));
}

TEST_F(CategoryRentalDetailsTest, TariffEditorAnswersAreMerged) {
    // The editor is opened three times: to add a tariff, to change the first one, and to change it
    // again with broken values.
    int calls = 0;
    // The tariff handed to the editor on the latest call. It stays empty for the new one and is
    // filled when an existing one is changed.
    std::optional<TariffDefinition> seen;
    TariffFormValues values;
    values.title = "Два часа";
    values.base_duration_minutes = 120;
    values.regular_price_kopecks = 80000;
    values.club_price_kopecks = 70000;
    values.billing_mode = NurvRentalTariffBillingMode::fixedPeriod;
    CategoryRentalDetailsEditors editors;
    // The callback holds references to the locals above, which are declared before the dialog and
    // so outlive it.
    editors.tariffEditor = [&](bool main, NurvRentalTariffAudience,
                               const std::optional<TariffDefinition>& tariff) -> std::optional<TariffDialogResult> {
        ++calls;
        EXPECT_TRUE(main);
        seen = tariff;
        // Only the third answer is broken, and only in its length, so the refusal that follows can
        // have no other cause.
        if (calls == 3) {
            TariffFormValues broken = values;
            broken.base_duration_minutes = 10;
            return TariffDialogResult{false, broken};
        }
        return TariffDialogResult{false, values};
    };
    CategoryRentalDetailsDialog dialog(mainCategory(), editors);
    dialog.show();
    QTest::mouseClick(find<QPushButton>(dialog, "rental-details-add-tariff"), Qt::LeftButton);
    flushDeletes();
    ASSERT_EQ(dialog.state().tariffs.size(), 2U);
    // Copied rather than referenced, because the list is changed by the edits that follow.
    const std::string code = dialog.state().tariffs[1].id;
    EXPECT_TRUE(std::regex_match(code, std::regex("^ct_[0-9a-f]{12}$")));
    EXPECT_FALSE(seen);
    // Changing the first tariff keeps its code and place.
    QTest::mouseClick(find<QToolButton>(dialog, "rental-details-tariff-ct_adult_hourly-edit"), Qt::LeftButton);
    flushDeletes();
    ASSERT_TRUE(seen);
    // The editor's values carry no code, so the dialog must take it from the tariff being changed.
    // A new code here would cut the link to whatever refers to the old one.
    EXPECT_EQ(dialog.state().tariffs[0].id, "ct_adult_hourly");
    EXPECT_EQ(dialog.state().tariffs[0].title, "Два часа");
    EXPECT_EQ(dialog.state().tariffs[1].id, code);
    // Values that make no valid tariff leave the list unchanged.
    QTest::mouseClick(find<QToolButton>(dialog, "rental-details-tariff-ct_adult_hourly-edit"), Qt::LeftButton);
    flushDeletes();
    // Only the fixed beginning is compared; the reason after it may be worded differently.
    EXPECT_TRUE(errorText(dialog).startsWith(QStringLiteral("Тариф не сохранён: ")));
    // 120 minutes is from the second, valid answer. The third answer's 10 must not reach the list
    // even for a moment the user could save.
    EXPECT_EQ(dialog.state().tariffs[0].base_duration_minutes, 120);
    EXPECT_EQ(dialog.state().tariffs.size(), 2U);
}

// A unit belongs to at most one price variant, and the latest edit wins. The units are moved to
// the second variant and then back to the first, so the rule is checked in both directions.
TEST_F(CategoryRentalDetailsTest, AUnitGivenToASecondPriceVariantLeavesTheFirst) {
    int loads = 0;
    std::map<std::string, std::string> owners;
    CategoryRentalDetailsEditors editors;
    editors.unitsLoader = [&](const std::string& id) {
        ++loads;
        EXPECT_EQ(id, "adult");
        // The unit without an id cannot be assigned and is dropped, which leaves two. The order is
        // wrong on purpose: «Второй» has no number and comes before «Первый» with number 3, and
        // the editor must receive them the other way round.
        return std::vector<CategoryUnit>{{"", "Без id", 1}, {kUnitB, "Второй", std::nullopt}, {kUnitA, "Первый", 3}};
    };
    editors.priceVariantEditor =
        [&](const std::optional<CategoryPriceVariant>& variant, const std::vector<TariffDefinition>&,
            NurvRentalTariffAudience, const std::vector<CategoryUnit>& units,
            const std::map<std::string, std::string>& unitOwners) -> std::optional<SpecialPriceVariantEditorResult> {
        owners = unitOwners;
        EXPECT_EQ(units.size(), 2U);
        EXPECT_EQ(units.front().id, kUnitA);  // numbered units first
        CategoryPriceVariant changed = *variant;
        changed.bike_ids = {kUnitA, kUnitB};
        return SpecialPriceVariantEditorResult{false, changed};
    };
    CategoryRentalDetailsDialog dialog(mainCategory(), editors);
    dialog.show();
    QTest::mouseClick(find<QToolButton>(dialog, "rental-details-variant-pv_0123456789ac-edit"), Qt::LeftButton);
    flushDeletes();
    // The editor is told which variant holds a unit by that variant's name, not by its id.
    EXPECT_EQ(owners.at(kUnitA), "Премиум");
    // A reference to the dialog's own list, used only before the next edit. After that the state
    // is read again.
    const std::vector<CategoryPriceVariant>& variants = dialog.state().priceVariants;
    ASSERT_EQ(variants.size(), 2U);
    EXPECT_TRUE(variants[0].bike_ids.empty());  // the first price variant stays, with no units
    EXPECT_EQ(variants[1].bike_ids.size(), 2U);
    // Now the first variant is edited and takes both units back, which must empty the second.
    QTest::mouseClick(find<QToolButton>(dialog, "rental-details-variant-pv_0123456789ab-edit"), Qt::LeftButton);
    flushDeletes();
    // Two editor openings but one load: the dialog keeps the units after the first time.
    EXPECT_EQ(loads, 1);  // the units are loaded once
    EXPECT_EQ(dialog.state().priceVariants[1].bike_ids.size(), 0U);

    auto* prompt = find<QCheckBox>(dialog, "rental-details-prompt");
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->isChecked());
    // The space key reaches the check box only through the focus. Pressing it turns the prompt
    // from on to off, so the answer must hold false.
    prompt->setFocus();
    QTest::keyClick(prompt, Qt::Key_Space);
    QTest::mouseClick(find<QPushButton>(dialog, "rental-details-done"), Qt::LeftButton);
    ASSERT_TRUE(dialog.answer());
    EXPECT_EQ(dialog.answer()->at("equipment_prompt_enabled"), Json(false));
    EXPECT_TRUE(dialog.answer()->at("included_quantity").is_null());
    // A variant that has lost its units is still part of the answer; losing them does not delete
    // it.
    EXPECT_EQ(dialog.answer()->at("price_variants").size(), 2U);
    // The keys keep the order in which they were written. Sorted by name,
    // "equipment_prompt_enabled" would come first.
    EXPECT_EQ(dialog.answer()->begin().key(), "tariffs");
}

TEST_F(CategoryRentalDetailsTest, CancelAnswersNothing) {
    CategoryRentalDetailsDialog dialog(mainCategory(), {});
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Тарифы и настройки: «Прокат взрослый»"));
    QTest::mouseClick(find<QPushButton>(dialog, "rental-details-cancel"), Qt::LeftButton);
    // The dialog's result and its answer are separate, so both are checked: closed as rejected,
    // and nothing to save.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.answer());
}

// In the dark theme the prompt's check box is drawn as the theme's, not as
// a white square: the dialog is a window of its own and takes the theme.
TEST_F(CategoryRentalDetailsTest, ThePromptsCheckBoxTakesTheDarkTheme) {
    // The theme is set before the dialog is built, so the dialog takes it from the start.
    setAppDarkMode(true);
    CategoryRentalDetailsDialog dialog(mainCategory(), {});
    dialog.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
    auto* prompt = find<QCheckBox>(dialog, "rental-details-prompt");
    ASSERT_NE(prompt, nullptr);
    // Without the tick the centre of the box shows only its fill, which is the colour to be
    // measured.
    prompt->setChecked(false);
    QStyleOptionButton option;
    option.initFrom(prompt);
    // The style says where it draws the box inside the widget. The place differs between styles,
    // so a fixed point would not do.
    const QRect box = prompt->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, prompt);
    const QImage image = prompt->grab().toImage();
    // The rectangle is in logical units but the image is in device pixels. At a ratio of 2 a
    // centre of (8, 8) is the pixel (16, 16); without the factor the sample would miss the centre.
    const QColor centre = image.pixelColor(box.center() * image.devicePixelRatio());
    // Lightness runs from 0 to 255, so below 128 is the darker half. A white box would give 255.
    EXPECT_LT(centre.lightness(), 128) << centre.name().toStdString();
}

TEST_F(CategoryRentalDetailsTest, Screenshots) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        CategoryRentalDetailsDialog dialog(mainCategory(), {});
        dialog.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
        ASSERT_NE(find<QWidget>(dialog, "rental-details-tariff-ct_adult_hourly"), nullptr);
        EXPECT_TRUE(testing::saveScreenshot(dialog, dark ? QStringLiteral("category_rental_details_dark")
                                                         : QStringLiteral("category_rental_details_light")));
        const Json settings =
            Json{{"tariffs", Json::array({tariffDefinitionToJson(categoryTariff("ct_b", 60, 10000, 10000))})}};
        CategoryRentalDetailsDialog accessory(accessoryCategory(settings), {});
        accessory.show();
        // 101 is just past the limit, so the second picture shows the refusal under the field.
        QTest::keyClicks(find<QLineEdit>(accessory, "rental-details-included"), QStringLiteral("101"));
        QTest::mouseClick(find<QPushButton>(accessory, "rental-details-done"), Qt::LeftButton);
        flushDeletes();
        // The refused dialog must still be open, or there would be nothing to take a picture of.
        ASSERT_TRUE(accessory.isVisible());
        EXPECT_TRUE(
            testing::saveScreenshot(accessory, dark ? QStringLiteral("category_rental_details_accessory_dark")
                                                    : QStringLiteral("category_rental_details_accessory_light")));
    }
}

}  // namespace
}  // namespace nurv
