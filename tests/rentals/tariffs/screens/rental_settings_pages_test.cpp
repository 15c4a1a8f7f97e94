// The settings pages of the rental management workspace over scripted
// documents and an in-memory tariff draft: the "Договор" button, the
// publish button's states, the dialogs' own behaviour (the tariff editor's
// inventory choice, the profile editor's parameter rows and add menu, the
// rule dialog's switches) and the screenshots of every page and dialog in
// light and dark.

#include "cache/records/projections/tariff_presets.h"
#include "rentals/tariffs/screens/contract_document_dialogs.h"
#include "rentals/tariffs/screens/tariff_editor_dialog.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include "rental_management_page_fixture.h"
#include "typed_text.h"
#include "ui_screenshots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

namespace nurv::testing {
namespace {

// Drives the rental management workspace and its dialogs through their widgets, found by object
// name, and checks what they show next. One JSON document serves both kinds of test: the fixture
// holds a copy that the documents panel loads, and the dialog tests take profiles and rules from a
// fresh one. A test that opens the workspace sets its inputs first, calls openSettings and then
// looks widgets up. Steps that may replace widgets are followed by flushDeletions and a new
// lookup, because an older pointer may name a widget that is gone.
Json sampleDocuments() {
    // These values are tied to checks further down: revision 7 is read back in Screenshots, the
    // default of 85 000 ₽ becomes a placeholder in the rule dialog, and the subtitle of the adult
    // card is made from this rule's flags and the profile's name. A change here needs the matching
    // expectation changed too.
    return Json{{"revision", 7},
                {"base_template", "Договор проката № {{rental_number}}\nАрендатор: {{client_full_name}}"},
                {"profiles",
                 {{{"id", "rdp_1"},
                   {"name", "Основной договор"},
                   {"enabled", true},
                   {"terms_template", "Стоимость имущества — {{replacement_value}}."},
                   {"defaults", {{"replacement_value", "85 000 ₽"}, {"deposit_rule", "5 000 ₽"}}}}}},
                {"category_rules",
                 {{{"category_id", "adult"},
                   {"enabled", true},
                   {"profile_id", "rdp_1"},
                   {"requires_signature", true},
                   {"auto_show_qr", true},
                   {"overrides", {{"replacement_value", "120 000 ₽"}}}}}},
                {"category_options", {{{"id", "adult"}, {"name", "Взрослые"}}}}};
}

// Gives the workspace lambdas over the fixture's own members in place of real services, so a test
// reads and changes the data behind the page directly.
class RentalSettingsPagesTest : public RentalManagementPageTest {
protected:
    // Counts the call before answering, so a test can tell when the documents were asked for and
    // that nothing asked again. Nothing is awaited, so the task is finished as soon as the call
    // returns.
    QCoro::Task<Json> loadDocuments() {
        ++loads;
        // A copy: the task's result is moved out of what it returns.
        Json answer = documents;
        co_return answer;
    }
    // The panel options are copied while the page is built, so a test has to fill panelOptions
    // before this call. The documents and the draft are read through the fixture whenever the page
    // asks, so later changes to them are seen.
    void openSettings() {
        RentalManagementInputs inputs;
        inputs.store = store;
        inputs.save = [this](InventoryCategory category) -> QCoro::Task<void> {
            saved.push_back(category);
            co_return;
        };
        inputs.loadFleetOptions = [] { return std::vector<IdTitleOption>{{"sup", "Сапборды"}}; };
        inputs.notice = [this](const std::string& text) { notices.push_back(text); };
        RentalDocumentsPanel panel;
        panel.key = "rental-documents:41:1";
        panel.load = [this]() { return loadDocuments(); };
        // Not a coroutine, as it has no co_return: the exception leaves the call itself and is not
        // kept in a task. A test that reached a publish would stop here instead of getting an
        // invented answer.
        panel.save = [](Json) -> QCoro::Task<Json> { throw std::runtime_error("not used"); };
        panel.categoryOptions = panelOptions;
        inputs.documents = panel;
        // The reader hands out a copy, so the draft changes only through the writer on the next
        // line.
        inputs.readTariffDraft = [this] { return draft; };
        inputs.writeTariffDraft = [this](TariffCatalogue next) { draft = std::move(next); };
        inputs.catalogueTariffId = [] { return std::string("custom_test"); };
        page = std::make_unique<RentalManagementWorkspace>(std::move(inputs));
        // A fixed size keeps the layout of the page screenshots the same from run to run.
        page->resize(1000, 760);
        page->show();
        flushDeletions();
    }
    // Matches the tab by its visible text. A label that matches no button clicks nothing and
    // reports nothing, so the caller has to check that the wanted page came up, as Screenshots
    // does with documentRules().
    void selectTab(const QString& label) {
        for (QPushButton* button :
             find<QWidget>(QStringLiteral("rental-management-tabs"))->findChildren<QPushButton*>())
            if (button->text() == label) button->click();
        flushDeletions();
        flushDeletions();
    }

