// The inventory save over the real stores of a temporary main database: the
// bike details operation of an edit (its command, the bike row, the staged
// event, its checks, replays and conflicts), a new bike's entity, the legacy
// rows, the form's refusals and what follows a save.

#include "inventory/card/bike_card_save.h"
#include "inventory/card/bike_details_update.h"

#include "cache/lists/entity_cache_list_reader.h"
#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "rentals/operations/store/business_operation_store.h"
#include "support/async_test.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/sqlite3_cli.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nurv {
namespace {

constexpr const char* kCardSaveBike = "5a1e0000-0000-4000-8000-00000000000b";
constexpr const char* kCardSavePoint = "5a1e0000-0000-4000-8000-00000000000c";
constexpr const char* kCardSaveOperation = "5a1e0000-0000-4000-8000-00000000000d";
constexpr const char* kCardSaveCategory = "ic_0123456789abcdef0123456789abcdef";

// Gives back whatever catalog the test puts in it, and none by default. The fixture registers it
// as the current store, so a catalog set later in a test is seen by code that asks for the current
// registry.
class CardSaveRegistry final : public InventoryCategoryRegistryStore {
public:
    std::optional<InventoryCategoryCatalog> catalog;
    std::optional<InventoryCategoryCatalog> currentCatalog() const override { return catalog; }
};

// The save's shell over real writers; the busy guard keeps what it caught.
class CardSaveShell final : public BikeCardSaveShell {
public:
    bool next = true;
    InventoryCardForm form;
    std::optional<RentalPoint> scoped;
    // These three pointers are borrowed from the fixture and must be set before a save runs.
    // Copying the shell therefore gives a probe with its own form and logs that still writes to
    // the same database.
    BusinessOperationStore* store = nullptr;
    BikeCardRepository* entityWrites = nullptr;
    LegacyFleetWrites* legacyWrites = nullptr;
    std::vector<std::string> steps;
    std::vector<std::string> notices;
    std::vector<std::string> busyErrors;
    std::vector<std::string> confirmations;
    int busyRuns = 0;

    bool usesNextBackend() override { return next; }
    InventoryCardForm& inventoryCardForm() override { return form; }
    std::optional<RentalPoint> currentScopedPoint() override { return scoped; }
    std::optional<InventoryCategoryCatalog> categoryRegistry() override { return currentCategoryRegistry(); }
    BusinessOperationStore& businessOperationStore() override { return *store; }
    BikeCardRepository& bikeEntityWrites() override { return *entityWrites; }
    LegacyFleetWrites& legacyFleetWrites() override { return *legacyWrites; }
    // Fixed by default, so two edits saved through the same shell would reuse one operation id. A
    // test that saves several different edits has to change it each time.
    std::string operationId = kCardSaveOperation;
    std::string newOperationId() override { return operationId; }
    // The action is taken by value, so it lives in this coroutine's frame until the awaited task
    // is done, together with anything its lambda captured. An exception ends here and is only
    // recorded, so the caller must find out in some other way that the action failed. "idle" is
    // logged on both paths.
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action) override {
        ++busyRuns;
        steps.push_back("busy");
        try {
            co_await action();
        } catch (const std::exception& error) {
            busyErrors.push_back(error.what());
        }
        steps.push_back("idle");
    }
    QCoro::Task<void> showInventorySection() override {
        steps.push_back("section");
        co_return;
    }
    QCoro::Task<void> reloadWorkspaceData() override {
        steps.push_back("reload");
        co_return;
    }
    void showStatusNotice(const std::string& text) override { notices.push_back(text); }
    // Logged both as a step and by id: the steps show when the confirmation starts, the ids show
    // for which operation.
    void startBusinessAutoConfirmation(const std::string& operationId) override {
        steps.push_back("confirm");
        confirmations.push_back(operationId);
    }
};

class BikeCardSaveTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // The registration outlives a single call, so TearDown has to take it back before this
        // fixture's registry is destroyed.
        registerCurrentInventoryCategoryStore(registry);
        database = std::make_unique<MainDatabase>(testing::dataLocationIn(tempDir()));
        // "u-1" is the signed-in user that the outbox stamps on its events; the second callback
        // does nothing.
        store = std::make_unique<BusinessOperationStore>(
            *database, [] { return std::optional<std::string>("u-1"); }, []() -> QCoro::Task<void> { co_return; },
            clock);
        // Shares the store's own cache and outbox, so entity writes and operations land in the
        // same tables.
        writes = std::make_unique<BikeCardRepository>(
            BikeCardRepository{store->entityCache(), store->outbox(), clock, [this] { return newId(); }});
        legacy = std::make_unique<LegacyFleetWrites>(LegacyFleetWrites{*database, clock, "dev-1"});
        shell.store = store.get();
        shell.entityWrites = writes.get();
        shell.legacyWrites = legacy.get();
        center = RentalPoint{4, "Центр", std::string(kCardSavePoint)};
        // The default scoped point. Tests in which the form names no point depend on it, and the
        // one about a missing point clears it.
        shell.scoped = center;
    }
    void TearDown() override {
        unregisterCurrentInventoryCategoryStore(registry);
        // Released in reverse order of creation: the writers use the store and the database, the
        // store uses the database, and all of them must be gone before the base class's TearDown.
        legacy.reset();
        writes.reset();
        store.reset();
        database.reset();
        TempDirTest::TearDown();
    }
    // Starting from 100000000000 keeps the last group at twelve digits, so the result has the form
    // of a UUID. The first id ends in 100000000001.
    std::string newId() { return "5a1e0000-0000-4000-8000-" + std::to_string(100000000000 + ++ids); }
    // Reads the database file by its path and not through the store, so a test sees what was
    // really written. A row comes back as one string with its columns joined by "|".
    std::vector<std::string> sql(const std::string& query) const {
        return testing::sqlite3Lines(*database->filePath(), query);
    }
    // The revision given here is the cache row's own. The payload may carry a different one, and
    // the first test uses that to see which of them counts.
    void seedBike(Json payload, std::int64_t revision) {
        payload["id"] = kCardSaveBike;
        store->entityCache().runEntityCacheTransaction([&](SqliteDatabase& db) {
            store->entityCache().upsertEntityCacheRow(db, std::string("2026-05-01T00:00:00Z"), kCardSaveBike, "bikes",
                                                      payload, revision);
        });
    }
    // The valid inputs that the tests start from. The texts are padded and the category is a
    // free-text name, so the command shows both the trimming and the mapping to "child". Calling
    // it again gives the same command, which the replay test needs.
    BikeDetailsUpdateInputs details() const {
        BikeDetailsUpdateInputs in;
        in.operationId = kCardSaveOperation;
        in.bikeLocalRef = kCardSaveBike;
        in.point = center;
        in.name = "  Stels Navigator  ";
        in.category = "Велосипед детский";
        in.size = " 24 ";
        in.hasChildSeat = true;
        in.description = " Лёгкий и надёжный ";
        return in;
    }
    // Its reference is a server UUID, which an edit needs in order to become a bike details
    // operation. The legacy case replaces it.
    InventoryItemRecord cachedItem() const {
        InventoryItemRecord item;
        item.id = 11;
        item.name = "Stels";
        item.local_ref = kCardSaveBike;
        item.status = "free";
        item.revision = 3;
        return item;
    }

    testing::FakeClock clock{*Instant::parseIso8601("2026-05-08T16:30:00Z")};
    CardSaveRegistry registry;
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<BusinessOperationStore> store;
    std::unique_ptr<BikeCardRepository> writes;
    std::unique_ptr<LegacyFleetWrites> legacy;
    CardSaveShell shell;
    RentalPoint center;
    int ids = 0;
};

