// The owner assignment intents over a real main database: the stored
// request, its repeats, refusals and the confirmed answer's cache write; the
// partner pages; and what the owner change dialog offers in each state.

#include "inventory/fleet/bike_owner_assignment.h"
#include "inventory/screens/card/bike_owner_change_dialog.h"

#include "cache/store/entity_cache_store.h"
#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "support/async_test.h"
#include "support/data_location.h"
#include "support/fake_clock.h"
#include "support/sqlite3_cli.h"
#include "support/temp_dir.h"
#include "sync/outbox/outbox_repository.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace nurv {
namespace {

// One id serves as the card's local_ref, the key of the cached row and the id in the server's
// answers, which lets a confirmed answer find the row it has to update.
constexpr const char* kBike = "b0000000-0000-4000-8000-000000000042";
constexpr const char* kPartner = "p0000000-0000-4000-8000-000000000001";

// One call made by the store, noted before its answer is known, so refused requests count here
// too.
struct SentRequest {
    std::string method;
    std::string path;
    std::optional<Json> body;
};

// Plays the server: each request takes the next queued function. With nothing queued it fails as a
// 500, so an unplanned request shows up as an error. The queue is passed by shared_ptr value,
// which keeps it alive for as long as the coroutine frame.
QCoro::Task<Json> scriptedAnswer(std::shared_ptr<std::deque<std::function<Json()>>> answers) {
    if (answers->empty()) throw ApiHttpError(500, "{}");
    std::function<Json()> next = answers->front();
    // Removed before it is called, because a refusal throws from next(). Left in the queue, a 503
    // would be served again to the repeat that should get the following answer.
    answers->pop_front();
    co_return next();
}

Json partnerJson(const std::string& id, const std::string& name, bool active) {
    return Json{{"id", id},      {"name", name},       {"share_bps", 3000},
                {"revision", 2}, {"terms_version", 1}, {"is_active", active}};
}

// The revision decides whether the store accepts the answer: the fixture's card is at 3, so 4
// confirms a request and 3 does not. A null partnerId stands for an own bike and clears
// partner_name as well.
Json bikeAnswer(const Json& partnerId, std::int64_t revision) {
    return Json{{"id", kBike},
                {"name", "Merida Big Nine"},
                {"partner_id", partnerId},
                {"partner_name", partnerId.is_null() ? Json(nullptr) : Json("ИП Кузнецов")},
                {"partner_share_bps", 3000},
                {"revision", revision},
                {"status", "available"}};
}

class BikeOwnerAssignmentTest : public testing::TempDirTest {
protected:
    // Builds the store over a real database file and seeds one synced bike. The callbacks capture
    // this and read actor, ids and answers when they are called, so a test can switch the account
    // or queue answers after the setup.
    void SetUp() override {
        TempDirTest::SetUp();
        database = std::make_unique<MainDatabase>(testing::dataLocationIn(tempDir()));
        cache = std::make_unique<EntityCacheStore>(*database, clock);
        outbox = std::make_unique<OutboxRepository>(
            *database, [] { return std::optional<std::string>("u-1"); }, clock);
        store = std::make_unique<BikeAssignmentIntentStore>(
            *cache, clock, [this] { return actor; }, [this] { return "op-" + std::to_string(++ids); },
            [this](std::string method, std::string path, std::optional<Json> body) {
                // This lambda is not a coroutine itself, so the request is recorded at the call,
                // whatever the scripted answer does afterwards.
                sent.push_back({method, path, body});
                return scriptedAnswer(answers);
            });
        bike.local_ref = kBike;
        bike.name = "Merida Big Nine";
        // Equals the revision of the cached row below and becomes expected_bike_revision in the
        // request body.
        bike.revision = 3;
        bike.status = "available";
        // The seeded payload has no partner_id, which is how later checks can tell an untouched
        // card from one that took the server's owner.
        cache->runEntityCacheTransaction([&](SqliteDatabase& db) {
            cache->upsertEntityCacheRow(db, std::nullopt, kBike, "bikes",
                                        Json{{"id", kBike}, {"name", "Merida Big Nine"}, {"status", "available"}}, 3,
                                        "upsert");
        });
    }
    // The store was built on the cache, and the cache and outbox on the database, so they go in
    // that order. The database is closed before the base class tears down the directory holding
    // its file.
    void TearDown() override {
        store.reset();
        outbox.reset();
        cache.reset();
        database.reset();
        TempDirTest::TearDown();
    }
    void answer(std::function<Json()> next) { answers->push_back(std::move(next)); }
    // The error is thrown when the request is answered, not when the refusal is queued, so it
    // reaches the store through the awaited task.
    void refuse(int status, const std::string& body) {
        answer([status, body]() -> Json { throw ApiHttpError(status, body); });
    }
    // Reads the database by its file path instead of through the fixture's connection, so the
    // checks see what was committed. A row comes back as one string, hence the columns joined with
    // '|' in the queries.
    std::vector<std::string> rows(const std::string& sql) { return testing::sqlite3Lines(*database->filePath(), sql); }
    // Takes the type before the id, while enqueueOutboxEvent wants the id first. The event id
    // draws on the same counter as the operation ids, so numbers do not repeat within a test.
    void queue(const std::string& type, const std::string& id, const Json& payload) {
        cache->runEntityCacheTransaction([&](SqliteDatabase& db) {
            outbox->enqueueOutboxEvent(db, id, type, "ev-" + std::to_string(++ids), payload, 4);
        });
    }
    // Returns the exception itself, since ownerChangeErrorText and serverErrorCode both work from
    // an exception_ptr. A null result means the request went through.
    std::exception_ptr sendFailure(const BikeAssignmentIntent& intent) {
        try {
            testing::runTask(store->sendBikeAssignmentIntent(intent));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

    testing::FakeClock clock;
    std::unique_ptr<MainDatabase> database;
    std::unique_ptr<EntityCacheStore> cache;
    std::unique_ptr<OutboxRepository> outbox;
    std::unique_ptr<BikeAssignmentIntentStore> store;
    // The account staging and looking up intents. Tests change it to act as another administrator.
    std::string actor = "31";
    int ids = 0;
    std::vector<SentRequest> sent;
    std::shared_ptr<std::deque<std::function<Json()>>> answers = std::make_shared<std::deque<std::function<Json()>>>();
    InventoryItemRecord bike;
    PartnerProfile partner{kPartner, "ИП Кузнецов", 3000, 2, 1, true};
};

// Each case spoils one field of an otherwise synced card: a local state, a zero revision, and an
// absent or blank reference. All of them must be refused with the same text.
TEST_F(BikeOwnerAssignmentTest, AnUnsyncedCardGetsNoIntent) {
    struct Case {
        const char* what;
        std::function<void(InventoryItemRecord&)> change;
    };
    const std::vector<Case> cases{
        {"queued locally", [](InventoryItemRecord& b) { b.local_state = "pending_patch"; }},
        {"revision 0", [](InventoryItemRecord& b) { b.revision = 0; }},
        {"no local_ref", [](InventoryItemRecord& b) { b.local_ref.reset(); }},
        {"blank local_ref", [](InventoryItemRecord& b) { b.local_ref = "  "; }},
    };
    for (const Case& c : cases) {
        // A fresh copy per case, so that one spoiled field cannot hide whether the next is
        // checked.
        InventoryItemRecord card = bike;
        c.change(card);
        try {
            store->stageBikeAssignmentIntent(card, partner);
            ADD_FAILURE() << c.what;
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), kBikeCardNotSyncedText) << c.what;
        }
    }
    // The intents table is not created along with the store. Its absence shows that the refusals
    // came before the store prepared any storage, not just before it inserted a row.
    EXPECT_EQ(rows("SELECT count(*) FROM sqlite_master WHERE name = 'next_partner_bike_assignment_intents'"),
              std::vector<std::string>{"0"});
}

// The check has to look inside payloads as well as at event ids: a business operation has an id of
// its own and may name the bike at any depth, here at items[0].line.bike_id. The type alone must
// not block, as the operation about another bike shows.
TEST_F(BikeOwnerAssignmentTest, UndeliveredChangesOfTheBikeBlockANewIntent) {
    struct Case {
        const char* what;
        std::string type;
        std::string id;
        Json payload;
        bool blocks;
    };
    const std::vector<Case> cases{
        {"another bike's event", "bikes", "b-other", Json{{"id", "b-other"}}, false},
        {"the bike's own event", "bikes", kBike, Json{{"id", kBike}}, true},
        {"an operation naming it deep inside", "business_operations", "op-a",
         Json{{"kind", "rental_create"}, {"items", Json::array({Json{{"line", Json{{"bike_id", kBike}}}}})}}, true},
        {"an operation about other bikes", "business_operations", "op-b",
         Json{{"items", Json::array({Json{{"bike_id", "b-other"}}})}}, false},
    };
    for (const Case& c : cases) {
        // The outbox is emptied first, so each verdict rests on a single event.
        cache->runEntityCacheTransaction([&](SqliteDatabase& db) { db.execute("DELETE FROM next_outbox_events"); });
        queue(c.type, c.id, c.payload);
        const bool blocked =
            cache->runEntityCacheTransaction([&](SqliteDatabase& db) { return bikeHasUnsyncedChanges(db, kBike); });
        EXPECT_EQ(blocked, c.blocks) << c.what;
    }
    // A delivered event no longer counts.
    cache->runEntityCacheTransaction([&](SqliteDatabase& db) {
        db.execute("DELETE FROM next_outbox_events");
        outbox->enqueueOutboxEvent(db, kBike, "bikes", "ev-done", Json{{"id", kBike}}, 4);
        // No WHERE is needed because the delete above left just this one event.
        db.execute("UPDATE next_outbox_events SET status = 'Applied'");
    });
    // Besides proving the point, this call creates the intents table that the next DELETE relies
    // on.
    EXPECT_NO_THROW(store->stageBikeAssignmentIntent(bike, partner));

    // A queued edit stops the request before anything is stored.
    cache->runEntityCacheTransaction([&](SqliteDatabase& db) {
        // The intent staged above has to go. An identical request is answered with the stored one,
        // and the final count of 0 would not hold either.
        db.execute("DELETE FROM next_partner_bike_assignment_intents");
        // Turns the same event back into an undelivered one, so the two outcomes differ by its
        // status alone.
        db.execute("UPDATE next_outbox_events SET status = 'Pending'");
    });
    try {
        store->stageBikeAssignmentIntent(bike, partner);
        ADD_FAILURE() << "a queued edit let the request through";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), kUnsyncedBikeChangesText);
    }
    EXPECT_EQ(rows("SELECT count(*) FROM next_partner_bike_assignment_intents"), std::vector<std::string>{"0"});
}

