// The rental point writes: the name rules (blanks, 2..160 characters, letter
// case, a retired point's name free again), the create, rename and retire
// rows with their events written together, and a refused change writing
// nothing.

#include "staff/points/rental_points_repository.h"

#include "core/base/errors.h"
#include "core/base/text.h"

#include <gtest/gtest.h>

#include "support/sqlite3_cli.h"
#include "sync/sync_fixture.h"

namespace nurv {
namespace {

class RentalPointsRepositoryTest : public testing::OutboxDatabaseTest {
protected:
    // The base goes first because the database and outbox used here come from it. The repository
    // is built last, since it works on the cache and the outbox.
    void SetUp() override {
        OutboxDatabaseTest::SetUp();
        cache = std::make_unique<EntityCacheStore>(*database, clock);
        cache->openPrepared();
        // Predictable ids in place of random ones: the counter is padded with zeros to 12 digits,
        // so the first id of a test ends in 000000000001 and the second in 000000000002.
        points = std::make_unique<RentalPointsRepository>(*cache, *outbox, clock, [this] {
            const std::string number = std::to_string(++ids);
            return "00000000-0000-4000-8000-" + std::string(12 - number.size(), '0') + number;
        });
    }
    // Takes things down in the reverse order of SetUp, so the repository goes before the cache it
    // uses and the cache before the database.
    void TearDown() override {
        points.reset();
        cache.reset();
        OutboxDatabaseTest::TearDown();
    }
    // Queries the database by its file path instead of through the fixture's own connection, so
    // the tests see what was really committed.
    std::vector<std::string> sqlite3(const std::string& sql) {
        return testing::sqlite3Lines(*database->filePath(), sql);
    }
    // The number and the empty name are fillers; the tests find a point by the string id.
    RentalPoint pointOf(const std::string& id) { return RentalPoint{1, "", id}; }
    // Returns the message of a StateError, or an empty string if the change went through. An
    // exception of another type is not caught and fails the test.
    static std::string refusal(const std::function<void()>& change) {
        try {
            change();
        } catch (const StateError& error) {
            return error.what();
        }
        return "";
    }