TEST_F(BikeCardSaveTest, AnEditIsOneBikeDetailsCommandWithTheBikeRowAtTheNextRevision) {
    // The payload says revision 3 and the row says 2. The command must expect the larger, 3, and
    // the row must then be written at 4.
    seedBike({{"name", "Stels"},
              {"category", "adult"},
              {"revision", 3},
              {"partner_share_bps", 4000},
              {"status", "available"}},
             2);
    // Called directly, without the form or the shell, so this covers the operation alone.
    const BikeDetailsUpdateResult result = recordBikeDetailsUpdate(*store, details());
    EXPECT_EQ(result.operationId, kCardSaveOperation);
    EXPECT_FALSE(result.replayed);

    const std::vector<std::string> command =
        sql("SELECT payload_json FROM next_outbox_events WHERE entity_type = 'business_operations'");
    ASSERT_EQ(command.size(), 1u);
    Json sent = Json::parse(command[0]);
    // The outbox stamps every event with the offline actor.
    EXPECT_EQ(sent["_offline_actor_user_id"], "u-1");
    // Removed so that the key list below holds only what the operation itself puts in the command.
    sent.erase("_offline_actor_user_id");
    // The keys are compared in the order they are stored, so a reordered command fails here as
    // well as one with a missing or extra field.
    std::vector<std::string> keys;
    for (auto it = sent.begin(); it != sent.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "kind", "contract_version", "bike_id", "expected_revision", "point_id",
                                        "name", "category", "size", "has_child_seat", "description", "occurred_at"}))
        << "no schema version without a category id";
    EXPECT_EQ(sent["kind"], "bike_details_update");
    EXPECT_EQ(sent["contract_version"], "bike_details_update.v1");
    EXPECT_EQ(sent["expected_revision"], 3) << "the larger of the row's and the payload's revision";
    EXPECT_EQ(sent["name"], "Stels Navigator");
    EXPECT_EQ(sent["category"], "child");
    EXPECT_EQ(sent["size"], "24");
    EXPECT_EQ(sent["description"], "Лёгкий и надёжный");
    EXPECT_EQ(sent["point_id"], kCardSavePoint);
    EXPECT_EQ(sent["occurred_at"], "2026-05-08T16:30:00.000Z");

    // The edit is merged into the cached payload: the partner share and the status, which the
    // command does not carry, must survive. The price group is the display name of the "child"
    // kind, and the update time equals the command's time.
    EXPECT_EQ(sql("SELECT revision, json_extract(payload_json, '$.name'), json_extract(payload_json, "
                  "'$.price_group'), json_extract(payload_json, '$.partner_share_bps'), json_extract(payload_json, "
                  "'$.status'), json_extract(payload_json, '$.updated_at') FROM next_entity_cache WHERE "
                  "entity_type = 'bikes'"),
              (std::vector<std::string>{"4|Stels Navigator|Прокат детский|4000|available|2026-05-08T16:30:00.000Z"}));
    // The operation also gets a cache row of its own, which starts as pending.
    EXPECT_EQ(sql("SELECT json_extract(payload_json, '$.status') FROM next_entity_cache WHERE entity_type = "
                  "'business_operations'"),
              std::vector<std::string>{"pending"});
    EXPECT_EQ(sql("SELECT COUNT(*) FROM next_outbox_events WHERE entity_type = 'bikes'"), std::vector<std::string>{"0"})
        << "the bike travels inside the operation";
}

TEST_F(BikeCardSaveTest, ACategoryIdStaysAsChosenWithTheSchemaVersionAndTheRegistryName) {
    InventoryCategoryCatalog catalog;
    InventoryCategory road;
    road.id = kCardSaveCategory;
    road.name = "Горные";
    catalog.categories = {road};
    // Must be set before the edit is recorded, because the price group's name is looked up in the
    // current registry.
    registry.catalog = catalog;
    seedBike({{"name", "Stels"}, {"category", "adult"}}, 1);
    BikeDetailsUpdateInputs in = details();
    in.category = kCardSaveCategory;
    recordBikeDetailsUpdate(*store, in);
    const Json sent =
        Json::parse(sql("SELECT payload_json FROM next_outbox_events WHERE entity_type = 'business_operations'").at(0));
    // This field is sent only along with a category id; the previous test checks that a built-in
    // kind goes without it.
    EXPECT_EQ(sent["inventory_category_schema_version"], 1);
    EXPECT_EQ(sent["category"], kCardSaveCategory);
    // The command keeps the id, while the cached bike shows the name from the registry.
    EXPECT_EQ(sql("SELECT json_extract(payload_json, '$.price_group') FROM next_entity_cache WHERE entity_type = "
                  "'bikes'"),
              std::vector<std::string>{"Горные"});
}