// Staging twice with the same account, bike and owner must give back the first operation_id, not a
// new one. The server then sees one operation however often the button is pressed.
TEST_F(BikeOwnerAssignmentTest, TheSameRequestIsStoredOnceAndAnotherOneWaitsForIt) {
    const BikeAssignmentIntent first = store->stageBikeAssignmentIntent(bike, partner);
    const BikeAssignmentIntent again = store->stageBikeAssignmentIntent(bike, partner);
    EXPECT_EQ(again.operation_id, first.operation_id);
    // One expected line also proves that the second call added no row. The body is compared as
    // stored text, including the operation_id that it repeats from its own column.
    EXPECT_EQ(rows("SELECT operation_id || '|' || actor_id || '|' || bike_id || '|' || body_json || '|' || "
                   "owner_label || '|' || state FROM next_partner_bike_assignment_intents"),
              std::vector<std::string>{first.operation_id + "|31|" + kBike + "|{\"expected_bike_revision\":3," +
                                       "\"operation_id\":\"" + first.operation_id + "\",\"partner_id\":\"" + kPartner +
                                       "\"}|Партнёр: ИП Кузнецов|pending"});

    // Another owner, or another super-administrator, waits for it.
    for (const bool otherActor : {false, true}) {
        // The first pass keeps account 31 but asks for no partner; the second asks for the same
        // partner as account 77. Either difference is enough to be refused while the first intent
        // is pending.
        actor = otherActor ? "77" : "31";
        try {
            store->stageBikeAssignmentIntent(bike, otherActor ? std::optional<PartnerProfile>(partner) : std::nullopt);
            ADD_FAILURE() << otherActor;
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), kOtherAccountIntentText);
        }
    }
    actor = "31";
    EXPECT_EQ(store->findPendingBikeAssignmentIntent(kBike)->operation_id, first.operation_id);
    actor = "77";
    // The row is still in the table, but a lookup returns it just to the account that stored it.
    EXPECT_FALSE(store->findPendingBikeAssignmentIntent(kBike).has_value());
}