    // Every test runs on a new fixture object, so edits to the documents, the draft or the load
    // count do not reach the next test.
    Json documents = sampleDocuments();
    std::vector<IdTitleOption> panelOptions;
    int loads = 0;
    TariffCatalogue draft = defaultRentalTariffCatalog();
};

// The list's system categories come from the fleet and the documents
// panel together: the panel names a fleet code anew and adds its own, and a
// catalog category stays a catalog category.
TEST_F(RentalSettingsPagesTest, SystemCategoriesMergeTheFleetAndTheDocumentsPanelByTitle) {
    // One option for each outcome: "sup" shares its id with the fleet's "Сапборды" and wins with
    // its own title, "ebike" is known to the panel alone, and "adult" already is a catalog
    // category and gets no system card.
    panelOptions = {{"sup", "Сап-доски"}, {"ebike", "Электровелосипеды"}, {"adult", "Взрослые (склад)"}};
    openSettings();
    std::vector<QString> cards;
    // The contract buttons carry the same prefix as the cards. Without the second condition
    // "system-category-contract-sup" would be counted as a card.
    for (QWidget* card : page->findChildren<QWidget*>())
        if (card->objectName().startsWith(QStringLiteral("system-category-")) &&
            !card->objectName().startsWith(QStringLiteral("system-category-contract-")))
            cards.push_back(card->objectName());
    // Comparing whole vectors checks the order as well: the fleet's category stands before the one
    // the panel adds.
    EXPECT_EQ(cards,
              (std::vector<QString>{QStringLiteral("system-category-sup"), QStringLiteral("system-category-ebike")}));
    // The name after the drawn check mark of a category that is on.
    const auto title = [this](const char* id) {
        // A label with a pixmap counts as the check mark, and the first label with text as the
        // name; later texts on the card are ignored. Without a mark the answer is empty, so one
        // comparison below checks both the name and that the category is on.
        bool marked = false;
        QString name;
        for (QLabel* label :
             find<QWidget>(QStringLiteral("system-category-") + QString::fromLatin1(id))->findChildren<QLabel*>()) {
            if (!label->pixmap().isNull())
                marked = true;
            else if (name.isEmpty())
                name = label->text();
        }
        return marked ? name : QString();
    };
    EXPECT_EQ(title("sup"), QStringLiteral("Сап-доски"));
    EXPECT_EQ(title("ebike"), QStringLiteral("Электровелосипеды"));
    EXPECT_NE(find<QWidget>(QStringLiteral("category-row-adult")), nullptr);
}

// The load count carries part of the proof: 0 while only the category list is shown, 1 once the
// contract button has opened the rules, and still 1 after the rebuild at the end.
TEST_F(RentalSettingsPagesTest, TheContractButtonOfASystemCategoryOpensTheRulesWhichStartSaved) {
    openSettings();
    EXPECT_EQ(loads, 0);
    click(QStringLiteral("system-category-contract-sup"));
    flushDeletions();
    EXPECT_EQ(page->screenState().selectedTab, kDocumentsTab);
    ASSERT_NE(find<QWidget>(QStringLiteral("rental_document_rules")), nullptr);
    EXPECT_EQ(loads, 1);
    auto* publish = find<QPushButton>(QStringLiteral("rental_documents_publish"));
    ASSERT_NE(publish, nullptr);
    EXPECT_EQ(publish->text(), QStringLiteral("Сохранено"));
    EXPECT_FALSE(publish->isEnabled());
    // The fleet's system category and the document's category both have a card.
    EXPECT_NE(find<QWidget>(QStringLiteral("document_category_sup")), nullptr);
    // Made from the adult rule in sampleDocuments: requires_signature gives the first part, the
    // profile id "rdp_1" is shown by its name, and auto_show_qr gives the last part.
    EXPECT_EQ(find<QLabel>(QStringLiteral("document_category_subtitle_adult"))->text(),
              QStringLiteral("Подписание обязательно · профиль: Основной договор · QR автоматически"));

    click(QStringLiteral("rental_documents_tab_2"));
    auto* base = find<QPlainTextEdit>(QStringLiteral("rental_documents_base_template"));
    ASSERT_NE(base, nullptr);
    base->setFocus();
    // One typed character is enough to make the documents differ from the loaded ones, which turns
    // the disabled "Сохранено" into an enabled "Опубликовать".
    typeText(base, QStringLiteral("!"));
    // Looked up again, because the button found before the tab switch may have been replaced.
    publish = find<QPushButton>(QStringLiteral("rental_documents_publish"));
    EXPECT_EQ(publish->text(), QStringLiteral("Опубликовать"));
    EXPECT_TRUE(publish->isEnabled());
    EXPECT_TRUE(find<QLabel>(QStringLiteral("rental_documents_unsaved"))->isVisible());

    // The edits outlive a rebuild of the page (a registry notice).
    page->rebuild();
    flushDeletions();
    // Checked in the state and again on the button of the rebuilt page, since either one alone
    // could be right while the other had gone back to saved.
    EXPECT_TRUE(page->documentRules()->state.unsaved);
    EXPECT_EQ(find<QPushButton>(QStringLiteral("rental_documents_publish"))->text(), QStringLiteral("Опубликовать"));
    EXPECT_EQ(loads, 1);
}

TEST_F(RentalSettingsPagesTest, TheTariffEditorOffersCategoriesAndOnlyPeriodsForThem) {
    TariffEditorInputs inputs;
    inputs.categories = store->currentCatalog()->categories;
    inputs.mayAddCategory = true;
    inputs.catalogueId = [] { return std::string("custom_x"); };
    // Shown with show() and not exec(), so no nested event loop runs and the test goes on driving
    // the dialog itself.
    TariffEditorDialog dialog(inputs);
    dialog.show();
    auto* audience = dialog.findChild<QComboBox*>(QStringLiteral("rental_tariff_audience"));
    ASSERT_NE(audience, nullptr);
    EXPECT_EQ(audience->itemText(audience->count() - 1), QStringLiteral("+ Добавить категорию"));
    // The object name of the billing box ends with the chosen audience, so another audience is
    // found under another name. This starting choice offers three modes; the new category further
    // down offers one.
    EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("rental_tariff_billing_mode_legacy"))->count(), 3);
    // Without a title the form builds no tariff and the preview is empty.
    EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("rental_tariff_preview"))->isVisible());
    // The title is the only field typed, so the sum in the preview comes from the form's starting
    // values and changes with them.
    typeText(dialog.findChild<QLineEdit*>(QStringLiteral("rental_tariff_title")), QStringLiteral("Выходной"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("rental_tariff_preview"))->text(),
              QStringLiteral(
                  "Предварительный расчёт: 2 ч — 800 ₽; по клубной карте — "
                  "800 ₽"
                  "."));
    audience->setCurrentIndex(audience->count() - 1);
    // QComboBox emits activated only for a choice made by the person, not for setCurrentIndex, so
    // the signal is sent by hand. Without it a dialog listening for activated would not notice the
    // choice.
    emit audience->activated(audience->count() - 1);
    flushDeletions();
    EXPECT_NE(dialog.findChild<QLineEdit*>(QStringLiteral("new_inventory_category_name")), nullptr);
    auto* billing = dialog.findChild<QComboBox*>(QStringLiteral("rental_tariff_billing_mode___new_category"));
    ASSERT_NE(billing, nullptr);
    EXPECT_EQ(billing->count(), 1);
    dialog.reject();
}

