// The shell's category registry against the fake server: the refresh stores
// the catalog with its contract rules under the revision rule, the legacy
// server, and the save of one category with its pending and refused
// requests.

#include "shell/categories/inventory_category_registry_refresh.h"
#include "shell/categories/inventory_category_registry_storage.h"
#include "shell/categories/inventory_category_request.h"
#include "shell/categories/inventory_category_save.h"

#include "cache/records/projections/inventory_category_catalog.h"
#include "cache/records/projections/stored_inventory_category_registry.h"
#include "core/base/errors.h"
#include "rentals/operations/contracts/rental_operation_result.h"
#include "session/signin/sync_device_registrar.h"

#include "category_registry_fixture.h"
#include "rental_seed_fixture.h"
#include "shell_fixture.h"
#include "support/failure_text.h"
#include "support/inventory_category_routes.h"
#include "support/sqlite3_cli.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

Json rulesDocument(std::int64_t revision, bool adultNeedsSignature, const char* firstId = "adult") {
    const Json adult = {{"category_id", firstId},
                        {"requires_signature", adultNeedsSignature},
                        {"auto_show_qr", false},
                        {"block_handover_until_signed", adultNeedsSignature},
                        {"requires_passport_scan", false}};
    const Json child = {{"category_id", "child"},
                        {"requires_signature", false},
                        {"auto_show_qr", false},
                        {"block_handover_until_signed", false},
                        {"requires_passport_scan", true}};
    // Listed child first: the stored form orders the rules by category id.
    return {{"schema_version", 2}, {"revision", revision}, {"category_rules", Json::array({child, adult})}};
}

Json registryJson(std::int64_t revision) {
    InventoryCategoryCatalog catalog = sampleRegistry();
    catalog.revision = revision;
    return inventoryCategoryCatalogToJson(catalog);
}

class InventoryCategoryRegistryTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        resetCurrentCategoryContractRules();
        registrar = std::make_unique<SyncDeviceRegistrar>(*api, *sessions, clock);
        signIn();
        registerDevice();
        store = std::make_shared<StoredInventoryCategoryRegistry>(*database);
        store->addListener([this] { ++notices; });
        InventoryCategoryRequestInputs inputs;
        inputs.registrar = registrar.get();
        inputs.actorUserId = [this]() -> std::optional<std::string> {
            return account.empty() ? std::nullopt : std::optional<std::string>(account);
        };
        inputs.signedInRole = []() -> std::optional<std::string> { return std::string("super_admin"); };
        server_.accountKey = [this] { return account; };
        server_.request = [inputs](std::string method, std::optional<Json> body) {
            return requestCurrentInventoryCategories(inputs, std::move(method), std::move(body));
        };
        server_.compatibilityRequest = [inputs](std::string method, std::optional<Json> body) {
            return requestInventoryCategories(inputs, std::move(method), std::move(body), 1);
        };
        server_.now = [this] { return clock.now(); };
        server_.newOperationId = [this] {
            return "00000000-0000-4000-8000-00000000000" + std::to_string(++operations);
        };
    }
    void TearDown() override {
        store.reset();
        registrar.reset();
        resetCurrentCategoryContractRules();
        ShellTest::TearDown();
    }

    void refresh() { settle(refreshInventoryCategoryRegistry(store, server_)); }
    std::string saveFailure(const InventoryCategory& category) {
        try {
            settle(saveInventoryCategory(store, server_, category));
        } catch (const std::exception& error) {
            return error.what();
        }
        return {};
    }
    InventoryCategory renamedAdult(const std::string& name) const {
        InventoryCategory adult = store->currentCatalog()->categories.front();
        adult.name = name;
        return adult;
    }
    std::optional<Json> metaJson(const std::string& key) {
        const std::optional<std::string> text = meta(key);
        return text ? tryParseJson(*text) : std::nullopt;
    }

    std::unique_ptr<SyncDeviceRegistrar> registrar;
    std::shared_ptr<StoredInventoryCategoryRegistry> store;
    InventoryCategoryServer server_;
    std::string account = "u1";
    int notices = 0;
    int operations = 0;
};