// An intent becomes rejected on a 409 with a code the store knows; in the other cases it stays
// pending, because the outcome is uncertain or a repeat may still succeed. Giving it up too early
// would lose the operation_id needed for that repeat.
TEST_F(BikeOwnerAssignmentTest, SendOutcomesMoveTheIntentOnlyAsTheyShould) {
    struct Case {
        const char* what;
        std::function<void()> script;
        std::string state;
        std::string errorText;
    };
    // The code is accepted both under detail and at the top of the body. A successful reply is not
    // enough either: it must carry a revision above the expected 3 and the requested owner, so
    // revision 3, or revision 4 with a null partner, leaves the request unconfirmed.
    const std::vector<Case> cases{
        {"409 booked", [this] { refuse(409, R"({"detail":{"code":"partner_bike_booked"}})"); }, "rejected",
         "На велосипед есть действующая бронь. Сначала разреши её штатным способом."},
        {"409 with the code on the body", [this] { refuse(409, R"({"code":"partner_inactive"})"); }, "rejected",
         "Партнёр больше не активен. Обнови список и выбери действующего партнёра."},
        {"503", [this] { refuse(503, "{}"); }, "pending",
         "Назначение не подтверждено. Заявка сохранена на этом компьютере; прежний владелец остаётся в карточке. "
         "После подключения повтори исходный запрос."},
        {"403 without a code", [this] { refuse(403, R"({"detail":"forbidden"})"); }, "pending",
         "Изменение владельца доступно только суперадминистратору. Проверь текущий аккаунт."},
        {"an unknown code", [this] { refuse(409, R"({"detail":{"code":"partner_something_else"}})"); }, "pending",
         "Назначение не подтверждено. Заявка сохранена на этом компьютере; прежний владелец остаётся в карточке. "
         "После подключения повтори исходный запрос."},
        {"same revision as expected", [this] { answer([] { return bikeAnswer(kPartner, 3); }); }, "pending",
         "Назначение не подтверждено. Заявка сохранена на этом компьютере; прежний владелец остаётся в карточке. "
         "После подключения повтори исходный запрос."},
        {"another owner answered", [this] { answer([] { return bikeAnswer(nullptr, 4); }); }, "pending",
         "Назначение не подтверждено. Заявка сохранена на этом компьютере; прежний владелец остаётся в карточке. "
         "После подключения повтори исходный запрос."},
    };
    // Nothing is staged yet, so the lookup must cope with a missing table. It also has to create
    // that table, because the first pass of the loop deletes from it before staging anything.
    EXPECT_FALSE(store->findPendingBikeAssignmentIntent(kBike).has_value());
    for (const Case& c : cases) {
        // Without this the intent left by the previous case would still be there when the same
        // request is staged again.
        cache->runEntityCacheTransaction(
            [&](SqliteDatabase& db) { db.execute("DELETE FROM next_partner_bike_assignment_intents"); });
        const BikeAssignmentIntent intent = store->stageBikeAssignmentIntent(bike, partner);
        c.script();
        const std::exception_ptr failure = sendFailure(intent);
        // Stops the test here, since the calls below need a real exception to read.
        ASSERT_TRUE(failure) << c.what;
        EXPECT_EQ(ownerChangeErrorText(failure), c.errorText) << c.what;
        // The error code is saved with a rejection alone. The first case gives
        // 'rejected|partner_bike_booked', while the 503 gives 'pending|' with nothing after the
        // bar.
        EXPECT_EQ(rows("SELECT state || '|' || ifnull(error_code, '') FROM next_partner_bike_assignment_intents"),
                  std::vector<std::string>{c.state + "|" +
                                           (c.state == "rejected" ? serverErrorCode(failure) : std::string())})
            << c.what;
    }
    // The bike's cached card was never touched.
    EXPECT_EQ(rows("SELECT revision || '|' || ifnull(json_extract(payload_json, '$.partner_id'), '-') FROM "
                   "next_entity_cache WHERE entity_type = 'bikes'"),
              std::vector<std::string>{"3|-"});
}

