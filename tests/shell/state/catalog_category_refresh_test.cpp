// The refresh of the service and part category lists: the catalogue engine
// of the fake server first (a stored copy counts), else the older endpoint
// under /api/catalog-categories/, through the shell's list keeper.

#include "shell/state/catalog_category_refresh.h"

#include "navigation/catalog/catalog_engine_fixture.h"
#include "navigation/workspace/catalog_update.h"
#include "ui/catalog/catalog_category_requests.h"

#include <string>
#include <vector>

namespace nurv::testing {

class CatalogCategoryRefreshTest : public CatalogEngineTest {
protected:
    void SetUp() override {
        CatalogEngineTest::SetUp();
        signIn();
        saved = catalogGlobals();
        catalogGlobals().serviceCategories = {"Старое ТО"};
        catalogGlobals().partCategories = {"Старые детали"};
        catalogGlobals().serviceCategoriesFromCatalog = true;
        catalogGlobals().partCategoriesFromCatalog = true;
    }
    void TearDown() override {
        catalogGlobals() = saved;
        CatalogEngineTest::TearDown();
    }

    CatalogCategoryRefreshSteps steps(bool withClient) {
        CatalogCategoryRefreshSteps s;
        if (withClient) s.client = client();
        s.clearEngineMarks = [] {
            catalogGlobals().serviceCategoriesFromCatalog = false;
            catalogGlobals().partCategoriesFromCatalog = false;
        };
        s.applyCatalog = [this](const CatalogDocument& document) { applyCatalogUpdate(workspace, hooks, document); };
        s.accessToken = []() -> QCoro::Task<std::string> { co_return std::string("token-7"); };
        ApiClient* client = api.get();
        s.fetchNames = [client](std::string token, std::string section) {
            return requestCatalogCategories(*client, std::move(token), std::move(section));
        };
        s.cacheSectionList = [](const std::string& section, const std::vector<std::string>& names) {
            keepCatalogSectionList(catalogGlobals(), section, names);
        };
        return s;
    }
    void refresh(bool withClient = true) { runTask(refreshCatalogCategories(steps(withClient))); }
    std::size_t olderRequests() {
        return server.requestCount("/api/catalog-categories/services") +
               server.requestCount("/api/catalog-categories/parts");
    }