// An answer whose contract rules (revision 3) require a signature for adults:
// the settings table holds the catalog and the rules in their stored form,
// both are current, the listeners are told.
TEST_F(InventoryCategoryRegistryTest, ARefreshStoresTheCatalogAndItsContractRules) {
    FakeInventoryCategoryRoutes routes(server, serving::inventoryCategoryRegistryDocument(
                                                   8, registryJson(8).at("categories"), rulesDocument(3, true)));
    refresh();
    ASSERT_TRUE(store->currentCatalog());
    EXPECT_EQ(store->currentCatalog()->revision, 8);
    EXPECT_EQ(metaJson(kInventoryCategoryRegistryKeyV2), registryJson(8));
    EXPECT_EQ(meta(kCategoryContractRulesKey),
              encodeCategoryContractRules(parseCategoryContractRules(rulesDocument(3, true))).dump());
    ASSERT_NE(currentCategoryContractRules(), nullptr);
    EXPECT_EQ(currentCategoryContractRules()->revision, 3);
    EXPECT_TRUE(currentCategoryContractRules()->rules.at("adult").requires_signature);
    EXPECT_GE(notices, 1);
    EXPECT_EQ(server.requests().front().target, "/api/inventory-categories?equipment_version=3");
}

// The same answer's rules are what a new rental follows: a rental of adults
// then stores only its contract intent, and nothing of the rental itself.
TEST_F(InventoryCategoryRegistryTest, ARentalOfACategoryTheAnswerAsksToSignWaitsForTheSignature) {
    FakeInventoryCategoryRoutes routes(server, serving::inventoryCategoryRegistryDocument(
                                                   8, registryJson(8).at("categories"), rulesDocument(3, true)));
    refresh();
    EXPECT_EQ(sqlite3Output(db().path(), "SELECT json_extract(value, '$.revision') FROM app_meta WHERE key = '" +
                                             std::string(kCategoryContractRulesKey) + "'"),
              "3");
    BusinessOperationStore operations(
        *database, [] { return std::string("u1"); }, BusinessOperationStore::PreOperationRefresh{}, clock);
    operations.openPreparedDatabase();
    const auto seed = [&](const std::string& type, const std::string& id, Json payload) {
        payload["id"] = id;
        EntityCacheWriteOptions options;
        options.revision = 3;
        operations.entityCache().writeEntityCacheRecord(db(), "2026-01-01T00:00:00.000Z", id, type, "upsert", payload,
                                                        options);
    };
    for (const char* bike : {kSeedBikeA, kSeedBikeB})
        seed("bikes", bike,
             {{"point_id", kSeedPoint}, {"category", "adult"}, {"status", "available"}, {"revision", 3}});
    seed("clients", kSeedClient, {{"name", "Иван"}});
    LoginRecord admin;
    admin.role = "super_admin";
    admin.login = "anna";
    admin.employeeId = 7;
    EmployeeRecord employee;
    employee.id = 7;
    employee.name = "Анна";
    employee.local_ref = kSeedEmployee;
    RentalCreateInputs in = seedRentalCreateInputs(&admin, employee, RentalPoint{1, "Набережная", kSeedPoint});
    in.cashEntries = {CashEntryDraft{std::nullopt, Money::fromRoubles(1200), "cash", "Rental", ""}};
    try {
        settle(buildRentalCreateOperation(&operations, in));
        FAIL() << "the rental was stored without the signed contract";
    } catch (const RentalOperationResult& result) {
        EXPECT_EQ(result.intent().kind, "rental_create");
        EXPECT_TRUE(result.intent().projection.value("block_handover_until_signed", false));
    }
    EXPECT_EQ(sqlite3Output(db().path(), "SELECT COUNT(*) FROM next_rental_contract_intents"), "1");
    EXPECT_EQ(sqlite3Output(db().path(), "SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'rentals'"), "0");
}