// Follows one request through a failure, a repeat, the confirmation, a further send and a tampered
// copy. The counter of sent requests shows which of these reach the server.
TEST_F(BikeOwnerAssignmentTest, ARepeatSendsTheSameBodyAndTheConfirmationWritesTheCard) {
    const BikeAssignmentIntent intent = store->stageBikeAssignmentIntent(bike, partner);
    refuse(503, "{}");
    ASSERT_TRUE(sendFailure(intent));
    answer([] { return bikeAnswer(kPartner, 4); });
    // The intent is read back from the store instead of reusing the variable, which proves that
    // the 503 left it pending and that the repeat uses the stored body.
    testing::runTask(store->sendBikeAssignmentIntent(*store->findPendingBikeAssignmentIntent(kBike)));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, std::string("/api/partner-rentals/bikes/") + kBike + "/assignment");
    // Equal bodies mean an equal operation_id, by which the repeat can be recognised as the same
    // operation.
    EXPECT_EQ(sent[1].body, sent[0].body);
    EXPECT_EQ(
        sent[0].body->dump(),
        (Json{{"expected_bike_revision", 3}, {"operation_id", intent.operation_id}, {"partner_id", kPartner}}).dump());
    // The server's answer is kept as the receipt, so the revision here is its 4, not the expected
    // 3 from the request.
    EXPECT_EQ(rows("SELECT state || '|' || json_extract(receipt_json, '$.revision') FROM "
                   "next_partner_bike_assignment_intents"),
              std::vector<std::string>{"applied|4"});
    // With no local edit waiting, the cached row takes the answer's revision along with the new
    // owner's id and name.
    EXPECT_EQ(
        rows("SELECT revision || '|' || operation || '|' || json_extract(payload_json, '$.partner_id') || '|' "
             "|| json_extract(payload_json, '$.partner_name') FROM next_entity_cache WHERE entity_type = 'bikes'"),
        std::vector<std::string>{std::string("4|upsert|") + kPartner + "|ИП Кузнецов"});

    // Sent once more, an applied request asks the server nothing.
    testing::runTask(store->sendBikeAssignmentIntent(intent));
    // The count stays at 2 and no exception comes: the stored state decides, even though the
    // variable was filled while the intent was pending.
    EXPECT_EQ(sent.size(), 2u);
    // A changed body is not the stored request.
    BikeAssignmentIntent changed = intent;
    // The operation_id stays the same and just the body differs. The comparison comes before the
    // shortcut for applied requests, otherwise this call would return quietly.
    changed.body["partner_id"] = nullptr;
    try {
        testing::runTask(store->sendBikeAssignmentIntent(changed));
        ADD_FAILURE() << "a changed body was sent";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), kIntentMismatchText);
    }
    EXPECT_EQ(sent.size(), 2u);
}

