// The service price item and spare part editor panels: their rules as
// tables, and each panel driven through a scripted owner that keeps the
// texts and records the operations, with light and dark screenshots.

#include "ui/catalog/catalog_item_editor_panels.h"

#include "ui/fields/select_field.h"
#include "ui/theme/app_colors.h"
#include "ui_screenshots.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "core/text/typed_decimal.h"
#include "support/typed_money_cases.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nurv {
namespace {

// The first name is the choice shown when a part's category is not in the list.
const std::vector<std::string> kPartCategories = {"Без категории", "Тормоза", "Трансмиссия", "Колёса"};

// A new part with every right and valid texts, but no chosen point and no quantity. As points are
// in scope, saving stays off until a test sets chosenPointId.
SparePartEditorInputs partInputs() {
    SparePartEditorInputs in;
    in.texts.name = "Колодки дисковые, смола";
    in.texts.article = "KD-204";
    in.texts.category = "Тормоза";
    in.texts.description = "Смола, для дисковых тормозов";
    in.texts.purchasePrice = "450";
    in.texts.salePrice = "790";
    in.categoryNames = kPartCategories;
    in.points = {{3, "Набережная"}, {5, "Парк Горького"}};
    in.mayCreateParts = true;
    in.mayEditParts = true;
    in.administrator = true;
    return in;
}

TEST(ServiceCategoryChoices, KeepsACategoryThatLeftTheList) {
    const std::vector<std::string> names = {"ТО", "Ремонт колёс"};
    // A category missing from the list is added at its end, so opening an old service does not
    // silently change its category. One already listed, or an empty one, leaves the list as it is.
    EXPECT_EQ(serviceCategoryChoices(names, "Покраска"), (std::vector<std::string>{"ТО", "Ремонт колёс", "Покраска"}));
    EXPECT_EQ(serviceCategoryChoices(names, "ТО"), names);
    EXPECT_EQ(serviceCategoryChoices(names, ""), names);
}

TEST(SparePartEditorState, FollowsRightsPointsAndNewness) {
    struct Case {
        const char* name;
        // What the case sets up: who is editing, what they may do and whether there is a point to
        // choose.
        bool isNew, mayCreate, mayEdit, administrator, busy, withPoints, pointChosen;
        // What must follow. The shown point field and the enabled text fields have no column, as
        // the checks below derive them from the others.
        bool writable, saveEnabled, pointEnabled, pointNote, quantityEnabled, quantityNote;
        std::string submit;
    };
    // A new part is writable with the create right and an existing one with the edit right. Saving
    // also needs the panel not to be busy and a point to be chosen, unless there are no points in
    // scope. The quantity is open to an administrator making a new part; its note appears for an
    // existing part or for someone who is not an administrator, and not merely because the panel
    // is busy.
    const std::vector<Case> cases = {
        {"new by administrator", true, true, true, true, false, true, true, true, true, true, false, true, false,
         "Добавить запчасть"},
        {"new, no point chosen", true, true, true, true, false, true, false, true, false, true, true, true, false,
         "Добавить запчасть"},
        {"new without points in scope", true, true, true, true, false, false, false, true, true, false, false, true,
         false, "Добавить запчасть"},
        {"new by employee", true, true, true, false, false, true, true, true, true, true, false, false, true,
         "Добавить запчасть"},
        {"existing part", false, true, true, true, false, true, true, true, true, false, false, false, true,
         "Сохранить запчасть"},
        {"view right only", false, false, false, false, false, true, true, false, false, false, false, false, true,
         "Только просмотр"},
        {"new without create right", true, false, true, true, false, true, true, false, false, false, false, false,
         false, "Только просмотр"},
        {"busy", true, true, true, true, true, true, true, true, false, false, false, false, false,
         "Добавить запчасть"},
    };
    for (const Case& c : cases) {
        SparePartEditorInputs in = partInputs();
        // Newness has no flag of its own: a part is new as long as editedPartId is unset.
        if (!c.isNew) in.editedPartId = "part-1";
        in.mayCreateParts = c.mayCreate;
        in.mayEditParts = c.mayEdit;
        in.administrator = c.administrator;
        in.busy = c.busy;
        if (!c.withPoints) in.points.clear();
        // 3 is the id of the first point in partInputs().
        if (c.pointChosen) in.chosenPointId = 3;
        const SparePartEditorState state = sparePartEditorState(in);
        EXPECT_EQ(state.writable, c.writable) << c.name;
        EXPECT_EQ(state.saveEnabled, c.saveEnabled) << c.name;
        EXPECT_EQ(state.pointSelectShown, c.withPoints) << c.name;
        EXPECT_EQ(state.pointSelectEnabled, c.pointEnabled) << c.name;
        EXPECT_EQ(state.pointNoteShown, c.pointNote) << c.name;
        EXPECT_EQ(state.quantityEnabled, c.quantityEnabled) << c.name;
        EXPECT_EQ(state.quantityNoteShown, c.quantityNote) << c.name;
        EXPECT_EQ(state.submitLabel, c.submit) << c.name;
        // Busy switches the fields off without making the part read-only, so the submit label
        // keeps its wording meanwhile.
        EXPECT_EQ(state.fieldsEnabled, c.writable && !c.busy) << c.name;
    }
}

TEST(SparePartEditorState, AnUnknownCategoryShowsAsNoCategory) {
    SparePartEditorInputs in = partInputs();
    // The stored text is not rewritten; the fallback affects just what is shown and the key made
    // from it.
    in.texts.category = "Снято с продажи";
    EXPECT_EQ(sparePartEditorState(in).shownCategory, "Без категории");
    EXPECT_EQ(sparePartEditorState(in).categoryKey, "part-category-Без категории");
    in.texts.category = "Колёса";
    // The key carries the shown category, so it changes with it. Tests that look the field up by
    // name must use the shown category.
    EXPECT_EQ(sparePartEditorState(in).categoryKey, "part-category-Колёса");
}

// The owners of the panels: they keep the texts and redraw the panel.
struct ScriptedServiceOwner {
    ServicePriceItemEditorInputs inputs;
    std::unique_ptr<ServicePriceItemEditorView> panel;
    std::vector<std::string> calls;