TEST_F(BikeCardSaveTest, TheChecksRefuseBadIdsAndTextsBeforeAnythingIsWritten) {
    seedBike({{"name", "Stels"}}, 1);
    struct Case {
        const char* what;
        std::function<void(BikeDetailsUpdateInputs&)> change;
        std::string message;
    };
    // Each case spoils one field of otherwise valid inputs, so the message can only come from that
    // field. A blank name gets the same message as one that is too long, since the length is
    // checked after trimming.
    const std::vector<Case> cases{
        {"operation id", [](BikeDetailsUpdateInputs& in) { in.operationId = "op-1"; },
         "bike details operation must have a valid server UUID."},
        {"no server id", [](BikeDetailsUpdateInputs& in) { in.bikeLocalRef.reset(); },
         "bike must have a valid server UUID."},
        {"legacy ref", [](BikeDetailsUpdateInputs& in) { in.bikeLocalRef = "vantle_inventory_1_abcdef12"; },
         "bike must have a valid server UUID."},
        {"point", [](BikeDetailsUpdateInputs& in) { in.point.external_id.reset(); },
         "point must have a valid server UUID."},
        {"blank name", [](BikeDetailsUpdateInputs& in) { in.name = "   "; }, kBikeNameLengthText},
        {"name of 181", [](BikeDetailsUpdateInputs& in) { in.name = std::string(181, 'a'); }, kBikeNameLengthText},
        {"size of 81", [](BikeDetailsUpdateInputs& in) { in.size = std::string(81, 'L'); }, kBikeSizeLengthText},
        {"description of 1501",
         [](BikeDetailsUpdateInputs& in) {
             // This letter takes two bytes in UTF-8. The limit is meant in characters; the form's
             // test below covers the accepted side with exactly 1500.
             in.description.clear();
             for (int i = 0; i < 1501; ++i) in.description += "ж";
         },
         kBikeDescriptionLengthText},
    };
    for (const Case& c : cases) {
        BikeDetailsUpdateInputs in = details();
        c.change(in);
        try {
            // Only a StateError counts as a refusal. Returning normally is reported as a failure,
            // and another exception type would escape and fail the test.
            recordBikeDetailsUpdate(*store, in);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const StateError& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.what;
        }
    }
    // The upper limits themselves must pass, which places the refusals above at exactly one
    // character more.
    BikeDetailsUpdateInputs edge = details();
    edge.name = std::string(180, 'a');
    edge.size = std::string(80, 'L');
    EXPECT_NO_THROW(recordBikeDetailsUpdate(*store, edge)) << "180 and 80 characters are allowed";
    // The single event belongs to the accepted edge case, so none of the refused inputs left one
    // behind.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM next_outbox_events"), std::vector<std::string>{"1"});
}