// Covers a confirmation that meets an edit made while the request was under way. The edit must
// survive, so the answer may not replace the row; if the row has moved past the answer's revision,
// the confirmation is put off.
TEST_F(BikeOwnerAssignmentTest, ALocalEditKeepsItsContentAndTakesOnlyThePartnerFields) {
    const BikeAssignmentIntent intent = store->stageBikeAssignmentIntent(bike, partner);
    // The card was edited after the request was stored.
    cache->runEntityCacheTransaction([&](SqliteDatabase& db) {
        cache->upsertEntityCacheRow(db, std::string("2026-12-19T10:00:00Z"), kBike, "bikes",
                                    Json{{"id", kBike}, {"name", "Merida (новая рама)"}, {"partner_id", "old"}}, 3,
                                    "upsert");
        // Queued after staging on purpose: an undelivered event would have blocked the intent.
        outbox->enqueueOutboxEvent(db, kBike, "bikes", "ev-edit", Json{{"id", kBike}}, 3);
    });
    answer([] { return bikeAnswer(kPartner, 4); });
    testing::runTask(store->sendBikeAssignmentIntent(intent));
    // The name and revision 3 come from the edit, while partner_id goes from 'old' to the new
    // partner and partner_share_bps is added. Taking the answer's revision 4 would present an edit
    // still in the queue as based on data it has not seen.
    EXPECT_EQ(rows("SELECT revision || '|' || json_extract(payload_json, '$.name') || '|' || "
                   "json_extract(payload_json, '$.partner_id') || '|' || json_extract(payload_json, "
                   "'$.partner_share_bps') FROM next_entity_cache WHERE entity_type = 'bikes'"),
              std::vector<std::string>{std::string("3|Merida (новая рама)|") + kPartner + "|3000"});

    // A newer local revision than the answer's waits for its own sync.
    cache->runEntityCacheTransaction([&](SqliteDatabase& db) {
        db.execute("DELETE FROM next_partner_bike_assignment_intents");
        // The row now stands at revision 9, above the 4 that the answer will bring.
        cache->upsertEntityCacheRow(db, std::nullopt, kBike, "bikes", Json{{"id", kBike}, {"name", "x"}}, 9, "upsert");
    });
    InventoryItemRecord synced = bike;
    synced.revision = 3;
    // The edit queued earlier has to be cleared, or staging would refuse; a new one is queued
    // right after it.
    cache->runEntityCacheTransaction([&](SqliteDatabase& db) { db.execute("DELETE FROM next_outbox_events"); });
    // Staging goes by the card it is handed, so revision 3 is accepted although the cached row is
    // already at 9.
    const BikeAssignmentIntent later = store->stageBikeAssignmentIntent(synced, std::nullopt);
    queue("bikes", kBike, Json{{"id", kBike}});
    // This answer is valid in itself, with the requested null owner and 4 above 3. The failure
    // must therefore come from the state of the cache.
    answer([] { return bikeAnswer(nullptr, 4); });
    const std::exception_ptr failure = sendFailure(later);
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), kEarlierBikeChangesText);
    }
    // Still pending, so the same request can be sent again once the earlier changes are delivered.
    EXPECT_EQ(rows("SELECT state FROM next_partner_bike_assignment_intents"), std::vector<std::string>{"pending"});
}

