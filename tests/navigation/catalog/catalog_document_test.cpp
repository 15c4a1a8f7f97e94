/*
 * Checks the catalogue data layer without any widgets: JSON is read into documents and entries,
 * written back, and then turned into the tables other screens use. The first tests compare a
 * document with its own JSON or with the exact refusal text. The later ones build small documents
 * in code and pass them to the payment, status, menu and title builders. Many cases pass
 * std::nullopt or a document of another kind, because the builders must then answer with an
 * inactive table or no value.
 */
#include "navigation/catalog/catalog_document.h"

#include "catalog_entries.h"
#include "core/base/errors.h"
#include "navigation/catalog/catalog_tables.h"
#include "navigation_fixtures.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(CatalogDocumentTest, FixtureTable) {
    const Json cases = testing::readFixtureJson(testing::navigationFixturePath("catalog/catalog_documents.json"));
    // Guards against an emptied or shortened fixture, with which the loop would pass while
    // checking little.
    ASSERT_GE(cases.size(), 20u);
    for (const Json& item : cases) {
        SCOPED_TRACE(item["name"].get<std::string>());
        // A null "error" marks a document that must survive reading and writing unchanged; a
        // string is the exact message expected from the reader.
        if (item["error"].is_null()) {
            const CatalogDocument document = readCatalogDocument(item["document"]);
            EXPECT_EQ(catalogDocumentToJson(document), item["document"]);
            continue;
        }
        try {
            readCatalogDocument(item["document"]);
            // This failure is not fatal, so the remaining fixture cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const FormatError& error) {
            EXPECT_EQ(std::string(error.what()), item["error"].get<std::string>());
        }
    }
}

// An absent parent_id is read as no parent but written back as an explicit null. Comparing the
// dumped text also pins the key order, and the title keeps its outer spaces.
TEST(CatalogDocumentTest, EntryWithoutParentIsAccepted) {
    const CatalogEntry entry =
        readCatalogEntry(Json::parse(R"({"id":"a","title":" A ","enabled":true,"system":false,"properties":{}})"));
    EXPECT_FALSE(entry.parentId.has_value());
    EXPECT_EQ(entry.title, " A ");
    EXPECT_EQ(catalogEntryToJson(entry).dump(),
              R"({"id":"a","title":" A ","enabled":true,"parent_id":null,"system":false,"properties":{}})");
}

using testing::catalogEntry;

TEST(CatalogTablesTest, PaymentMethods) {
    // With no document the table is inactive, yet its built-in labels can still be looked up.
    EXPECT_FALSE(buildPaymentMethodCatalog(std::nullopt).active);
    EXPECT_EQ(buildPaymentMethodCatalog(std::nullopt).labels.at("client_balance"), "Баланс клиента");
    const CatalogDocument document{
        "org",
        "payment_method",
        2,
        {catalogEntry("c", "Нал", {{"method", "cash"}}, false), catalogEntry("q", "СБП", {{"method", "sbp"}}, false),
         catalogEntry("n", "Без кода", {})}};
    // The record for cash replaces the built-in label, while card has no record and keeps its own.
    // The entry without a method adds no code, and switched-off entries stay in methodCodes as
    // well as in disabledCodes.
    const PaymentMethodCatalog catalog = buildPaymentMethodCatalog(document);
    EXPECT_TRUE(catalog.active);
    EXPECT_EQ(catalog.labels.at("cash"), "Нал");
    EXPECT_EQ(catalog.labels.at("card"), "Карта");
    EXPECT_EQ(catalog.methodCodes, (std::vector<std::string>{"cash", "sbp"}));
    EXPECT_EQ(catalog.disabledCodes, (std::set<std::string>{"cash", "sbp"}));
    CatalogDocument other = document;
    // The same entries under another kind must not activate the table.
    other.kind = "status";
    EXPECT_FALSE(buildPaymentMethodCatalog(other).active);
}