TEST_F(BikeCardSaveTest, AMissingBikeIsARevisionConflictAndAReusedIdIsReplayedOrRefused) {
    // Nothing is cached yet. The expected revision is still at least 1 while the actual one is 0,
    // so a missing bike shows up as a conflict and not as a new row.
    try {
        recordBikeDetailsUpdate(*store, details());
        ADD_FAILURE() << "no cached bike";
    } catch (const BikeRevisionConflict& conflict) {
        EXPECT_EQ(conflict.expectedRevision(), 1);
        EXPECT_EQ(conflict.actualRevision(), 0);
        EXPECT_EQ(std::string(conflict.what()), "Bike changed locally: expected revision 1, actual revision 0.");
    }
    seedBike({{"name", "Stels"}}, 1);
    EXPECT_FALSE(recordBikeDetailsUpdate(*store, details()).replayed);
    // Moves the clock so that the second command differs in its time, and by now the bike is at
    // revision 2 as well. Neither difference may turn the replay into a conflict.
    clock.advance(std::chrono::minutes(2));
    EXPECT_TRUE(recordBikeDetailsUpdate(*store, details()).replayed)
        << "the same command later, at the bike's new revision, is the same operation";
    EXPECT_EQ(sql("SELECT COUNT(*) FROM next_outbox_events"), std::vector<std::string>{"1"});
    // The revision went from 1 to 2 once; the replay did not raise it again.
    EXPECT_EQ(sql("SELECT revision FROM next_entity_cache WHERE entity_type = 'bikes'"), std::vector<std::string>{"2"});
    // The same operation id with different content is refused, and the cached name must stay that
    // of the first command.
    BikeDetailsUpdateInputs other = details();
    other.name = "Другое имя";
    EXPECT_THROW(recordBikeDetailsUpdate(*store, other), BikeDetailsOperationIdConflict);
    EXPECT_EQ(sql("SELECT json_extract(payload_json, '$.name') FROM next_entity_cache WHERE entity_type = 'bikes'"),
              std::vector<std::string>{"Stels Navigator"});
}

TEST_F(BikeCardSaveTest, TheFormsRefusalsWriteNothingAndTakeNoBusyGuard) {
    struct Case {
        std::string name;
        int descriptionLength;
        std::optional<std::string> notice;
    };
    for (const Case& c : std::vector<Case>{{"   ", 0, std::string(kInventoryNameNeededText)},
                                           {"Stels", 1501, std::string(kInventoryDescriptionTooLongText)},
                                           {"Stels", 1500, std::nullopt}}) {
        // A fresh copy for each case, so notices and the busy count start from nothing. The
        // database behind the copies is shared.
        CardSaveShell probe = shell;
        probe.form.name = c.name;
        // A two-byte letter again: 1500 of them are 3000 bytes and must still pass, so the form
        // counts characters.
        for (int i = 0; i < c.descriptionLength; ++i) probe.form.description += "ё";
        probe.next = false;
        const BikeCardSaveOutcome outcome = testing::runTask(saveBikeCardEdit(&probe));
        if (c.notice) {
            EXPECT_EQ(outcome, BikeCardSaveOutcome::refused);
            EXPECT_EQ(probe.notices, std::vector<std::string>{*c.notice});
            // The form is checked before the busy guard is taken, so a refusal is a notice and
            // never a busy error.
            EXPECT_EQ(probe.busyRuns, 0);
        } else {
            EXPECT_EQ(outcome, BikeCardSaveOutcome::saved) << "exactly 1500 characters pass";
            EXPECT_EQ(probe.busyRuns, 1);
        }
    }
    // Only the accepted third case has written a row.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM inventory_cache"), std::vector<std::string>{"1"});
}

TEST_F(BikeCardSaveTest, AnEditOnTheCurrentBackendIsConfirmedAfterTheBusyActionAndTheFormIsEmptied) {
    seedBike({{"name", "Stels"}, {"category", "adult"}}, 3);
    // An edited item in the form is what makes the save an edit; without one the same call creates
    // a new item.
    shell.form.editedItem = cachedItem();
    shell.form.name = "Stels Navigator";
    shell.form.category = "adult";
    shell.form.point = center;
    EXPECT_EQ(testing::runTask(saveBikeCardEdit(&shell)), BikeCardSaveOutcome::saved);
    // The confirmation starts only after the guard is released, while the section switch and the
    // reload still run inside it. Starting it earlier would change this order and fail the test.
    EXPECT_EQ(shell.steps, (std::vector<std::string>{"busy", "section", "reload", "idle", "confirm"}));
    EXPECT_EQ(shell.confirmations, std::vector<std::string>{kCardSaveOperation});
    EXPECT_EQ(shell.notices, std::vector<std::string>{kNextInventorySavedText});
    // A finished save leaves the form ready for a new item: no edited item and an empty name.
    EXPECT_FALSE(shell.form.editedItem.has_value());
    EXPECT_TRUE(shell.form.name.empty());
    EXPECT_EQ(shell.form.category, "adult");
    EXPECT_EQ(shell.form.point->id, center.id) << "the scoped point again";
    EXPECT_EQ(sql("SELECT json_extract(payload_json, '$.name') FROM next_entity_cache WHERE entity_type = 'bikes'"),
              std::vector<std::string>{"Stels Navigator"});
}