TEST_F(RentalSettingsPagesTest, TheProfileEditorRowsFollowTheirCodes) {
    Json profile = {{"id", "rdp_1"}, {"name", "Основной"}, {"defaults", {{"custom_rule", "1"}}}};
    ContractProfileEditor dialog(profile);
    dialog.show();
    flushDeletions();
    auto* code = dialog.findChild<QLineEdit*>(QStringLiteral("contract_parameter_code_0"));
    ASSERT_NE(code, nullptr);
    // The typed code has to replace "custom_rule"; without the selection the two would run
    // together into one unknown code.
    code->selectAll();
    typeText(code, QStringLiteral("deposit_rule"));
    flushDeletions();
    // A row whose code becomes a known one changes its kind: the free code field goes and the
    // known parameter takes its place under the same row number.
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("contract_parameter_code_0")), nullptr);
    EXPECT_NE(dialog.findChild<QWidget*>(QStringLiteral("contract_parameter_known_0")), nullptr);
    auto* add = dialog.findChild<QToolButton*>(QStringLiteral("add_contract_parameter"));
    // Sending the signal by hand brings the actions up to date without opening the menu on the
    // screen.
    emit add->menu()->aboutToShow();
    EXPECT_EQ(add->menu()->findChild<QAction*>(QStringLiteral("add_parameter_deposit_rule")), nullptr);
    // Adds each known parameter the menu still offers. The code "deposit_rule" is already used by
    // the first row, so it has no action and is passed over. The button is looked up again after
    // each addition, because the rows may have been built anew.
    for (const std::string& known : knownContractParameterCodes()) {
        emit add->menu()->aboutToShow();
        if (QAction* action =
                add->menu()->findChild<QAction*>(QStringLiteral("add_parameter_") + QString::fromStdString(known)))
            action->trigger();
        flushDeletions();
        add = dialog.findChild<QToolButton*>(QStringLiteral("add_contract_parameter"));
    }
    emit add->menu()->aboutToShow();
    int offered = 0;
    for (QAction* action : add->menu()->actions())
        if (!action->isSeparator()) ++offered;
    // With all known codes in use, one entry that is not a separator remains.
    EXPECT_EQ(offered, 1);
    // The row turned into "deposit_rule" and the six added by the loop. A further known code would
    // raise this number.
    EXPECT_EQ(dialog.state().rows.size(), 7U);
    dialog.reject();
}