    // The callbacks capture this, so the script must stay where it is while its panel lives:
    // moving or copying it would leave them pointing at the old one.
    ServicePriceItemEditorOwner owner() {
        ServicePriceItemEditorOwner o;
        o.setText = [this](const std::string& field, const std::string& value) {
            // The chained conditions pick one member by reference and the value is assigned to it.
            // A field name that matches none of them lands in the description.
            ServicePriceItemTexts& t = inputs.texts;
            (field == "name"       ? t.name
             : field == "category" ? t.category
             : field == "price"    ? t.price
             : field == "minutes"  ? t.minutes
                                   : t.description) = value;
            // Each typed character comes through here and redraws the panel at once, so the tests
            // also check that a redraw during typing does not disturb the field.
            panel->apply(inputs);
        };
        o.startNew = [this] { calls.push_back("new"); };
        // Records the owner's texts at the moment of saving, which proves that what was typed had
        // reached the owner by then.
        o.save = [this] { calls.push_back("save:" + inputs.texts.category + ":" + inputs.texts.price); };
        o.editCategoryList = [this] { calls.push_back("edit list"); };
        return o;
    }
    // The panel is built from the inputs as they are now. After changing them directly, a test has
    // to call apply() for the panel to follow.
    void open() { panel = std::make_unique<ServicePriceItemEditorView>(inputs, owner()); }
};

struct ScriptedPartOwner {
    SparePartEditorInputs inputs;
    std::unique_ptr<SparePartEditor> panel;
    std::vector<std::string> calls;