// The revision rule of the catalog and of the contract rules: a stored copy
// of a higher revision wins, an equal revision must keep its content, and a
// refused answer stores nothing at all.
TEST_F(InventoryCategoryRegistryTest, TheStoredRevisionNeverGoesBackOrChangesItsContent) {
    putMeta(kInventoryCategoryRegistryKeyV2, registryJson(8).dump());
    putMeta(kCategoryContractRulesKey,
            encodeCategoryContractRules(parseCategoryContractRules(rulesDocument(3, true))).dump());
    InventoryCategoryCatalog renamed = sampleRegistry();
    renamed.revision = 8;
    renamed.categories.front().name = "Другое имя";
    struct Case {
        const char* name;
        InventoryCategoryCatalog catalog;
        std::optional<Json> rules;
        std::string failure;
        std::int64_t catalogRevision;
        std::int64_t rulesRevision;
    };
    InventoryCategoryCatalog older = sampleRegistry();
    older.revision = 6;
    InventoryCategoryCatalog same = sampleRegistry();
    same.revision = 8;
    InventoryCategoryCatalog newer = sampleRegistry();
    newer.revision = 9;
    const std::vector<Case> cases = {
        {"older catalog and rules: the stored ones stay", older, rulesDocument(2, false), "", 8, 3},
        {"same revisions, same content listed otherwise", same, rulesDocument(3, true), "", 8, 3},
        {"same rules revision, other content", newer, rulesDocument(3, false), kContractRulesVersionChangedText, 8, 3},
        {"same catalog revision, other content", renamed, std::nullopt, kCategoryVersionChangedText, 8, 3},
        {"newer catalog without rules", newer, std::nullopt, "", 9, 3},
        {"newer rules", newer, rulesDocument(4, false), "", 9, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<CategoryContractRules> rules =
            c.rules ? std::optional<CategoryContractRules>(parseCategoryContractRules(*c.rules)) : std::nullopt;
        std::string failure;
        try {
            storeInventoryCategoryRegistry(*store, c.catalog, rules);
        } catch (const FormatError& error) {
            failure = error.what();
        }
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(metaJson(kInventoryCategoryRegistryKeyV2)->at("revision"), c.catalogRevision);
        EXPECT_EQ(metaJson(kCategoryContractRulesKey)->at("revision"), c.rulesRevision);
    }
    EXPECT_EQ(metaJson(kInventoryCategoryRegistryKeyV2)->at("categories").at(0).at("name"), "Прокат взрослый");
}

// An answer that arrives after a save started, or for another account, is
// dropped; nothing is asked while a save runs or nobody is signed in.
TEST_F(InventoryCategoryRegistryTest, AnAnswerForAnotherAccountOrSaveIsDropped) {
    FakeInventoryCategoryRoutes routes(server, registryJson(8));
    server.route("GET", "/api/inventory-categories", [this, &routes](const RecordedRequest&) {
        account = "u2";
        return FakeResponse::json(200, routes.document);
    });
    refresh();
    EXPECT_FALSE(store->currentCatalog());
    EXPECT_FALSE(meta(kInventoryCategoryRegistryKeyV2));

    account = "u1";
    server.route("GET", "/api/inventory-categories", [this, &routes](const RecordedRequest&) {
        store->setSaving(true);
        store->setSaving(false);
        return FakeResponse::json(200, routes.document);
    });
    refresh();
    EXPECT_FALSE(store->currentCatalog());

    server.clearRequests();
    account.clear();
    refresh();
    account = "u1";
    store->setSaving(true);
    refresh();
    store->setSaving(false);
    EXPECT_EQ(server.requestCount(), 0u);
}

// A server that knows only the first equipment version: the stored registry
// is used when there is one, else the first version's catalog is fetched and
// kept under its own key; saves are refused until a refresh succeeds.
TEST_F(InventoryCategoryRegistryTest, AServerOfTheFirstEquipmentVersionIsMarkedAndSavesAreRefused) {
    const Json refusal = {{"detail", Json::array({Json{{"type", "less_than_equal"},
                                                       {"loc", Json::array({"query", "equipment_version"})},
                                                       {"ctx", Json{{"le", 1}}}}})}};
    server.setFallback([&](const RecordedRequest& request) {
        if (request.target.ends_with("equipment_version=1")) return FakeResponse::json(200, registryJson(2));
        return FakeResponse::json(422, refusal);
    });
    refresh();
    EXPECT_TRUE(store->legacyServer());
    EXPECT_EQ(store->currentCatalog()->revision, 2);
    EXPECT_EQ(metaJson(kInventoryCategoryRegistryKeyV1Compat), registryJson(2));
    EXPECT_EQ(saveFailure(renamedAdult("Взрослые")), kCategoryServerTooOldText);

    putMeta(kInventoryCategoryRegistryKeyV2, registryJson(5).dump());
    server.clearRequests();
    refresh();
    EXPECT_EQ(store->currentCatalog()->revision, 5);
    EXPECT_EQ(server.requestCount(), 1u) << "the stored registry is used, the first version is not asked";

    FakeInventoryCategoryRoutes routes(server, registryJson(6));
    server.setFallback(nullptr);
    refresh();
    EXPECT_FALSE(store->legacyServer());
    EXPECT_EQ(store->currentCatalog()->revision, 6);
}

// A save sends the whole list based on the held revision with the saved
// category last, keeps the request until the server confirms it, and stores
// the confirmed catalog at the next revision.
TEST_F(InventoryCategoryRegistryTest, ASaveSendsTheWholeListAndStoresTheConfirmedRevision) {
    FakeInventoryCategoryRoutes routes(server, registryJson(7));
    refresh();
    server.clearRequests();
    std::optional<Json> pendingWhileSent;
    server.route("PUT", "/api/inventory-categories", [&](const RecordedRequest& request) {
        pendingWhileSent = metaJson(std::string(kPendingCategorySaveKeyV2) + "u1");
        serving::InventoryCategoryPutOutcome outcome =
            serving::inventoryCategoryPutOutcome(routes.document, request.json(), true, "");
        if (outcome.stored) routes.document = *outcome.stored;
        return FakeResponse::json(outcome.status, outcome.answer);
    });
    const Instant before = clock.now();
    EXPECT_EQ(saveFailure(renamedAdult("Взрослые велосипеды")), "");

    ASSERT_EQ(server.requestCount(), 1u);
    const Json sent = server.requests().front().json();
    EXPECT_EQ(sent.at("expected_revision"), 7);
    EXPECT_EQ(sent.at("operation_id"), "00000000-0000-4000-8000-000000000001");
    // The local clock's time in UTC when the request was made.
    const std::optional<Instant> occurred = Instant::parseIso8601(sent.at("occurred_at").get<std::string>());
    ASSERT_TRUE(occurred);
    EXPECT_TRUE(sent.at("occurred_at").get<std::string>().ends_with("Z"));
    EXPECT_TRUE(*occurred >= before && *occurred <= clock.now());
    ASSERT_EQ(sent.at("categories").size(), 2u);
    EXPECT_EQ(sent.at("categories").at(0).at("id"), kHelmetCategory);
    EXPECT_EQ(sent.at("categories").at(1).at("name"), "Взрослые велосипеды");
    EXPECT_EQ(pendingWhileSent, sent);
    EXPECT_FALSE(meta(std::string(kPendingCategorySaveKeyV2) + "u1"));
    EXPECT_EQ(metaJson(kInventoryCategoryRegistryKeyV2)->at("revision"), 8);
    EXPECT_EQ(store->currentCatalog()->revision, 8);
    EXPECT_FALSE(store->saving());
}

// Disabling a main category disables its extras in the same save.
TEST_F(InventoryCategoryRegistryTest, DisablingAMainCategoryDisablesItsExtras) {
    FakeInventoryCategoryRoutes routes(server, registryJson(7));
    refresh();
    InventoryCategory adult = renamedAdult("Прокат взрослый");
    adult.enabled = false;
    EXPECT_EQ(saveFailure(adult), "");
    const Json& categories = routes.document.at("categories");
    EXPECT_EQ(categories.at(0).at("enabled"), false);
    EXPECT_EQ(categories.at(1).at("id"), "adult");
    EXPECT_EQ(categories.at(1).at("enabled"), false);
}

// A refusal moves the request to the refused saves with its code and shows
// the server's message; a failure on the way keeps it, and the next save
// sends it first.
TEST_F(InventoryCategoryRegistryTest, ARefusedSaveIsSetAsideAndAnUnansweredOneIsSentAgainFirst) {
    FakeInventoryCategoryRoutes routes(server, registryJson(7));
    refresh();
    routes.document["revision"] = 9;  // another desk saved meanwhile
    EXPECT_EQ(saveFailure(renamedAdult("Взрослые")),
              "Категории уже изменил другой сотрудник. Обнови категории и повтори сохранение.");
    EXPECT_FALSE(meta(std::string(kPendingCategorySaveKeyV2) + "u1"));
    const std::optional<Json> rejected =
        metaJson(std::string(kRejectedCategorySaveKey) + "u1.00000000-0000-4000-8000-000000000001");
    ASSERT_TRUE(rejected);
    EXPECT_EQ(rejected->at("code"), "inventory_category_revision_conflict");
    EXPECT_EQ(rejected->at("request").at("expected_revision"), 7);
    EXPECT_EQ(store->currentCatalog()->revision, 7) << "the held catalog stays";

    // The connection drops: the request stays pending.
    refresh();
    server.route("PUT", "/api/inventory-categories", FakeResponse::reset());
    EXPECT_NE(saveFailure(renamedAdult("Взрослые")), "");
    const std::optional<Json> pending = metaJson(std::string(kPendingCategorySaveKeyV2) + "u1");
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->at("expected_revision"), 9);

    // The next save sends the kept request first, then its own on top.
    FakeInventoryCategoryRoutes back(server, routes.document);
    server.clearRequests();
    EXPECT_EQ(saveFailure(renamedAdult("Взрослые велосипеды")), "");
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(server.requests().at(0).json(), *pending);
    EXPECT_EQ(server.requests().at(1).json().at("expected_revision"), 10);
    EXPECT_EQ(back.document.at("revision"), 11);
    EXPECT_EQ(store->currentCatalog()->revision, 11);
}