    CatalogGlobals saved;
    WorkspaceState workspace;
    WorkspaceShellHooks hooks;
    FakeCatalogCategoryRoutes older{server};
};

TEST_F(CatalogCategoryRefreshTest, BothKindsFromTheEngineSkipTheOlderEndpoint) {
    engine.publish(catalogDocumentJson("service_category", 2,
                                       Json::array({catalogRecord("to", "ТО"), catalogRecord("old", "Архив", false),
                                                    catalogRecord("wheels", "Колёса")})));
    engine.publish(catalogDocumentJson("part_category", 1, Json::array({catalogRecord("brakes", "Тормоза")})));
    refresh();
    EXPECT_EQ(olderRequests(), 0u);
    EXPECT_EQ(catalogGlobals().serviceCategories, (std::vector<std::string>{"ТО", "Колёса"}));
    EXPECT_EQ(catalogGlobals().partCategories, (std::vector<std::string>{"Тормоза"}));
    EXPECT_TRUE(catalogGlobals().serviceCategoriesFromCatalog);
    EXPECT_TRUE(catalogGlobals().partCategoriesFromCatalog);

    // Offline the stored copies count as well.
    server.route("GET", "/api/v3/catalogs/service_category", FakeResponse::json(503, Json::object()));
    server.route("GET", "/api/v3/catalogs/part_category", FakeResponse::json(503, Json::object()));
    refresh();
    EXPECT_EQ(olderRequests(), 0u);
    EXPECT_TRUE(catalogGlobals().serviceCategoriesFromCatalog);
}

TEST_F(CatalogCategoryRefreshTest, OneKindFromTheEngineKeepsItsListAndTheOtherComesFromTheOlderEndpoint) {
    engine.publish(catalogDocumentJson("service_category", 2, Json::array({catalogRecord("to", "ТО")})));
    older.lists["services"] = {"Сервис со старого"};
    older.lists["parts"] = {"Цепи", "Звёзды"};
    refresh();
    EXPECT_EQ(olderRequests(), 2u);
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer token-7");
    EXPECT_EQ(catalogGlobals().serviceCategories, (std::vector<std::string>{"ТО"}));
    EXPECT_EQ(catalogGlobals().partCategories, (std::vector<std::string>{"Цепи", "Звёзды"}));
    EXPECT_FALSE(catalogGlobals().partCategoriesFromCatalog);
}

TEST_F(CatalogCategoryRefreshTest, AnAllDisabledEngineListCountsAsObtainedButChangesNothing) {
    engine.publish(catalogDocumentJson("service_category", 2, Json::array({catalogRecord("to", "ТО", false)})));
    engine.publish(catalogDocumentJson("part_category", 1, Json::array({catalogRecord("brakes", "Тормоза")})));
    older.lists["services"] = {"Сервис со старого"};
    refresh();
    EXPECT_EQ(olderRequests(), 0u);
    EXPECT_EQ(catalogGlobals().serviceCategories, (std::vector<std::string>{"Старое ТО"}));
    EXPECT_FALSE(catalogGlobals().serviceCategoriesFromCatalog);

    // Without the other kind the older list is taken for it.
    server.route("GET", "/api/v3/catalogs/part_category", FakeResponse::json(404, Json::object()));
    writeAppMetaValue(*database, "nurv3.catalog.u1.part_category.v1", "");
    older.lists["parts"] = {"Цепи"};
    refresh();
    EXPECT_EQ(catalogGlobals().serviceCategories, (std::vector<std::string>{"Сервис со старого"}));
    EXPECT_EQ(catalogGlobals().partCategories, (std::vector<std::string>{"Цепи"}));
}

TEST_F(CatalogCategoryRefreshTest, WithoutAClientOnlyTheOlderEndpointAndEmptyListsChangeNothing) {
    older.lists["services"] = {};
    older.lists["parts"] = {"Цепи"};
    refresh(false);
    EXPECT_EQ(server.requestCount("/api/v3/catalogs/service_category"), 0u);
    EXPECT_EQ(catalogGlobals().serviceCategories, (std::vector<std::string>{"Старое ТО"}));
    EXPECT_EQ(catalogGlobals().partCategories, (std::vector<std::string>{"Цепи"}));
    EXPECT_FALSE(catalogGlobals().serviceCategoriesFromCatalog);
}

TEST_F(CatalogCategoryRefreshTest, AFailedOlderFetchHandsNothingOn) {
    older.lists["services"] = {"Новое ТО"};
    server.route("GET", "/api/catalog-categories/parts", FakeResponse::json(200, Json{{"categories", "broken"}}));
    try {
        refresh(false);
        ADD_FAILURE() << "no failure";
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), kDamagedCategoryListText);
    }
    EXPECT_EQ(catalogGlobals().serviceCategories, (std::vector<std::string>{"Старое ТО"}));
}

TEST(KeepCatalogSectionList, IgnoresEmptyEngineSuppliedAndUnknownSections) {
    CatalogGlobals globals;
    globals.serviceCategories = {"ТО"};
    globals.partCategories = {"Цепи"};
    globals.partCategoriesFromCatalog = true;
    EXPECT_FALSE(keepCatalogSectionList(globals, "services", {}));
    EXPECT_FALSE(keepCatalogSectionList(globals, "services", {"ТО"}));
    EXPECT_FALSE(keepCatalogSectionList(globals, "parts", {"Звёзды"}));
    EXPECT_FALSE(keepCatalogSectionList(globals, "bikes", {"Звёзды"}));
    EXPECT_TRUE(keepCatalogSectionList(globals, "services", {"Ремонт"}));
    EXPECT_EQ(globals.serviceCategories, (std::vector<std::string>{"Ремонт"}));
    EXPECT_EQ(globals.partCategories, (std::vector<std::string>{"Цепи"}));
}

}  // namespace nurv::testing