TEST_F(BikeCardSaveTest, AnEditWithoutAnyPointFailsInTheBusyActionAndKeepsTheForm) {
    seedBike({{"name", "Stels"}}, 1);
    // The form has no point of its own either, so there is nothing left to fall back on.
    shell.scoped.reset();
    shell.form.editedItem = cachedItem();
    shell.form.name = "Stels Navigator";
    // The guard swallows the exception, yet the outcome must still be a failure. Otherwise the
    // form would be emptied and the user's input lost.
    EXPECT_EQ(testing::runTask(saveBikeCardEdit(&shell)), BikeCardSaveOutcome::failed);
    EXPECT_EQ(shell.busyErrors, std::vector<std::string>{kInventoryPointNeededText});
    EXPECT_TRUE(shell.confirmations.empty());
    EXPECT_EQ(shell.form.name, "Stels Navigator");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM next_outbox_events"), std::vector<std::string>{"0"});
}

TEST_F(BikeCardSaveTest, EachBackendWritesANewItemOrAnEditWithItsOwnNotice) {
    struct Case {
        bool next;
        bool editing;
        std::string notice;
        std::string query;
        std::string row;
    };
    // The cases run in order on one database, so each query has to pick out its own row. The
    // current backend puts a new bike into the outbox at revision 1. The legacy one writes to its
    // cache table, where a new item has a negative id and an edited item keeps its own.
    const std::vector<Case> cases{
        {true, false, kNextInventoryCreatedText,
         "SELECT json_extract(payload_json, '$.name') || '|' || json_extract(payload_json, '$.point_id') || '|' || "
         "revision FROM next_outbox_events WHERE entity_type = 'bikes'",
         std::string("Кресло 2|") + kCardSavePoint + "|1"},
        {false, false, kLegacyInventoryCreatedText,
         "SELECT name || '|' || local_state || '|' || price FROM inventory_cache WHERE id < 0",
         "Кресло 2|pending_create|350.5"},
        {false, true, kLegacyInventorySavedText,
         "SELECT name || '|' || local_state || '|' || price FROM inventory_cache WHERE id = 11",
         "Кресло 2|pending_patch|350.5"},
    };
    for (const Case& c : cases) {
        CardSaveShell probe = shell;
        probe.next = c.next;
        probe.form.name = "Кресло 2";
        probe.form.category = "Детское кресло";
        // Typed with a decimal comma; the legacy rows must hold it as 350.5.
        probe.form.price = "350,5";
        if (c.editing) {
            InventoryItemRecord item = cachedItem();
            // A legacy reference instead of a server UUID, the kind that the bike details
            // operation refuses.
            item.local_ref = "vantle_inventory_1_abcdef12";
            // The legacy edit needs an existing row. Its empty local state and price of 300 make
            // the change to pending_patch and 350.5 visible.
            database->open()->execute(
                "INSERT INTO inventory_cache (id, name, category, status, price, local_ref, local_state, cached_at) "
                "VALUES (11, 'Stels', 'adult', 'free', 300, 'vantle_inventory_1_abcdef12', '', "
                "'2026-05-01T00:00:00Z')");
            probe.form.editedItem = item;
        }
        EXPECT_EQ(testing::runTask(saveBikeCardEdit(&probe)), BikeCardSaveOutcome::saved) << c.notice;
        EXPECT_EQ(probe.notices, std::vector<std::string>{c.notice});
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(probe.busyErrors.empty()) << probe.busyErrors.front();
        EXPECT_EQ(sql(c.query), std::vector<std::string>{c.row}) << c.notice;
        EXPECT_TRUE(probe.confirmations.empty()) << "only a bike details operation is confirmed";
    }
}