// A confirmation of another list or revision is not taken: the request
// stays pending and the held catalog unchanged.
TEST_F(InventoryCategoryRegistryTest, AConfirmationOfAnotherVersionIsNotTaken) {
    FakeInventoryCategoryRoutes routes(server, registryJson(7));
    refresh();
    server.route("PUT", "/api/inventory-categories", [](const RecordedRequest& request) {
        Json answer = registryJson(8);
        answer["operation_id"] = request.json().at("operation_id");
        return FakeResponse::json(200, answer);
    });
    EXPECT_EQ(saveFailure(renamedAdult("Взрослые")), kCategorySaveOtherVersionText);
    EXPECT_TRUE(meta(std::string(kPendingCategorySaveKeyV2) + "u1"));
    EXPECT_EQ(store->currentCatalog()->revision, 7);
    EXPECT_FALSE(store->saving());
}

// The refusals before anything is sent.
TEST_F(InventoryCategoryRegistryTest, SavesAreRefusedWithoutACatalogAnAccountOrWhileOneRuns) {
    InventoryCategory adult = sampleRegistry().categories.front();
    EXPECT_EQ(saveFailure(adult), kCategoriesNotLoadedText);
    account.clear();
    EXPECT_EQ(saveFailure(adult), kCategorySaveNeedsSignInText);
    account = "u1";
    store->setSaving(true);
    EXPECT_EQ(saveFailure(adult), kCategorySaveRunningText);
    store->setSaving(false);
    EXPECT_EQ(server.requestCount(), 0u);
}