TEST_F(RentalSettingsPagesTest, TheRuleDialogSwitchesFollowTheDocumentsAndTheSignature) {
    const std::vector<Json> profiles = sampleDocuments()["profiles"].get<std::vector<Json>>();
    // No rule is passed, so the checks that follow describe how a category without one starts.
    CategoryDocumentRuleDialog dialog("sup", "Сапборды", profiles, std::nullopt);
    dialog.show();
    flushDeletions();
    const auto box = [&](const char* name) { return dialog.findChild<QCheckBox*>(QString::fromLatin1(name)); };
    EXPECT_FALSE(box("rule_requires_signature")->isEnabled());
    // The QR switch starts checked, but it can be changed only while a signature is required: it
    // is disabled once the documents are on and enabled after the signature is ticked.
    EXPECT_TRUE(box("rule_auto_show_qr")->isChecked());
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("rule_override_replacement_value")), nullptr);
    box("rule_documents_enabled")->click();
    flushDeletions();
    EXPECT_TRUE(box("rule_requires_signature")->isEnabled());
    EXPECT_FALSE(box("rule_auto_show_qr")->isEnabled());
    EXPECT_TRUE(box("rule_passport_scan")->isEnabled());
    // The override fields exist only while documents are on, so this lookup has to come after the
    // click.
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("rule_override_replacement_value"));
    ASSERT_NE(field, nullptr);
    // The placeholder shows the profile's own default. The 120 000 ₽ in the sample belongs to the
    // adult rule, which this dialog was not given.
    EXPECT_EQ(field->placeholderText(), QStringLiteral("По умолчанию: 85 000 ₽"));
    box("rule_requires_signature")->click();
    flushDeletions();
    EXPECT_TRUE(box("rule_auto_show_qr")->isEnabled());
    dialog.findChild<QPushButton*>(QStringLiteral("rule_done"))->click();
    ASSERT_TRUE(dialog.result().has_value());
    EXPECT_EQ((*dialog.result())["requires_signature"], true);
    // The test never picks a profile; the only one in the list is taken.
    EXPECT_EQ((*dialog.result())["profile_id"], "rdp_1");
}