// Page offsets move by 100, and the walk ends at a page that is not full: 250 partners come as
// 100, 100 and 50.
TEST_F(BikeOwnerAssignmentTest, ThePartnersComeInPagesAndOnlyActiveOnesAreOffered) {
    std::vector<Json> all;
    // Those with i % 50 equal to 7 are inactive: 7, 57, 107, 157 and 207. That leaves 245 of the
    // 250, with at least one dropped from each page.
    for (int i = 0; i < 250; ++i)
        all.push_back(partnerJson("p-" + std::to_string(i), "Партнёр " + std::to_string(i), i % 50 != 7));
    // Exactly three answers are queued, so a fourth request would meet the scripted 500 and fail
    // the test.
    for (int page = 0; page < 3; ++page) {
        answer([all, page] {
            Json items = Json::array();
            // The last page runs from 200 to 249; without the bound it would read past the end of
            // the vector.
            for (int i = page * 100; i < std::min(250, page * 100 + 100); ++i) items.push_back(all[i]);
            return Json{{"items", items}, {"limit", 100}, {"offset", page * 100}};
        });
    }
    const std::vector<PartnerProfile> partners = testing::runTask(store->listActivePartners());
    EXPECT_EQ(partners.size(), 245u);
    std::vector<std::string> paths;
    for (const SentRequest& request : sent) paths.push_back(request.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/api/partner-rentals/partners?limit=100&offset=0",
                                               "/api/partner-rentals/partners?limit=100&offset=100",
                                               "/api/partner-rentals/partners?limit=100&offset=200"}));
    // A partner with broken terms fails the list.
    answer([] {
        return Json{
            {"items", Json::array({Json{
                          {"id", "p"}, {"name", "x"}, {"share_bps", 20000}, {"revision", 1}, {"terms_version", 1}}})}};
    });
    EXPECT_THROW(testing::runTask(store->listActivePartners()), FormatError);
}

// A server that keeps answering full pages, or names a page size no count
// can hold, is walked a bounded number of pages and then refused; a page
// size below zero counts as 0, which ends the walk.
TEST_F(BikeOwnerAssignmentTest, AServerThatNeverEndsItsPagesIsRefused) {
    // 100 matches the number of items, so each page looks full. The values of 1e300 size fit no
    // integer type and must be bounded before any conversion, as converting such a double directly
    // is undefined in C++.
    for (const Json& limit : {Json(100), Json(1e300), Json(-1e300)}) {
        // The request count is checked per limit, and leftover answers carry the previous limit,
        // so both lists start empty.
        sent.clear();
        answers->clear();
        // One hundred answers are what the walk may use up. A request beyond them would raise
        // ApiHttpError instead of the expected FormatError, so the store must stop by its own
        // count.
        for (int page = 0; page < 100; ++page) {
            answer([limit, page] {
                Json items = Json::array();
                // Ids run from p-0 to p-9999 without repeats, so the refusal cannot be put down to
                // duplicate partners.
                for (int i = 0; i < 100; ++i)
                    items.push_back(partnerJson("p-" + std::to_string(page * 100 + i), "Партнёр", true));
                return Json{{"items", items}, {"limit", limit}};
            });
        }
        // A limit counted as 0 ends the walk after one request, yet the 100 partners of that page
        // are still returned.
        if (limit.get<double>() < 0) {
            EXPECT_EQ(testing::runTask(store->listActivePartners()).size(), 100u);
            EXPECT_EQ(sent.size(), 1u);
            continue;
        }
        EXPECT_THROW(testing::runTask(store->listActivePartners()), FormatError) << limit.dump();
        EXPECT_EQ(sent.size(), 100u) << limit.dump();
    }
}