// The card's editors' table: each field the card edits, changed alone and
// saved as the screen saves it, is what the inventory list reads back.
TEST_F(BikeCardSaveTest, EachEditedFieldIsReadBackByTheInventoryList) {
    // The seeded values differ from every value the table expects, so no case can pass without its
    // save having worked.
    seedBike({{"name", "Stels"},
              {"category", "adult"},
              {"size", "M"},
              {"description", "Городской"},
              {"has_child_seat", false},
              {"point_id", kCardSavePoint},
              {"revision", 3},
              {"status", "available"}},
             3);
    // Goes through the list reader instead of the raw row, so each check covers the way back from
    // the stored payload to the item as well. A missing bike is reported as a failure, and the
    // empty record only lets the lambda return.
    const auto listed = [this] {
        for (const InventoryItemRecord& item : EntityCacheListReader(store->entityCache()).listCachedBikes())
            if (item.local_ref == std::optional<std::string>(kCardSaveBike)) return item;
        ADD_FAILURE() << "the bike is not listed";
        return InventoryItemRecord();
    };
    struct Case {
        const char* field;
        std::function<void(InventoryCardForm&)> edit;
        std::function<std::string(const InventoryItemRecord&)> read;
        std::string expected;
    };
    // The category is entered as free text and read back as the built-in kind, so here the
    // expected value differs from the one typed.
    const std::vector<Case> cases{
        {"name", [](InventoryCardForm& f) { f.name = "Stels Navigator 700"; },
         [](const InventoryItemRecord& i) { return i.name; }, "Stels Navigator 700"},
        {"size", [](InventoryCardForm& f) { f.size = "XL"; }, [](const InventoryItemRecord& i) { return i.size; },
         "XL"},
        {"description", [](InventoryCardForm& f) { f.description = "Лёгкий и надёжный"; },
         [](const InventoryItemRecord& i) { return i.description; }, "Лёгкий и надёжный"},
        {"child seat", [](InventoryCardForm& f) { f.hasChildSeat = true; },
         [](const InventoryItemRecord& i) { return std::string(i.has_child_seat ? "yes" : "no"); }, "yes"},
        {"category", [](InventoryCardForm& f) { f.category = "Велосипед детский"; },
         [](const InventoryItemRecord& i) { return i.category; }, "child"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        CardSaveShell probe = shell;
        // Each save needs a new id, since an id reused with other content is refused. Adding 10
        // keeps the suffix at two digits, from 11 to 15, which completes the twelve digits of the
        // last group.
        probe.operationId = "5a1e0000-0000-4000-8000-0000000001" + std::to_string(10 + ++n);
        // Fills the form from the bike as it is listed now, including the earlier cases' edits.
        // That way only the field under test changes and the later saves do not put old values
        // back.
        selectInventoryItemForEdit(probe.form, listed(), QuickRentalPricing{}, center);
        c.edit(probe.form);
        // Stops the test at the first failed save, because the following cases build on its
        // result.
        ASSERT_EQ(testing::runTask(saveBikeCardEdit(&probe)), BikeCardSaveOutcome::saved);
        ASSERT_TRUE(probe.busyErrors.empty()) << probe.busyErrors.front();
        EXPECT_EQ(c.read(listed()), c.expected);
    }
    // Each edit kept the others.
    const InventoryItemRecord last = listed();
    // The name was saved first and four more edits followed, so it is the value most exposed to
    // being overwritten. The category was changed last and has already been checked in the loop.
    EXPECT_EQ(last.name, "Stels Navigator 700");
    EXPECT_EQ(last.size, "XL");
    EXPECT_EQ(last.description, "Лёгкий и надёжный");
    EXPECT_TRUE(last.has_child_seat);
}

}  // namespace
}  // namespace nurv