TEST_F(RentalSettingsPagesTest, Screenshots) {
    const std::vector<Json> profiles = sampleDocuments()["profiles"].get<std::vector<Json>>();
    const std::vector<Json> rules = sampleDocuments()["category_rules"].get<std::vector<Json>>();
    for (bool dark : {false, true}) {
        // The theme is switched before the dialogs and the page of this pass are built.
        setAppDarkMode(dark);
        const QString theme = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        // Leaves the dialog closed, so a check that needs it on the screen has to show it again.
        const auto shoot = [&theme](QDialog& dialog, const QString& name) {
            applyActiveTheme(&dialog);
            dialog.show();
            flushDeletions();
            EXPECT_TRUE(saveScreenshot(dialog, name + theme));
            dialog.reject();
        };
        TariffEditorInputs copy;
        // With a tariff given the editor opens filled in, unlike the empty form of the test above.
        copy.tariff = defaultRentalTariffCatalog()[0];
        copy.catalogueId = [] { return std::string("custom_x"); };
        copy.categories = store->currentCatalog()->categories;
        TariffEditorDialog editor(copy);
        shoot(editor, QStringLiteral("tariff_editor"));
        ClubPriceDialog club(defaultRentalTariffCatalog()[0]);
        shoot(club, QStringLiteral("club_price_dialog"));
        ContractProfileEditor profile(profiles[0]);
        shoot(profile, QStringLiteral("contract_profile_editor"));
        // The parameter list shows its first row whole and the add button.
        auto* list = profile.findChild<QScrollArea*>(QStringLiteral("contract_parameters_list"));
        ASSERT_NE(list, nullptr);
        auto* add = profile.findChild<QToolButton*>(QStringLiteral("add_contract_parameter"));
        ASSERT_NE(add, nullptr);
        profile.show();
        flushDeletions();
        // Bottom edge of the button in the coordinates of the scrolled content. While the list is
        // not scrolled these match the viewport's, so a bottom of 280 in a viewport 300 high is
        // visible and one of 320 would need scrolling.
        const int addBottom = add->mapTo(list->widget(), QPoint(0, add->height())).y();
        EXPECT_LE(addBottom, list->viewport()->height()) << addBottom << " " << list->viewport()->height();
        profile.reject();
        CategoryDocumentRuleDialog rule("adult", "Взрослые", profiles, rules[0]);
        shoot(rule, QStringLiteral("category_document_rule"));
        ContractPreviewDialog preview(sampleDocuments()["base_template"], profiles, rules, {{"adult", "Взрослые"}});
        shoot(preview, QStringLiteral("contract_preview"));

        openSettings();
        applyActiveTheme(page.get());
        fillWithPageBackground(*page);
        // Tab label and screenshot name. The contracts tab is taken separately because it has
        // three tabs of its own.
        const std::pair<QString, QString> tabs[] = {
            {QStringLiteral("Каталог тарифов"), QStringLiteral("tariff_settings_panel")},
            {QStringLiteral("Клубные цены"), QStringLiteral("club_prices")}};
        for (const auto& [label, name] : tabs) {
            selectTab(label);
            EXPECT_TRUE(saveScreenshot(*page, name + theme));
        }
        selectTab(QStringLiteral("Договоры и правила"));
        // Catches a tab label that no longer matches. The empty error text and revision 7 then
        // show that the pictures hold loaded documents and not a failed load.
        ASSERT_TRUE(page->documentRules());
        EXPECT_EQ(page->documentRules()->state.errorText, "");
        EXPECT_EQ(page->documentRules()->state.revision, 7);
        for (int tab = 0; tab < 3; ++tab) {
            click(QStringLiteral("rental_documents_tab_%1").arg(tab));
            flushDeletions();
            EXPECT_TRUE(saveScreenshot(*page, QStringLiteral("rental_document_rules_%1").arg(tab) + theme));
        }
        // The page goes before the theme changes for the next pass.
        page.reset();
    }
    // The dark mode is set for the whole application and would otherwise carry over into later
    // tests.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv::testing