// Works on plain state values, without a window or a database, so each row of the table gives one
// combination and the full set of controls expected for it.
TEST(BikeOwnerChangeControlsTest, TheDialogOffersWhatItsStateAllows) {
    // A card without partner_id is an own bike, and a selection of nullopt also means own. The
    // same selection is thus no change for this card but a real one for the partnered card.
    InventoryItemRecord own;
    InventoryItemRecord partnered;
    partnered.partner_id = std::string(kPartner);
    BikeAssignmentIntent pending;
    pending.owner_label = "Свой велосипед";
    // Sets each flag by itself, so a table row can combine states freely; a rejected request still
    // has its pending intent.
    const auto state = [&](bool busy, bool loaded, bool withPending, std::optional<std::string> selected,
                           bool rejected) {
        BikeOwnerChangeState s;
        s.busy = busy;
        s.ownersLoaded = loaded;
        if (withPending) s.pending = pending;
        s.selected = std::move(selected);
        s.rejected = rejected;
        return s;
    };
    struct Case {
        const char* what;
        BikeOwnerChangeState state;
        // Points at one of the two cards above, which outlive the table.
        const InventoryItemRecord* bike;
        bool allowed;
        BikeOwnerChangeControls expected;
    };
    // The first flag after the confirm text is true when there is something to send: a changed
    // owner, or a stored request that can be repeated, and neither busy, rejected nor disallowed.
    // The next flag marks a failed list. The last two are true for a loaded list with no pending
    // request, and the final one also needs permission, which is why they differ in the last row.
    const std::vector<Case> cases{
        {"loading",
         state(true, false, false, std::nullopt, false),
         &own,
         true,
         {"Закрыть", true, "Подтвердить владельца", false, false, false, false}},
        {"loaded, own bike chosen again",
         state(false, true, false, std::nullopt, false),
         &own,
         true,
         {"Закрыть", true, "Подтвердить владельца", false, false, true, true}},
        {"loaded, a partner chosen",
         state(false, true, false, std::string(kPartner), false),
         &own,
         true,
         {"Закрыть", true, "Подтвердить владельца", true, false, true, true}},
        {"partner bike back to own",
         state(false, true, false, std::nullopt, false),
         &partnered,
         true,
         {"Закрыть", true, "Подтвердить владельца", true, false, true, true}},
        {"list failed",
         state(false, false, false, std::nullopt, false),
         &own,
         true,
         {"Закрыть", true, "Подтвердить владельца", false, true, false, false}},
        {"pending, list failed",
         state(false, false, true, std::nullopt, false),
         &own,
         true,
         {"Продолжить позже", true, "Повторить сохранённый запрос", true, true, false, false}},
        {"pending, loaded",
         state(false, true, true, std::nullopt, false),
         &own,
         true,
         {"Продолжить позже", true, "Повторить сохранённый запрос", true, false, false, false}},
        {"pending, sending",
         state(true, true, true, std::nullopt, false),
         &own,
         true,
         {"Продолжить позже", true, "Повторить сохранённый запрос", false, false, false, false}},
        {"rejected",
         state(false, true, true, std::nullopt, true),
         &own,
         true,
         {"Закрыть", false, "Повторить сохранённый запрос", false, false, false, false}},
        {"not allowed",
         state(false, true, false, std::string(kPartner), false),
         &own,
         false,
         {"Закрыть", false, "Подтвердить владельца", false, false, true, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(bikeOwnerChangeControls(c.state, *c.bike, c.allowed), c.expected) << c.what;
}

}  // namespace
}  // namespace nurv
