// The business catalogue pages: their details lines (weekly runs, special
// days, tariffs, receipt lines, registers, the receipt cashier), what each
// kind's editor permits, and which entries the control centre's catalogue,
// register and settings sections give a login (no engine, administrator,
// no entry, no registers).

#include "settings/screens/catalogs/business_catalogue_pages.h"
#include "settings/screens/catalogs/catalogue_sections.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/fake_clock.h"

namespace nurv {
namespace {

// Checks the catalogue pages from the text of a single entry up to whole sections. Entries built
// from bare properties go through the summary functions, and the editor options are asked for by
// kind under changing inputs. The section tests build the inputs of one login, then compare the
// entries offered and the pages built from them. Two things drive those results: the login's
// rights, and whether an `operations` function is present, which stands for the engine.
CatalogEntry withProperties(Json properties) {
    CatalogEntry entry;
    entry.id = "x";
    entry.title = "X";
    entry.properties = std::move(properties);
    return entry;
}

Json day(const char* open, const char* close) { return Json{{"open", open}, {"close", close}}; }

TEST(BusinessCataloguePages, WeeklyHoursRuns) {
    Json daily = Json::object();
    for (const char* name : {"mon", "tue", "wed", "thu", "fri", "sat", "sun"}) daily[name] = day("10:00", "20:00");
    // Saturday is missing and Sunday is null. Both count as days off, so they join into one run,
    // "сб–вс выходной".
    Json weekdays = daily;
    weekdays.erase("sat");
    weekdays["sun"] = nullptr;
    Json freeWednesday = daily;
    // Text in place of an open/close object also reads as a day off, and it splits the week into
    // three runs.
    freeWednesday["wed"] = "closed";
    struct Case {
        const char* name;
        Json weekly;
        std::string text;
    };
    // Neighbouring days with equal hours share one run, and a run of one day is named alone
    // ("ср"). Seven equal open days become "ежедневно", but seven days off stay "пн–вс выходной".
    // A value that is not a map gives "часы не заданы", unlike an empty map, which means seven
    // days off.
    const std::vector<Case> cases = {
        {"every day", daily, "ежедневно 10:00–20:00"},
        {"weekdays", weekdays, "пн–пт 10:00–20:00, сб–вс выходной"},
        {"a free wednesday", freeWednesday, "пн–вт 10:00–20:00, ср выходной, чт–вс 10:00–20:00"},
        {"no day with hours", Json::object(), "пн–вс выходной"},
        {"not a map", Json::array(), "часы не заданы"},
        {"a single open day", Json{{"tue", day("09:00", "18:00")}}, "пн выходной, вт 09:00–18:00, ср–вс выходной"},
    };
    for (const Case& c : cases) EXPECT_EQ(weeklyHoursText(c.weekly), c.text) << c.name;
    // Special days are counted by array length alone; the elements here are plain numbers. An
    // empty array, checked next, adds no suffix.
    EXPECT_EQ(pointHoursSummary(withProperties(Json{{"weekly", daily}, {"exceptions", Json::array({1, 2})}})),
              "ежедневно 10:00–20:00 · особых дней: 2");
    EXPECT_EQ(pointHoursSummary(withProperties(Json{{"weekly", daily}, {"exceptions", Json::array()}})),
              "ежедневно 10:00–20:00");
    EXPECT_EQ(pointHoursSummary(withProperties(Json::object())), "часы не заданы");
}

TEST(BusinessCataloguePages, DetailsLines) {
    struct Case {
        const char* name;
        // One signature lets the table mix the free summary functions with the detailsText taken
        // from the editor options.
        std::function<std::string(const CatalogEntry&)> summary;
        Json properties;
        std::string text;
    };
    BusinessCataloguePageInputs inputs;
    // The tariff line is reached through the rental category's options, so this also covers that
    // the kind has a details text.
    const std::function<std::string(const CatalogEntry&)> tariffs =
        businessCatalogueEditorOptions("rental_category", inputs)->detailsText;
    // Price variants are mentioned only beside tariffs: one variant without a tariff still gives
    // the prompt to add one. A receipt code without a label shows as "?", as VAT 3 does, while tax
    // system 3 is left out of the register line. A serial of three characters is shown whole, but
    // "0012345678" is cut to its last four, "…5678". A device given as the text "none" means no
    // register. Cashier name and INN are trimmed, and a blank name counts as none.
    const std::vector<Case> cases = {
        {"variants without tariffs", tariffs, Json{{"price_variants", Json::array({1})}}, "Добавить тариф"},
        {"tariffs and variants", tariffs, Json{{"tariffs", Json::array({1, 2})}, {"price_variants", Json::array({1})}},
         "Тарифы: 2 · особых цен: 1"},
        {"receipt line", receiptLineSummary, Json{{"line", "Прокат"}, {"subject", 4}, {"vat", 6}, {"method", 4}},
         "«Прокат» · Услуга · Без НДС · Полный расчёт"},
        {"VAT 3", receiptLineSummary, Json{{"line", "Залог"}, {"subject", 1}, {"vat", 3}, {"method", 1}},
         "«Залог» · Товар · ? · Предоплата 100%"},
        {"empty receipt line", receiptLineSummary, Json::object(), "«» · ? · ? · ?"},
        {"no register", pointRegisterSummary, Json{{"device", "none"}}, "Касса не выбрана — деньги принимают вручную"},
        {"orange_data", pointRegisterSummary, Json{{"device", {{"provider", "orange_data"}}}, {"tax_system", 2}},
         "Облачная касса Orange Data · УСН доход"},
        {"short serial", pointRegisterSummary, Json{{"device", {{"serial", "abc"}}}, {"tax_system", 3}}, "Касса abc"},
        {"long serial", pointRegisterSummary, Json{{"device", {{"serial", "0012345678"}}}, {"tax_system", 32}},
         "Касса …5678 · Патент"},
        {"no cashier", receiptCashierSummary, Json{{"name", "  "}}, "Не указан — в чеке сотрудник смены"},
        {"cashier with INN", receiptCashierSummary, Json{{"name", " Иванов И. "}, {"inn", " 7700 "}},
         "Иванов И. · ИНН 7700"},
        {"cashier without INN", receiptCashierSummary, Json{{"name", "Иванов"}}, "Иванов"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.summary(withProperties(c.properties)), c.text) << c.name;
}

TEST(BusinessCataloguePages, WhatEachKindPermits) {
    BusinessCataloguePageInputs inputs;
    // An empty function is enough to see which kinds pass workspaceApply on: status does,
    // referral_source below does not.
    inputs.workspaceApply = [](const CatalogDocument&) {};
    const CatalogEditorOptions status = *businessCatalogueEditorOptions("status", inputs);
    EXPECT_TRUE(status.hierarchical);
    EXPECT_TRUE(status.renamingAllowed);
    EXPECT_FALSE(status.hidingAllowed);
    EXPECT_FALSE(status.addingAllowed);
    EXPECT_FALSE(status.mergingAllowed);
    EXPECT_TRUE(status.workspaceApply);
    const CatalogEditorOptions lines = *businessCatalogueEditorOptions("receipt_line", inputs);
    EXPECT_FALSE(lines.renamingAllowed || lines.hidingAllowed || lines.addingAllowed);
    EXPECT_TRUE(lines.detailsEditor);                                              // the receipt line dialog
    EXPECT_FALSE(businessCatalogueEditorOptions("kassa", inputs)->detailsEditor);  // no register dialog yet
    // The point profile opens the hours editor where the page has a clock.
    EXPECT_FALSE(businessCatalogueEditorOptions("point_profile", inputs)->detailsEditor);
    testing::FakeClock clock;
    // The inputs hold a pointer to this local clock. Options are asked for again after each change
    // of the inputs, since the ones returned earlier are separate values.
    inputs.clock = &clock;
    EXPECT_TRUE(businessCatalogueEditorOptions("point_profile", inputs)->detailsEditor);
    const CatalogEditorOptions menu = *businessCatalogueEditorOptions("menu", inputs);
    EXPECT_EQ(menu.newRecordHint, "Новая группа меню");
    EXPECT_TRUE(menu.moveTargets);
    EXPECT_EQ(menu.idPrefix, "grp");
    const CatalogEditorOptions referral = *businessCatalogueEditorOptions("referral_source", inputs);
    EXPECT_FALSE(referral.workspaceApply);
    EXPECT_FALSE(referral.hierarchical);
    const CatalogEditorOptions kassa = *businessCatalogueEditorOptions("kassa", inputs);
    EXPECT_EQ(kassa.switchLabels, (std::pair<std::string, std::string>{"Работает с NURV", "Вручную"}));
    EXPECT_FALSE(businessCatalogueEditorOptions("point_profile", inputs)->renamingAllowed);
    // Renaming points is off until this flag is set, and the help text changes along with it.
    inputs.pointRename = true;
    const CatalogEditorOptions points = *businessCatalogueEditorOptions("point_profile", inputs);
    EXPECT_TRUE(points.renamingAllowed);
    EXPECT_EQ(*points.description, pointProfileHelpText(true));
    // A kind that is not known gives an empty optional, so callers have to test the result before
    // dereferencing it.
    EXPECT_FALSE(businessCatalogueEditorOptions("unknown", inputs));
    EXPECT_EQ(pointProfileHelpText(false),
              "Часы работы, особые дни, часы онлайн-брони, адрес и телефон для сайта. Точка появляется здесь сама; "
              "название меняет суперадминистратор. Порядок — как на сайте.");
    EXPECT_EQ(*businessCatalogueFallbackText("kassa"), "Сервер ещё не поддерживает кассы точек НУРВ 3.0.");
    // A kind may have editor options and still no fallback text.
    EXPECT_FALSE(businessCatalogueFallbackText("rental_category"));
}

// A login's inputs; `engine` gives every kind operations.
CatalogueSectionInputs loginInputs(bool superAdmin, bool engine) {
    // Both logins get the rental section and organisation administration. The super-administrator
    // flag switches the role word, the login and the loyalty client together, so tests that need a
    // mixed login change the fields afterwards.
    CatalogueSectionInputs inputs;
    inputs.rentalSectionVisible = true;
    inputs.organisationAdministration = true;
    inputs.superAdminRoleWord = superAdmin;
    inputs.superAdminLogin = superAdmin;
    inputs.loyaltyClient = superAdmin;
    // Without the engine the function stays empty, which differs from a function that returns
    // nothing for some kinds.
    if (engine)
        inputs.operations = [](const std::string&) -> std::optional<CatalogRevisionOperations> {
            return CatalogRevisionOperations{};
        };
    inputs.rentalManagementPage = [] { return new QLabel(QStringLiteral("rental")); };
    // The label repeats the requested page name, so a test can read back which settings page a
    // section asked for.
    inputs.settingsPage = [](std::string name) { return new QLabel(QString::fromStdString(name)); };
    return inputs;
}

// Reduces an entry to what the tests compare. The stream operator makes a failed comparison
// readable, marking entries outside the shared editor with "(older)".
struct ItemFacts {
    std::string key;
    bool shared;
    friend bool operator==(const ItemFacts&, const ItemFacts&) = default;
    friend std::ostream& operator<<(std::ostream& out, const ItemFacts& item) {
        return out << item.key << (item.shared ? "" : " (older)");
    }
};

// Keeps the order of the entries, so comparing the vectors also checks the order in which they are
// offered.
std::vector<ItemFacts> factsOf(const std::vector<SettingsSectionItem>& items) {
    std::vector<ItemFacts> facts;
    for (const SettingsSectionItem& item : items) facts.push_back({item.key, item.inSharedEditor});
    return facts;
}

TEST(ControlCentreCatalogueSections, EntriesByLoginAndEngine) {
    struct Case {
        const char* name;
        CatalogueSectionInputs inputs;
        std::vector<ItemFacts> items;
    };
    // The engine is present here, so the empty result comes from the two switched-off rights
    // alone.
    CatalogueSectionInputs nobody = loginInputs(false, true);
    nobody.organisationAdministration = false;
    nobody.rentalSectionVisible = false;
    // With the engine, the legacy entries give way to shared ones, and expense_category keeps its
    // key but moves to the shared editor. The administrator gets seven of the
    // super-administrator's nine entries: expense_category and menu are missing.
    const std::vector<Case> cases = {
        {"super-administrator without the engine",
         loginInputs(true, false),
         {{"legacy_rental_categories", false},
          {"expense_category", false},
          {"legacy_service_category", false},
          {"legacy_part_category", false}}},
        {"super-administrator with the engine",
         loginInputs(true, true),
         {{"rental_category", true},
          {"expense_category", true},
          {"payment_method", true},
          {"service_category", true},
          {"part_category", true},
          {"point_profile", true},
          {"menu", true},
          {"status", true},
          {"referral_source", true}}},
        {"administrator with the engine",
         loginInputs(false, true),
         {{"rental_category", true},
          {"payment_method", true},
          {"service_category", true},
          {"part_category", true},
          {"point_profile", true},
          {"status", true},
          {"referral_source", true}}},
        {"no entry", nobody, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(factsOf(businessCatalogueItems(c.inputs)), c.items) << c.name;
    // With no entries the builder returns null and not an empty workspace, so callers have to
    // check the pointer.
    EXPECT_EQ(buildBusinessCatalogueList(nobody), nullptr);
    std::unique_ptr<CatalogsWorkspace> workspace(buildBusinessCatalogueList(loginInputs(true, false)));
    ASSERT_NE(workspace, nullptr);
    // Four entries, the same number as in the first case of the table above.
    EXPECT_EQ(workspace->items().size(), 4u);
}

TEST(ControlCentreCatalogueSections, RegisterAndSettingsPages) {
    // Neither the engine nor a connections page is set, so the shift page passed as the second
    // argument is the only source of an entry.
    CatalogueSectionInputs noRegisters = loginInputs(true, false);
    const std::vector<SettingsSectionItem> shifts =
        kassaAndShiftItems(noRegisters, [] { return new QLabel(QStringLiteral("shifts")); });
    EXPECT_EQ(factsOf(shifts), (std::vector<ItemFacts>{{"shift_windows", true}}));
    // The opposite case: an empty shift page function drops "shift_windows", and the engine brings
    // the three register entries.
    EXPECT_EQ(factsOf(kassaAndShiftItems(loginInputs(true, true), {})),
              (std::vector<ItemFacts>{{"kassa", true}, {"receipt_line", true}, {"kassa_cashier", true}}));
    EXPECT_TRUE(kassaAndShiftItems(loginInputs(false, true), {}).empty());
    CatalogueSectionInputs connections = loginInputs(true, false);
    // The connections page is enough for an entry by itself, without the engine.
    connections.kassaConnectionsPage = [] { return new QLabel(QStringLiteral("connections")); };
    EXPECT_EQ(factsOf(kassaAndShiftItems(connections, {})), (std::vector<ItemFacts>{{"kassa_connections", true}}));
    CatalogueSectionInputs administrator = loginInputs(false, true);
    // Even with the engine and the connections page, an administrator gets no register entry; the
    // super-administrator's rights are needed.
    administrator.kassaConnectionsPage = connections.kassaConnectionsPage;
    EXPECT_TRUE(kassaAndShiftItems(administrator, {}).empty());
    std::unique_ptr<CatalogsWorkspace> kassa(buildKassaAndShiftList(loginInputs(true, true), {}));
    ASSERT_NE(kassa, nullptr);
    EXPECT_EQ(kassa->objectName(), QStringLiteral("kassa-and-shifts-workspace"));

    // The result maps a section to a function that builds its page, so a section the login may not
    // use is simply absent.
    const auto superPages = buildControlCentreSettingsPages(loginInputs(true, false));
    EXPECT_EQ(superPages.count(ControlCentreSection::shiftSettings), 1u);
    EXPECT_EQ(superPages.count(ControlCentreSection::clientDocuments), 1u);
    EXPECT_EQ(superPages.count(ControlCentreSection::businessConstructor), 0u);
    // The first call looks up the function and the second builds the widget. The page has no
    // parent here, so the test takes ownership of it.
    std::unique_ptr<QWidget> shiftPage(superPages.at(ControlCentreSection::shiftSettings)());
    ASSERT_NE(shiftPage, nullptr);
    EXPECT_EQ(shiftPage->objectName(), QStringLiteral("kassa-and-shifts-workspace"));
    const auto adminPages = buildControlCentreSettingsPages(loginInputs(false, true));
    EXPECT_EQ(adminPages.count(ControlCentreSection::shiftSettings), 0u);
    // An assertion that stops the test, because at() below would throw for a missing section.
    ASSERT_EQ(adminPages.count(ControlCentreSection::clientDocuments), 1u);
    std::unique_ptr<QWidget> documents(adminPages.at(ControlCentreSection::clientDocuments)());
    // The client documents section asks settingsPage for "clientsAndForms"; the label made in
    // loginInputs shows that name.
    EXPECT_EQ(qobject_cast<QLabel*>(documents.get())->text(), QStringLiteral("clientsAndForms"));
}

}  // namespace
}  // namespace nurv