TEST(CatalogTablesTest, StatusTable) {
    const CatalogDocument document{
        "org",
        "status",
        1,
        {catalogEntry("a", "Просрочен",
                      {{"entity", "rental"}, {"stage", "overdue"}, {"codes", Json::array({" LATE ", 5})}}),
         catalogEntry("b", "Пусто", {{"entity", "rental"}, {"stage", ""}}),
         catalogEntry("c", "Свободен", {{"entity", "inventory"}, {"stage", "free"}}, false)}};
    // The code " LATE " becomes "late" and the number 5 is dropped. The rental entry with an empty
    // stage adds no row, so one of two remains; the switched-off inventory entry still gives its
    // title.
    const StatusLabelTable table = buildStatusLabelTable(document);
    EXPECT_TRUE(table.active);
    ASSERT_EQ(table.domains.at("rental").size(), 1u);
    EXPECT_EQ(table.domains.at("rental")[0].codes, (std::vector<std::string>{"late"}));
    EXPECT_EQ(table.domains.at("inventory")[0].title, "Свободен");
    EXPECT_FALSE(buildStatusLabelTable(std::nullopt).active);
}

TEST(CatalogTablesTest, PermissionRowsFollowTheMenu) {
    const CatalogDocument menu{
        "org",
        "menu",
        1,
        {catalogEntry("rent", "Аренда", {}), catalogEntry("bk", "Онлайн-брони", {{"screen", "bookings"}}, true, "rent"),
         catalogEntry("hm", "Главная", {{"screen", "home"}}, true, "rent"),
         catalogEntry("cl", "Гости", {{"screen", "clients"}}),
         catalogEntry("super_admin_center", "Центр", {{"screen", "super_admin_center"}}),
         catalogEntry("p1", "A", {{"center", "shift_settings"}}, true, "super_admin_center"),
         catalogEntry("p2", "B", {{"center", "catalogs"}}, false, "super_admin_center"),
         catalogEntry("p3", "Лояльность", {{"center", "loyalty"}}, false, "super_admin_center")}};
    const std::vector<PermissionSectionRow> rows = permissionSectionRowsFromMenu(menu);
    // Four rows come from the menu and 25 follow them, starting with rental under "Прочее".
    ASSERT_EQ(rows.size(), 29u);
    // The third field is the parent's title, empty for a top-level entry. The home screen gets no
    // row of its own.
    EXPECT_EQ(rows[0], (PermissionSectionRow{"booking", "Онлайн-брони", "Аренда"}));
    EXPECT_EQ(rows[1], (PermissionSectionRow{"clients", "Гости", ""}));
    EXPECT_EQ(rows[2], (PermissionSectionRow{"control_center", "Центр", ""}));
    // Shift settings and catalogs share one section, so their titles are joined; the switched-off
    // loyalty tab is not among them.
    EXPECT_EQ(rows[3], (PermissionSectionRow{"control_settings", "A, B", "Центр"}));
    EXPECT_EQ(rows[4], (PermissionSectionRow{"rental", "Прокат", "Прочее"}));

    const auto tabs = controlCentreTabsOf(menu);
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_TRUE(tabs[1].enabled);  // catalogs stays enabled
    EXPECT_FALSE(tabs[2].enabled);
    const auto shellTabs = controlCentreTabsForShell(menu);
    ASSERT_TRUE(shellTabs.has_value());
    EXPECT_EQ(shellTabs->front().section, ControlCentreSection::shiftSettings);
    EXPECT_FALSE(controlCentreTabsForShell(std::nullopt).has_value());
}

TEST(CatalogTablesTest, PartnersAndTitles) {
    const CatalogDocument menu{"org", "menu", 1, {catalogEntry("pt", "Партнёры", {{"screen", "partners"}})}};
    // All three conditions must hold: the next backend, a menu with the partners screen, and a
    // true last argument. Each line below breaks one of them.
    EXPECT_TRUE(isPartnersSectionOffered(BackendKind::next, menu, true));
    EXPECT_FALSE(isPartnersSectionOffered(BackendKind::next, menu, false));
    EXPECT_FALSE(isPartnersSectionOffered(BackendKind::legacy, menu, true));
    EXPECT_FALSE(isPartnersSectionOffered(BackendKind::next, std::nullopt, true));
    const CatalogDocument off{"org", "expense_category", 1, {catalogEntry("a", "Аренда", {}, false)}};
    // With every entry switched off the answer is no value, not an empty list.
    EXPECT_FALSE(enabledCatalogTitles(off).has_value());
    AppliedCatalogRevisions revisions;
    recordAppliedCatalogRevision(revisions, menu);
    // Revisions are keyed by the document's kind.
    EXPECT_EQ(revisions.at("menu"), 1);
}

}  // namespace
}  // namespace nurv