    // The id generator's counter. Each test gets a new fixture, so numbering starts again from 1.
    int ids = 0;
    std::unique_ptr<EntityCacheStore> cache;
    std::unique_ptr<RentalPointsRepository> points;
};

TEST_F(RentalPointsRepositoryTest, NameRulesTable) {
    // The existing point whose name the last two cases collide with, in other letter case and with
    // blanks around it.
    points->createPointRecord("Центральная");
    const std::string ascii160(160, 'a');
    // 160 Cyrillic letters take 320 bytes in UTF-8, so accepting this name shows that the limit
    // counts characters and not bytes.
    const std::string cyrillic160 = [] {
        std::string text;
        for (int i = 0; i < 160; ++i) text += "ж";
        return text;
    }();
    struct Case {
        std::string typed;
        std::string result;  // the normalised name, or the refusal
    } cases[] = {
        {"  Парк \t  Горького \n", "Парк Горького"},
        {"П", kPointNameTooShort},
        {"   ", kPointNameTooShort},
        {ascii160, ascii160},
        {ascii160 + "b", kPointNameTooLong},
        {cyrillic160, cyrillic160},
        {cyrillic160 + "ж", kPointNameTooLong},
        {"ЦЕНТРАЛЬНАЯ", kPointNameTaken},
        {" центральная ", kPointNameTaken},
    };
    // The normalised name and the refusal text land in the same variable, so one expected column
    // serves both outcomes.
    for (const Case& c : cases) {
        std::string got;
        try {
            got = points->validatePointName(c.typed);
        } catch (const StateError& error) {
            got = error.what();
        }
        EXPECT_EQ(got, c.result) << c.typed;
    }
}

TEST_F(RentalPointsRepositoryTest, CreateWritesOneRowAndOnePendingEvent) {
    // Fixes the time so that created_at and updated_at in the stored payload can be compared
    // exactly.
    clock.setNow(Instant::parseIso8601("2026-03-04T05:06:07.000Z").value());
    const std::string id = points->createPointRecord("  Парк   Горького ");
    EXPECT_EQ(id, "00000000-0000-4000-8000-000000000001");
    // The payload is compared as text, so the order of its keys matters as well as their values.
    // The revision stands both in the column and in the payload, and the two must agree.
    EXPECT_EQ(sqlite3("SELECT entity_id || '|' || operation || '|' || revision || '|' || payload_json FROM "
                      "next_entity_cache WHERE entity_type='rental_points'"),
              std::vector<std::string>{
                  id + "|upsert|1|{\"id\":\"" + id +
                  "\",\"name\":\"Парк Горького\",\"address\":null,\"is_active\":true,\"created_at\":\"2026-03-04T05:"
                  "06:07.000Z\",\"updated_at\":\"2026-03-04T05:06:07.000Z\",\"revision\":1}"});
    EXPECT_EQ(sqlite3("SELECT entity_type || '|' || entity_id || '|' || operation || '|' || status || '|' || "
                      "json_extract(payload_json,'$.name') FROM next_outbox_events"),
              std::vector<std::string>{"rental_points|" + id + "|upsert|Pending|Парк Горького"});
}

TEST_F(RentalPointsRepositoryTest, RenameKeepsTheIdAndOtherKeysAndRaisesTheRevision) {
    const std::string id = points->createPointRecord("Центральная");
    const std::string other = points->createPointRecord("Набережная");
    // Overwrites the created row directly, without going through the repository, with keys that a
    // create does not fill in and with revision 4. The rename has to carry these over.
    cache->runEntityCacheTransaction([&](SqliteDatabase& db) {
        cache->upsertEntityCacheRow(db, std::nullopt, id, kRentalPointsType,
                                    Json{{"id", id},
                                         {"name", "Центральная"},
                                         {"address", "ул. Ленина, 1"},
                                         {"timezone", "Europe/Moscow"},
                                         {"created_at", "2025-01-01T00:00:00.000Z"}},
                                    4);
    });
    // Its own name in other letters is accepted; another live point's is not.
    EXPECT_EQ(points->renamePointRecord(" центральная  ПЛОЩАДЬ ", pointOf(" " + id + " ")), id);
    // The name belongs to the second point created above and differs from it only in letter case.
    EXPECT_EQ(refusal([&] { points->renamePointRecord("набережная", pointOf(id)); }), kPointNameTaken);
    EXPECT_EQ(points->renamePointRecord("ЦЕНТРАЛЬНАЯ ПЛОЩАДЬ", pointOf(id)), id);
    const Json payload =
        Json::parse(sqlite3("SELECT payload_json FROM next_entity_cache WHERE entity_id='" + id + "'").at(0));
    EXPECT_EQ(payload["name"], "ЦЕНТРАЛЬНАЯ ПЛОЩАДЬ");
    EXPECT_EQ(payload["address"], "ул. Ленина, 1");
    EXPECT_EQ(payload["timezone"], "Europe/Moscow");
    EXPECT_EQ(payload["created_at"], "2025-01-01T00:00:00.000Z");
    // Two accepted renames lead from 4 to 5 and then to 6; the refused one between them did not
    // raise the revision.
    EXPECT_EQ(payload["revision"], 6);
    EXPECT_EQ(refusal([&] {
                  // A server id made up of blanks counts as missing, which gives a different
                  // refusal from an id that is simply not in the cache.
                  points->renamePointRecord("Новое", RentalPoint{1, "x", std::string("  ")});
              }),
              kPointWithoutServerId);
    EXPECT_EQ(refusal([&] { points->renamePointRecord("Новое", pointOf("missing")); }), kPointNotCached);
    // The second point's id is not needed; the point exists to occupy its name.
    static_cast<void>(other);
}

TEST_F(RentalPointsRepositoryTest, RetireWritesATombstoneAndADeleteEventAndFreesTheName) {
    const std::string id = points->createPointRecord("Центральная");
    EXPECT_EQ(points->archivePointRecord(pointOf(id)), id);
    // The row stays as a tombstone that keeps the name, and retiring raises the revision from 1 to
    // 2.
    EXPECT_EQ(sqlite3("SELECT operation || '|' || revision || '|' || json_extract(payload_json,'$.name') FROM "
                      "next_entity_cache WHERE entity_id='" +
                      id + "'"),
              std::vector<std::string>{"delete|2|Центральная"});
    // The delete event carries only the id (the pending create is merged).
    EXPECT_EQ(sqlite3("SELECT operation || '|' || payload_json FROM next_outbox_events WHERE status='Pending'"),
              std::vector<std::string>{"delete|{\"id\":\"" + id + "\"}"});
    // A retired point cannot be renamed or retired again, its name is free.
    EXPECT_EQ(refusal([&] { points->archivePointRecord(pointOf(id)); }), kPointNotCached);
    EXPECT_EQ(refusal([&] { points->renamePointRecord("Другое", pointOf(id)); }), kPointNotCached);
    // The name is accepted again in other letters, and the new point gets an id of its own instead
    // of reviving the retired one.
    EXPECT_NE(points->createPointRecord("центральная"), id);
}

TEST_F(RentalPointsRepositoryTest, ARefusedNameWritesNothing) {
    EXPECT_EQ(refusal([&] { points->createPointRecord("Ц"); }), kPointNameTooShort);
    // Both tables start empty in this test, so a count of zero shows that neither a row nor an
    // event was left behind.
    EXPECT_EQ(sqlite3("SELECT count(*) FROM next_entity_cache"), std::vector<std::string>{"0"});
    EXPECT_EQ(sqlite3("SELECT count(*) FROM next_outbox_events"), std::vector<std::string>{"0"});
}

TEST_F(RentalPointsRepositoryTest, AFailingEventLeavesNoCacheRow) {
    const std::string id = points->createPointRecord("Центральная");
    // The outbox table made unwritable: the row of the rename is rolled back.
    db().execute(
        "CREATE TRIGGER refuse_events BEFORE INSERT ON next_outbox_events BEGIN SELECT RAISE(ABORT, "
        "'refused'); END");
    // The create event is still pending, and a later change may be merged into it instead of being
    // inserted. Blocking updates as well as inserts makes the event write fail either way.
    db().execute(
        "CREATE TRIGGER refuse_updates BEFORE UPDATE ON next_outbox_events BEGIN SELECT RAISE(ABORT, "
        "'refused'); END");
    EXPECT_ANY_THROW(points->renamePointRecord("Другая", pointOf(id)));
    // The cache row still has its first revision and old name, so the rename's row and its event
    // stand or fall together. No filter is needed, as this is the one point in the cache.
    EXPECT_EQ(sqlite3("SELECT revision || '|' || json_extract(payload_json,'$.name') FROM next_entity_cache"),
              std::vector<std::string>{"1|Центральная"});
}

}  // namespace
}  // namespace nurv