// A save cut off before the answer survives a restart: the new store's
// first save sends the very same request (same operation id) before its own,
// and the request leaves the file only with the server's echo.
TEST_F(InventoryCategoryRegistryTest, APendingSaveSurvivesARestartAndIsSentFirstWithItsOperationId) {
    FakeInventoryCategoryRoutes routes(server, registryJson(7));
    refresh();
    server.route("PUT", "/api/inventory-categories", FakeResponse::reset());
    EXPECT_NE(saveFailure(renamedAdult("Взрослые")), "");
    const std::string pendingKey = std::string(kPendingCategorySaveKeyV2) + "u1";
    const auto pendingOnDisk = [&] {
        return sqlite3Lines(
            *database->filePath(),
            "SELECT json_extract(value, '$.operation_id') FROM app_meta WHERE key = '" + pendingKey + "'");
    };
    EXPECT_EQ(pendingOnDisk(), std::vector<std::string>{"00000000-0000-4000-8000-000000000001"});

    // The restart: a new store over the same file, the catalog read back.
    store = std::make_shared<StoredInventoryCategoryRegistry>(*database);
    loadStoredInventoryCategoryRegistry(*store);
    ASSERT_EQ(store->currentCatalog()->revision, 7);
    FakeInventoryCategoryRoutes back(server, routes.document);
    server.clearRequests();
    EXPECT_EQ(saveFailure(renamedAdult("Взрослые велосипеды")), "");
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(server.requests().at(0).json().at("operation_id"), "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(server.requests().at(0).json().at("expected_revision"), 7);
    EXPECT_EQ(server.requests().at(1).json().at("operation_id"), "00000000-0000-4000-8000-000000000002");
    EXPECT_EQ(server.requests().at(1).json().at("expected_revision"), 8);
    EXPECT_TRUE(pendingOnDisk().empty());
    EXPECT_EQ(sqlite3Lines(*database->filePath(),
                           "SELECT COUNT(*) FROM app_meta WHERE key LIKE 'inventory_categories.rejected.%'"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(store->currentCatalog()->revision, 9);
}

// After a restart the kept request is refused: it moves to the refused
// saves and the new save is built on the catalog read again from the
// server, not on the held one.
TEST_F(InventoryCategoryRegistryTest, AKeptRequestRefusedAfterARestartLetsTheNewSaveBuildOnTheServersCatalog) {
    FakeInventoryCategoryRoutes routes(server, registryJson(7));
    refresh();
    server.route("PUT", "/api/inventory-categories", FakeResponse::reset());
    EXPECT_NE(saveFailure(renamedAdult("Взрослые")), "");
    store = std::make_shared<StoredInventoryCategoryRegistry>(*database);
    loadStoredInventoryCategoryRegistry(*store);
    FakeInventoryCategoryRoutes back(server, registryJson(12));  // another desk saved meanwhile
    server.clearRequests();
    EXPECT_EQ(saveFailure(renamedAdult("Взрослые велосипеды")), "");
    ASSERT_EQ(server.requestCount(), 3u);
    EXPECT_EQ(server.requests().at(0).method, "PUT");
    EXPECT_EQ(server.requests().at(1).method, "GET");
    EXPECT_EQ(server.requests().at(2).json().at("expected_revision"), 12);
    EXPECT_EQ(sqlite3Lines(*database->filePath(),
                           "SELECT json_extract(value, '$.code'), json_extract(value, '$.request.expected_revision') "
                           "FROM app_meta WHERE key = 'inventory_categories.rejected.v1.u1."
                           "00000000-0000-4000-8000-000000000001'"),
              std::vector<std::string>{"inventory_category_revision_conflict|7"});
    EXPECT_EQ(store->currentCatalog()->revision, 13);
}

// Every reason code of a refusal sets the request aside under its operation
// id and shows the server's message (a fixed text without one); a code the
// application does not know leaves the request pending.
TEST_F(InventoryCategoryRegistryTest, ARefusalIsSetAsideOnlyForTheKnownReasonCodes) {
    struct Case {
        const char* code;
        std::optional<std::string> message;
        bool setAside;
    };
    const Case cases[] = {
        {"inventory_category_revision_conflict", std::nullopt, true},
        {"inventory_category_delete_forbidden", std::string("Категорию с инвентарём нельзя удалить."), true},
        {"inventories_invalid_typo", std::nullopt, false},
        {"inventory_categories_invalid", std::string(""), true},
        {"inventory_category_duplicate", std::nullopt, true},
        {"inventory_category_tariff_invalid", std::nullopt, true},
        {"inventory_category_parent_invalid", std::nullopt, true},
        {"inventory_category_parent_immutable", std::string("Основную категорию менять нельзя."), true},
    };
    FakeInventoryCategoryRoutes routes(server, registryJson(7));
    refresh();
    const std::string pendingKey = std::string(kPendingCategorySaveKeyV2) + "u1";
    for (const Case& c : cases) {
        db().execute("DELETE FROM app_meta WHERE key = ?", {pendingKey});
        routes.refusalCode = c.code;
        routes.refusalMessage = c.message;
        const int before = operations;
        const std::string failure = saveFailure(renamedAdult("Взрослые"));
        const std::string operationId = "00000000-0000-4000-8000-00000000000" + std::to_string(before + 1);
        const std::optional<Json> rejected = metaJson(std::string(kRejectedCategorySaveKey) + "u1." + operationId);
        if (!c.setAside) {
            EXPECT_TRUE(meta(pendingKey)) << c.code;
            EXPECT_FALSE(rejected) << c.code;
            EXPECT_NE(failure.find("409"), std::string::npos) << failure;
            continue;
        }
        EXPECT_EQ(failure, c.message && !c.message->empty() ? *c.message : std::string(kCategorySaveRefusedText))
            << c.code;
        EXPECT_FALSE(meta(pendingKey)) << c.code;
        ASSERT_TRUE(rejected) << c.code;
        EXPECT_EQ(rejected->at("code"), c.code);
        EXPECT_EQ(rejected->at("request").at("operation_id"), operationId);
        EXPECT_EQ(store->currentCatalog()->revision, 7);
    }
}

// A server of equipment version 2: the GET and a PUT without price
// variants are asked again at version 2 and the echo at the next revision
// is taken; a PUT with price variants is not repeated and stays pending.
TEST_F(InventoryCategoryRegistryTest, AVersionTwoServerIsAskedAgainOnlyWithoutPriceVariants) {
    FakeInventoryCategoryRoutes routes(server, registryJson(7));
    routes.highestEquipmentVersion = 2;
    refresh();
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(FakeInventoryCategoryRoutes::equipmentVersionOf(server.requests().at(0)), 3);
    EXPECT_EQ(FakeInventoryCategoryRoutes::equipmentVersionOf(server.requests().at(1)), 2);
    ASSERT_EQ(store->currentCatalog()->revision, 7);
    EXPECT_FALSE(store->legacyServer());

    server.clearRequests();
    EXPECT_NE(saveFailure(renamedAdult("С особыми ценами")), "") << "the adult category has a special price";
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(meta(std::string(kPendingCategorySaveKeyV2) + "u1"));
    db().execute("DELETE FROM app_meta WHERE key = ?", {std::string(kPendingCategorySaveKeyV2) + "u1"});

    server.clearRequests();
    InventoryCategory plain = renamedAdult("Взрослые");
    plain.price_variants.clear();
    EXPECT_EQ(saveFailure(plain), "");
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(FakeInventoryCategoryRoutes::equipmentVersionOf(server.requests().at(1)), 2);
    EXPECT_EQ(server.requests().at(0).json(), server.requests().at(1).json());
    EXPECT_EQ(store->currentCatalog()->revision, 8);
    EXPECT_FALSE(meta(std::string(kPendingCategorySaveKeyV2) + "u1"));
}

// The screens' check sends the kept request once, with its operation id,
// and settles it; while a save runs, or with nothing kept, it sends nothing.
TEST_F(InventoryCategoryRegistryTest, TheCheckOfAKeptSaveSendsItOnceAndSettlesIt) {
    FakeInventoryCategoryRoutes routes(server, registryJson(7));
    refresh();
    server.clearRequests();
    settle(checkPendingInventoryCategorySave(store, server_));
    EXPECT_EQ(server.requestCount(), 0u) << "nothing kept";

    server.route("PUT", "/api/inventory-categories", FakeResponse::reset());
    EXPECT_NE(saveFailure(renamedAdult("Взрослые")), "");
    const std::optional<Json> pending = metaJson(std::string(kPendingCategorySaveKeyV2) + "u1");
    ASSERT_TRUE(pending);
    FakeInventoryCategoryRoutes back(server, routes.document);
    store->setSaving(true);
    server.clearRequests();
    settle(checkPendingInventoryCategorySave(store, server_));
    EXPECT_EQ(server.requestCount(), 0u) << "a save runs";
    store->setSaving(false);

    settle(checkPendingInventoryCategorySave(store, server_));
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests().front().json(), *pending);
    EXPECT_FALSE(meta(std::string(kPendingCategorySaveKeyV2) + "u1"));
    EXPECT_EQ(store->currentCatalog()->revision, 8);
    EXPECT_FALSE(store->saving());
}

}  // namespace
}  // namespace nurv::testing