    SparePartEditorOwner owner() {
        SparePartEditorOwner o;
        // The same scheme as for the service, with the part's field names; note that the prices
        // come under names with an underscore.
        o.setText = [this](const std::string& field, const std::string& value) {
            SparePartTexts& t = inputs.texts;
            (field == "name"             ? t.name
             : field == "article"        ? t.article
             : field == "category"       ? t.category
             : field == "quantity"       ? t.quantity
             : field == "purchase_price" ? t.purchasePrice
             : field == "sale_price"     ? t.salePrice
                                         : t.description) = value;
            panel->apply(inputs);
        };
        o.choosePoint = [this](std::optional<SparePartPoint> point) {
            // No point clears the chosen id. The panel does not change by itself: it shows the
            // choice after the apply() below.
            inputs.chosenPointId = point ? std::optional<std::int64_t>(point->id) : std::nullopt;
            // The choice goes into the same record as the saves, so a test that chooses a point
            // this way finds its entry before the save's.
            calls.push_back("point:" + (point ? point->name : std::string("none")));
            panel->apply(inputs);
        };
        o.startNew = [this] { calls.push_back("new"); };
        o.save = [this] { calls.push_back("save:" + inputs.texts.name); };
        o.editCategoryList = [this] { calls.push_back("edit list"); };
        return o;
    }
    void open() { panel = std::make_unique<SparePartEditor>(inputs, owner()); }
};

// Finds a widget by its object name, which is the panels' contract with these tests. A missing one
// is reported with its key, but null is still returned, because a fatal check cannot be used in a
// function that returns a value.
template <typename T>
T* child(QWidget& root, const char* key) {
    T* found = root.findChild<T*>(QString::fromUtf8(key));
    EXPECT_NE(found, nullptr) << key;
    return found;
}

class CatalogItemEditorsTest : public ::testing::Test {
protected:
    // The screenshots switch the process-wide dark mode, and a test that ends early must not leave
    // it on for the next.
    void TearDown() override { setAppDarkMode(false); }
};

TEST_F(CatalogItemEditorsTest, ServiceEditorKeepsALostCategoryAndSavesIt) {
    ScriptedServiceOwner script;
    script.inputs.editedServiceId = "svc-1";
    // The order is name, category, description, price, minutes. The category is one that
    // categoryNames below lacks.
    script.inputs.texts = {"Замена цепи", "Трансмиссия (архив)", "С цепью клиента", "600", "30"};
    script.inputs.categoryNames = {"ТО", "Трансмиссия"};
    script.inputs.categoryListEditable = true;
    script.open();
    ServicePriceItemEditorView& panel = *script.panel;
    EXPECT_EQ(child<QLabel>(panel, "service-editor-title")->text(), QStringLiteral("Услуга"));
    SelectField* category = child<SelectField>(panel, "service-category");
    EXPECT_EQ(category->shownText(), QStringLiteral("Трансмиссия (архив)"));
    QPushButton* submit = child<QPushButton>(panel, "service-editor-submit");
    // Compared from the end, so whatever stands before the label on the button does not matter.
    EXPECT_TRUE(submit->text().endsWith(QStringLiteral("Сохранить услугу")));

    // A typed minus stays and is refused under the field; nothing is saved.
    QLineEdit* price = child<QLineEdit>(panel, "service-price");
    // Selecting first makes the typed keys replace "600" instead of being added to it.
    price->selectAll();
    QTest::keyClicks(price, QStringLiteral("-7.5"));
    // The text reaches the owner although it cannot be saved: the check comes with saving, not
    // with typing.
    EXPECT_EQ(script.inputs.texts.price, "-7.5");
    // Return in the description saves like the button, so it must run the same check of the price.
    QTest::keyClick(child<QLineEdit>(panel, "service-description"), Qt::Key_Return);
    EXPECT_EQ(child<QLabel>(panel, "service-price-error")->text(), QStringLiteral("Цена не может быть отрицательной."));
    EXPECT_TRUE(script.calls.empty());
    price->selectAll();
    QTest::keyClicks(price, QStringLiteral("75"));
    QTest::keyClick(child<QLineEdit>(panel, "service-description"), Qt::Key_Return);
    EXPECT_TRUE(child<QLabel>(panel, "service-price-error")->isHidden());
    QTest::mouseClick(child<QPushButton>(panel, "service-categories-edit-list"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(panel, "service-editor-new"), Qt::LeftButton);
    // One save, with the lost category unchanged and the corrected price 75. The refused attempt
    // left no entry.
    EXPECT_EQ(script.calls, (std::vector<std::string>{"save:Трансмиссия (архив):75", "edit list", "new"}));

    // Busy: nothing is offered.
    script.calls.clear();
    script.inputs.busy = true;
    panel.apply(script.inputs);
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_FALSE(category->isEnabled());
    EXPECT_FALSE(child<QPushButton>(panel, "service-editor-new")->isEnabled());
    // The disabled button alone would not stop this: Return has to be refused while busy as well.
    QTest::keyClick(child<QLineEdit>(panel, "service-description"), Qt::Key_Return);
    EXPECT_TRUE(script.calls.empty());

    // A new service without the engine's category list.
    script.inputs = {};
    // The inputs were just reset, so there is no edited service, nothing is busy and the list is
    // not editable. The same panel turns into the form for a new service with the next apply().
    script.inputs.categoryNames = {"ТО"};
    panel.apply(script.inputs);
    EXPECT_EQ(child<QLabel>(panel, "service-editor-title")->text(), QStringLiteral("Новая услуга"));
    EXPECT_TRUE(submit->text().endsWith(QStringLiteral("Добавить услугу")));
    EXPECT_TRUE(child<QPushButton>(panel, "service-categories-edit-list")->isHidden());
}

TEST_F(CatalogItemEditorsTest, PartEditorAsksForAPointThenSaves) {
    ScriptedPartOwner script;
    script.inputs = partInputs();
    script.inputs.categoryListEditable = true;
    script.open();
    SparePartEditor& panel = *script.panel;
    QPushButton* submit = child<QPushButton>(panel, "part-editor-submit");
    // All texts are valid here; the missing point alone keeps saving off, and the note says so.
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_FALSE(child<QLabel>(panel, "part-point-note")->isHidden());
    EXPECT_NE(panel.findChild<SelectField*>(QStringLiteral("part-category-Тормоза")), nullptr);
    // Return must not get past the disabled button.
    QTest::keyClick(child<QLineEdit>(panel, "part-sale-price"), Qt::Key_Return);
    EXPECT_TRUE(script.calls.empty());

    SelectField* point = child<SelectField>(panel, "part-point");
    EXPECT_EQ(point->shownText(), QStringLiteral("Выберите точку"));
    // The owner is told of the choice as the menu would tell it.
    script.owner().choosePoint(SparePartPoint{5, "Парк Горького"});
    // owner() builds a fresh set of callbacks, but they work on the same script, so the open panel
    // is the one that follows the choice.
    EXPECT_EQ(point->shownText(), QStringLiteral("Парк Горького"));
    EXPECT_TRUE(child<QLabel>(panel, "part-point-note")->isHidden());
    EXPECT_TRUE(submit->isEnabled());
    QTest::keyClick(child<QLineEdit>(panel, "part-sale-price"), Qt::Key_Return);
    // The last entry is compared because the choice of the point was recorded before it.
    EXPECT_EQ(script.calls.back(), "save:Колодки дисковые, смола");
    QLineEdit* quantity = child<QLineEdit>(panel, "part-quantity");
    EXPECT_TRUE(quantity->isEnabled());
    // No selection is needed, as partInputs() leaves the quantity empty.
    QTest::keyClicks(quantity, QStringLiteral("12"));
    EXPECT_EQ(script.inputs.texts.quantity, "12");
}

// Both prices against the shared table of typed texts: a read price is
// saved as typed, a refused one says why under its field and nothing is
// saved.
TEST_F(CatalogItemEditorsTest, PartPricesReadTheTypedAmount) {
    // A new panel for each field and amount. The other price keeps its valid text, so a refusal
    // can come from the typed field alone.
    for (const char* field : {"part-purchase-price", "part-sale-price"}) {
        for (const testing::TypedMoneyCase& c : testing::typedMoneyCases()) {
            ScriptedPartOwner script;
            script.inputs = partInputs();
            // Without a point the submit button is disabled and its click would do nothing, so
            // even a readable price would look refused.
            script.inputs.chosenPointId = 3;
            script.open();
            SparePartEditor& panel = *script.panel;
            // isVisible() is true only for a widget whose window is shown. The tests that never
            // show their panel ask isHidden() instead.
            panel.show();
            testing::typeAmount(child<QLineEdit>(panel, field), c.typed);
            child<QPushButton>(panel, "part-editor-submit")->click();
            auto* refusal = child<QLabel>(panel, (std::string(field) + "-error").c_str());
            ASSERT_NE(refusal, nullptr);
            // Each price has its own member, so mixing up the two fields would show here.
            const std::string typed = std::string(field) == "part-sale-price" ? script.inputs.texts.salePrice
                                                                              : script.inputs.texts.purchasePrice;
            // A case with an amount must be saved; one without must be refused.
            if (c.kopecks) {
                EXPECT_EQ(script.calls, std::vector<std::string>{"save:Колодки дисковые, смола"})
                    << field << " " << c.label();
                EXPECT_FALSE(refusal->isVisible()) << field << " " << c.label();
                // The owner holds text, not a number, so it is read again to prove that it still
                // gives the expected amount.
                EXPECT_EQ(readTypedKopecks(typed), c.kopecks) << field << " " << c.label();
                continue;
            }
            EXPECT_TRUE(script.calls.empty()) << field << " " << c.label();
            EXPECT_TRUE(refusal->isVisible()) << field << " " << c.label();
            // An empty price is refused too, with a text of its own instead of the one from the
            // table.
            EXPECT_EQ(refusal->text().toStdString(), c.empty() ? std::string("Введите сумму.") : c.refusal())
                << field << " " << c.label();
        }
    }
}

// The service's price against the same table: what it cannot take stays
// as typed, is refused under the field, and nothing is saved.
TEST_F(CatalogItemEditorsTest, TheServicePriceReadsTheTypedAmount) {
    for (const testing::TypedMoneyCase& c : testing::typedMoneyCases()) {
        ScriptedServiceOwner script;
        // The other texts are valid, so the typed price alone decides whether the click saves.
        script.inputs.texts = {"Замена цепи", "ТО", "", "600", "30"};
        script.inputs.categoryNames = {"ТО"};
        script.open();
        ServicePriceItemEditorView& panel = *script.panel;
        panel.show();
        testing::typeAmount(child<QLineEdit>(panel, "service-price"), c.typed);
        child<QPushButton>(panel, "service-editor-submit")->click();
        auto* refusal = child<QLabel>(panel, "service-price-error");
        ASSERT_NE(refusal, nullptr);
        if (c.kopecks) {
            // One entry means the click saved once and typing recorded nothing.
            EXPECT_EQ(script.calls.size(), 1U) << c.label();
            EXPECT_FALSE(refusal->isVisible()) << c.label();
            // Reading the kept text again must give the table's amount, as for the part's prices.
            EXPECT_EQ(readTypedKopecks(script.inputs.texts.price), c.kopecks) << c.label();
            continue;
        }
        EXPECT_TRUE(script.calls.empty()) << c.label();
        EXPECT_TRUE(refusal->isVisible()) << c.label();
        EXPECT_EQ(refusal->text().toStdString(), c.empty() ? std::string("Введите сумму.") : c.refusal()) << c.label();
    }
}

// A whole count typed over a panel's field and the panel's save pressed:
// saved, or refused under the field with nothing saved.
struct WholeCountCase {
    const char* typed;
    // Also the expected text under the field, compared in full.
    std::string refusal;  // empty: saved
};

// calls is the script's own record, passed by reference so that it is read after the click. It
// must be empty at the start, and the panel must be shown for the visibility check to mean
// anything.
void expectWholeCount(QWidget& panel, const char* field, const char* submit, const WholeCountCase& c,
                      const std::vector<std::string>& calls) {
    QLineEdit* line = child<QLineEdit>(panel, field);
    // A failure here leaves this helper but not the test that called it, which goes on with its
    // next case.
    ASSERT_TRUE(line->isEnabled()) << field;
    line->selectAll();
    // The old text is erased on its own because the empty case types nothing: without this key the
    // minutes would keep their "30" and the case would test the wrong value.
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, QString::fromUtf8(c.typed));
    // The field filters nothing while typing: letters, a minus or too many digits stay for the
    // user to see and correct.
    EXPECT_EQ(line->text().toStdString(), c.typed) << field;
    child<QPushButton>(panel, submit)->click();
    auto* refusal = child<QLabel>(panel, (std::string(field) + "-error").c_str());
    // Accepted means exactly one save, refused means none.
    EXPECT_EQ(calls.size(), c.refusal.empty() ? 1U : 0U) << field << " " << c.typed;
    EXPECT_EQ(refusal->isVisible(), !c.refusal.empty()) << field << " " << c.typed;
    if (!c.refusal.empty()) {
        EXPECT_EQ(refusal->text().toStdString(), c.refusal) << field << " " << c.typed;
    }
}

// A new card's stock and a service's minutes are whole counts: a minus or a
// letter typed stays and is refused under the field, as is a count past its
// bound; an empty field is none.
TEST_F(CatalogItemEditorsTest, WholeCountsAreRefusedUnderTheirFieldsNotDropped) {
    // The bound is inclusive: 1000000000 is saved and 1000000001 is refused. The last value is one
    // more than a signed 64-bit number can hold and must get the bound's text, not the one about
    // digits, so overflow may not be taken for unreadable input. The digit groups are joined by
    // no-break spaces.
    const std::vector<WholeCountCase> quantities = {
        {"3", ""},
        {"", ""},
        {"1000000000", ""},
        {"-5", "Введите количество цифрами, например 3."},
        {"abc", "Введите количество цифрами, например 3."},
        {"2,5", "Введите количество цифрами, например 3."},
        {"1000000001", "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000."},
        {"9223372036854775808", "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000."},
    };
    for (const WholeCountCase& c : quantities) {
        ScriptedPartOwner script;
        script.inputs = partInputs();
        // The point lets the save go through, and partInputs() makes an administrator with a new
        // part, the combination that enables the quantity.
        script.inputs.chosenPointId = 3;
        script.open();
        script.panel->show();
        expectWholeCount(*script.panel, "part-quantity", "part-editor-submit", c, script.calls);
    }
    // The bound here is 129600, so 129601 is the first count refused, and its text has no digit
    // groups. Empty is saved, unlike an empty price.
    const std::vector<WholeCountCase> minutes = {
        {"30", ""},
        {"", ""},
        {"-30", "Введите минуты цифрами, например 30."},
        {"half", "Введите минуты цифрами, например 30."},
        {"129601", "Минут не может быть больше 129600."},
    };
    for (const WholeCountCase& c : minutes) {
        ScriptedServiceOwner script;
        // The price is valid, so the minutes alone decide. No category list is given, and "ТО"
        // missing from it does not stop the save.
        script.inputs.texts = {"Замена цепи", "ТО", "", "600", "30"};
        script.open();
        script.panel->show();
        expectWholeCount(*script.panel, "service-minutes", "service-editor-submit", c, script.calls);
    }
}

TEST_F(CatalogItemEditorsTest, AViewerSeesAReadOnlyExistingPart) {
    ScriptedPartOwner script;
    script.inputs = partInputs();
    // With an id the part is an existing one, so the edit right counts, and it is withdrawn below.
    script.inputs.editedPartId = "part-9";
    // A point is chosen so that the missing right, and not a missing point, is what disables
    // saving.
    script.inputs.chosenPointId = 3;
    script.inputs.mayCreateParts = false;
    script.inputs.mayEditParts = false;
    script.inputs.texts.category = "Снято с продажи";
    script.open();
    SparePartEditor& panel = *script.panel;
    EXPECT_EQ(child<QLabel>(panel, "part-editor-title")->text(), QStringLiteral("Запчасть"));
    QPushButton* submit = child<QPushButton>(panel, "part-editor-submit");
    EXPECT_TRUE(submit->text().endsWith(QStringLiteral("Только просмотр")));
    // The label says why, but the button must also be off.
    EXPECT_FALSE(submit->isEnabled());
    for (const char* key : {"part-name", "part-article", "part-quantity", "part-purchase-price", "part-sale-price"})
        EXPECT_FALSE(child<QLineEdit>(panel, key)->isEnabled()) << key;
    // The description is a multi-line field of another type, so it is checked apart from the loop.
    EXPECT_FALSE(child<QPlainTextEdit>(panel, "part-description")->isEnabled());
    EXPECT_FALSE(child<SelectField>(panel, "part-point")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(panel, "part-editor-new")->isEnabled());
    // The note on the quantity is shown for an existing part whatever the viewer's rights.
    EXPECT_FALSE(child<QLabel>(panel, "part-quantity-note")->isHidden());
    // The category is not in the list, so the field is found under the fallback's key and not
    // under the stored name.
    SelectField* category = child<SelectField>(panel, "part-category-Без категории");
    EXPECT_EQ(category->shownText(), QStringLiteral("Без категории"));
    // partInputs() does not make the list editable and this test does not either, so the button is
    // not offered.
    EXPECT_TRUE(child<QPushButton>(panel, "part-categories-edit-list")->isHidden());
}

TEST_F(CatalogItemEditorsTest, ScreenshotsLightAndDark) {
    for (bool dark : {false, true}) {
        // Set before the panels are built, so that they take their colours from the right theme
        // from the start.
        setAppDarkMode(dark);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        ScriptedServiceOwner service;
        service.inputs.editedServiceId = "svc-1";
        service.inputs.texts = {"Замена цепи", "Трансмиссия", "Цепь клиента или со склада", "600", "30"};
        // The service's category is in this list, so the shot shows an ordinary service and not a
        // lost category.
        service.inputs.categoryNames = {"ТО", "Трансмиссия", "Колёса"};
        service.inputs.categoryListEditable = true;
        service.open();
        // The panel is shot on its own, so it gets the page's background that would otherwise lie
        // behind it.
        testing::fillWithPageBackground(*service.panel);
        // A fixed size before showing keeps the light and dark shots comparable.
        service.panel->resize(620, 480);
        service.panel->show();
        EXPECT_TRUE(testing::saveScreenshot(*service.panel, QStringLiteral("service_price_item_editor") + suffix));

        ScriptedPartOwner part;
        // No point is chosen, so this shot includes the note that asks for one and a disabled save
        // button.
        part.inputs = partInputs();
        part.inputs.categoryListEditable = true;
        part.open();
        testing::fillWithPageBackground(*part.panel);
        // The same width as the service's panel but taller, as the part has more fields.
        part.panel->resize(620, 820);
        part.panel->show();
        EXPECT_TRUE(testing::saveScreenshot(*part.panel, QStringLiteral("spare_part_editor") + suffix));
    }
}

}  // namespace
}  // namespace nurv
