/*
 * Checks how locally queued changes become the entries shown for an area or a single record. The
 * first tests cover the pure steps: area words to entity types, payloads to titles and details,
 * and periods to local time. The database tests then insert rows into the outbox, photo and cache
 * tables of a temporary main database and call the collector with that database's location. The
 * legacy backend is exercised through outbox_operations, the next backend through
 * next_outbox_events together with next_entity_cache, which supplies names for ids found in
 * payloads.
 */
#include "core/database/main_database.h"
#include "core/sqlite/sqlite_database.h"
#include "shell/changes/local_change_description.h"
#include "shell/changes/record_local_changes.h"

#include <gtest/gtest.h>

#include "support/data_location.h"
#include "support/temp_dir.h"

namespace nurv {
namespace {

// The word is trimmed, matched without regard to case and may sit inside longer text, as in
// "расход #12". Expanding adds the related table names without repeats: income brings in
// cash_operations, so expense, coming later in the same list, does not add it again. Unknown or
// empty text gives an empty list.
TEST(LocalChangeDescriptionTest, AreaWordsGiveTheirEntityTypes) {
    using Types = std::vector<std::string>;
    struct Case {
        const char* word;
        Types types;
        Types expanded;
    };
    const std::vector<Case> cases = {
        {" Касса ", {"income", "expense", "shifts"}, {"income", "cash_operations", "expense", "shifts", "cash_shifts"}},
        {"инвентарь и сотрудники", {"inventory"}, {"inventory"}},
        {"расход #12", {"expense"}, {"expense", "cash_operations"}},
        {"отчеты",
         {"income", "expense", "rentals", "repairs"},
         {"income", "cash_operations", "expense", "rentals", "repairs"}},
        {"", {}, {}},
        {"что-то ещё", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sectionEntityTypes(c.word), c.types) << c.word;
        EXPECT_EQ(expandEntityTypes(sectionEntityTypes(c.word)), c.expanded) << c.word;
    }
    EXPECT_TRUE(isClientsSection(" Клиенты"));
    EXPECT_FALSE(isClientsSection("касса"));
}

// Each case pins one rule. A kind without a title of its own is shown with spaces for underscores,
// "1500,5" is read with a decimal comma and written with two decimals, while a whole 300 gets
// none. Blank and repeated bike names are dropped, and a client name takes the place of the bike
// list. An amount that is not a number, such as "x", is left out.
TEST(LocalChangeDescriptionTest, PayloadsReadAsTitlesAndDetails) {
    struct Case {
        const char* type;
        const char* payload;
        const char* recordId;
        std::string client;
        std::vector<std::string> bikes;
        std::string title, details, kind;
    };
    const std::vector<Case> cases = {
        {"business_operations",
         R"({"kind":"rental_swap_bike","total_amount":"1500,5","payment_method":"card"})",
         "",
         "",
         {},
         "rental swap bike · 1\u00A0500,50\u00A0₽",
         "Карта",
         "business_operations"},
        {"business_operations",
         R"({"kind":"rental_close","paid_amount":300})",
         "",
         "",
         {},
         "Закрытие проката · 300\u00A0₽",
         "",
         "business_operations"},
        {"bookings",
         R"({"status":"reserved"})",
         "",
         "Иван Петров",
         {},
         "Бронь: Иван Петров",
         "Забронировано",
         "bookings"},
        {"bookings", R"({})", "", "", {" Stels ", "", "Stels", "Forward"}, "Бронь · Stels, Forward", "", "bookings"},
        {"rentals",
         R"({"id":"r1","cash_entries":[{"id":"c7","type":"expense","category":"Ремонт","amount":250}]})",
         "c7",
         "",
         {},
         "Расход · Ремонт · 250\u00A0₽",
         "",
         "cash_operations"},
        {"shifts",
         R"({"status":"closed","employee_name":"Анна","closing_cash_amount":500})",
         "",
         "",
         {},
         "Смена закрыта · Анна",
         "Касса: — → 500\u00A0₽",
         "cash_shifts"},
        {"inventory", R"({"comment":"  "})", "", "", {}, "Велосипед", "", "inventory"},
        {"Clients", R"({"name":"Ольга","amount":"x"})", "", "", {}, "Ольга", "", "clients"},
    };
    for (const Case& c : cases) {
        // The record id matters for the rentals case: c7 names an entry inside cash_entries, so
        // the result describes that expense and its kind becomes cash_operations instead of
        // rentals.
        const LocalChangeDescription d =
            describeLocalChange(c.type, Json::parse(c.payload), c.recordId, "", c.client, c.bikes);
        EXPECT_EQ(d.title, c.title) << c.payload;
        EXPECT_EQ(d.details, c.details) << c.payload;
        EXPECT_EQ(d.kind, c.kind) << c.payload;
    }
    // The id is trimmed before the lookup, and the returned recordId is the trimmed form. An entry
    // holding nothing but its id is enough.
    EXPECT_EQ(describeLocalChange("rentals", Json::parse(R"({"cash_entries":[{"id":"c7"}]})"), " c7 ", "").recordId,
              "c7");
}

TEST(LocalChangeDescriptionTest, PeriodsAreWrittenInLocalTime) {
    // The tests run in a fixed time zone (UTC+3).
    EXPECT_EQ(formatChangePeriod(Json::parse(R"({"start_time":"2026-05-01T07:05:00Z"})")), "с 01.05.2026 10:05");
    // With one end only, a preposition replaces the dash. 09:00 UTC becomes 12:00 local time.
    EXPECT_EQ(formatChangePeriod(Json::parse(R"({"end_time":"2026-05-01T09:00:00Z"})")), "до 01.05.2026 12:00");
    EXPECT_EQ(
        formatChangePeriod(Json::parse(R"({"start_time":"2026-05-01T07:05:00Z","end_time":"2026-05-02T09:00:00Z"})")),
        "01.05.2026 10:05 — 02.05.2026 12:00");
    // A time that cannot be parsed gives an empty period, not an error or the raw text.
    EXPECT_EQ(formatChangePeriod(Json::parse(R"({"start_time":"вчера"})")), "");
}

// Gives each test its own database in a temporary directory and helpers that insert one row per
// call. The minute argument sets the row's time within 08:00 to 08:59, and with it the place in
// newest-first results, so it must stay between 0 and 59.
class RecordLocalChangesTest : public nurv::testing::TempDirTest {
protected:
    void SetUp() override {
        // The temporary directory has to exist before a location inside it is built, and the
        // database must be open before any helper inserts a row.
        TempDirTest::SetUp();
        location_ = testing::dataLocationIn(tempDir());
        database_ = std::make_unique<MainDatabase>(location_);
        db_ = database_->open();
    }
    void queue(const std::string& table, const std::string& rowId, const Json& payload, int minute) {
        // Static, so ids stay distinct over all calls in the process, whichever test makes them.
        static int sequence = 0;
        const std::string time =
            "2026-05-01T08:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00Z";
        db_->execute(
            "INSERT INTO outbox_operations (id, device_id, operation_type, table_name, row_id, payload_json, "
            "status, created_at, updated_at) VALUES (?, 'dev', 'upsert', ?, ?, ?, 'Pending', ?, ?)",
            {"op-" + std::to_string(++sequence), table, rowId, payload.dump(), time, time});
    }
    void photo(const std::string& localId, int minute) {
        const std::string time =
            "2026-05-01T08:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00Z";
        db_->execute(
            "INSERT INTO client_photo_outbox (local_id, client_id, filename, mime_type, data_url, photo_kind, "
            "status, created_at, updated_at, attempt_count) VALUES (?, 5, 'a.jpg', 'image/jpeg', 'data:x', "
            "'face', 'Pending', ?, ?, 0)",
            {localId, time, time});
    }
    void event(const std::string& type, const std::string& id, const std::string& operation, const Json& payload,
               int minute, const std::string& status = "Pending") {
        // Used for both the event id and local_sequence, so events inserted later also have the
        // higher sequence number.
        static int sequence = 0;
        ++sequence;
        const std::string time = stamp(minute);
        // Only Rejected events get an error and a server response; the others get null in both
        // columns. The response is a JSON string holding text, not a parsed object, so it is
        // stored exactly as written.
        db_->execute(
            "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, operation, payload_json, payload_hash, "
            "status, created_at, updated_at, local_sequence, last_error, server_response_json) VALUES "
            "(?, ?, ?, ?, ?, 'h', ?, ?, ?, ?, ?, ?)",
            {"ev-" + std::to_string(sequence), type, id, operation, payload.dump(), status, time, time,
             static_cast<std::int64_t>(sequence), status == "Rejected" ? Json("нет смены") : Json(),
             status == "Rejected" ? Json(R"({"error":"shift_closed"})") : Json()});
    }
    // Takes the payload as raw text, unlike event(), so that a test can store a row that is not
    // valid JSON.
    void cached(const std::string& type, const std::string& id, const std::string& payload,
                const std::string& operation = "upsert") {
        db_->execute(
            "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, operation, cached_at) VALUES "
            "(?, ?, ?, ?, '2026-05-01T08:00:00Z')",
            {type, id, payload, operation});
    }
    // Pads the minute to two digits, so 5 gives 2026-05-01T08:05:00Z.
    static std::string stamp(int minute) {
        return "2026-05-01T08:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00Z";
    }
    std::vector<LocalChangeEntry> collectNext(const std::string& area, const std::string& id = {},
                                              const std::string& type = {}) {
        // The current time is passed as a fixed value, so results do not depend on the real clock.
        // It lies after every row the helpers can insert.
        return collectRecordLocalChanges(location_, BackendKind::next, area, id, type,
                                         *Instant::parseIso8601("2026-05-01T12:00:00Z"));
    }
    std::vector<LocalChangeEntry> collect(const std::string& area, const std::string& id = {}) {
        return collectRecordLocalChanges(location_, BackendKind::legacy, area, id, "cash_operations",
                                         *Instant::parseIso8601("2026-05-01T12:00:00Z"));
    }
    static std::vector<std::string> summaries(const std::vector<LocalChangeEntry>& entries) {
        std::vector<std::string> out;
        for (const LocalChangeEntry& e : entries) out.push_back(e.summary);
        return out;
    }

    AppDataLocation location_;
    std::unique_ptr<MainDatabase> database_;
    std::shared_ptr<SqliteDatabase> db_;
};

// The underscore and percent sign are LIKE wildcards in SQL, and the ids here contain them on
// purpose. If they were not taken literally, "a_1" would also match "ab1" in the third row, and
// "a%1" would match the first two rows.
TEST_F(RecordLocalChangesTest, RecordIdMatchesItsRowAndPayloadsNamingItLiterally) {
    // This row matches through its row id, the next one only through its payload. The rentals row
    // is returned although the area word names expenses, so a record id reaches beyond the area's
    // tables.
    queue("expense", "a_1", Json{{"type", "expense"}, {"category", "Аренда"}}, 1);
    queue("rentals", "r9", Json{{"note", "see a_1"}, {"name", "Упоминание"}}, 2);
    queue("rentals", "r10", Json{{"note", "ab1 a%1"}, {"name", "Похожее"}}, 3);
    // A legacy table is described as a generic change (the entity type is not used).
    EXPECT_EQ(summaries(collect("расход #1", " a_1 ")), (std::vector<std::string>{"Упоминание", "Изменение данных"}));
    EXPECT_EQ(summaries(collect("расход #1", "a%1")), (std::vector<std::string>{"Похожее"}));
}

TEST_F(RecordLocalChangesTest, AreaFiltersTablesAndOnlyClientsListPhotos) {
    // Even numbers go to clients and odd ones to income: 18 client rows and 17 income rows, with
    // the row number as the minute.
    for (int i = 0; i < 35; ++i)
        queue(i % 2 == 0 ? "clients" : "income", "x" + std::to_string(i), Json{{"name", "n" + std::to_string(i)}}, i);
    photo("p1", 59);
    photo("p2", 0);
    const std::vector<LocalChangeEntry> all = collect("");
    // The 35 rows are cut to 30. The photo at minute 59 would come first if it were listed, so n34
    // in front shows that photos stay out without the clients area.
    EXPECT_EQ(all.size(), 30u);
    EXPECT_EQ(all.front().summary, "n34");
    const std::vector<LocalChangeEntry> clients = collect("клиенты");
    ASSERT_EQ(clients.size(), 20u);  // 18 client rows and 2 photos, newest first
    EXPECT_EQ(clients.front().actionKey, "client.photo");
    EXPECT_EQ(clients.front().summary, "клиент #5 · файл: a.jpg");
    // The photo p2 shares minute 0 with the oldest client row and is placed after it.
    EXPECT_EQ(clients.back().actionKey, "client.photo");
    const std::vector<LocalChangeEntry> cash = collect("касса");
    EXPECT_EQ(cash.size(), 17u);
    for (const LocalChangeEntry& e : cash) EXPECT_EQ(e.sectionKey, "income");
}

// Type and operation are trimmed and lowercased before the key is built. UPDATE becomes patch, and
// a delete gives table.delete whatever its type. An empty type is written as next; an empty
// operation counts as upsert when there is a type and as operation when there is none.
TEST(OutboxEventActionKeyTest, TypeAndOperationGiveTheKey) {
    struct Case {
        const char* type;
        const char* operation;
        const char* key;
    };
    const std::vector<Case> cases = {
        {"clients", "upsert", "clients.upsert"},
        {" Rentals ", "UPDATE", "rentals.patch"},
        {"bikes", " delete ", "table.delete"},
        {"", "upsert", "next.upsert"},
        {"", "", "next.operation"},
        {"repairs", "", "repairs.upsert"},
    };
    for (const Case& c : cases) {
        OutboxEventRecord event;
        event.entity_type = c.type;
        event.operation = c.operation;
        EXPECT_EQ(outboxEventActionName(event), c.key) << c.type << "/" << c.operation;
    }
}

// Adds a small linked set of cached records and queued events for the next backend: booking bk1
// belongs to client c1 and point p1, and its bikes are reached through booking_items.
class NextLocalChangesTest : public RecordLocalChangesTest {
protected:
    void SetUp() override {
        // Opens the database that the inserts below write to.
        RecordLocalChangesTest::SetUp();
        cached("points", "p1", R"({"name":"Центр"})");
        // The full name is empty, so the client has to be named from the name field.
        cached("clients", "c1", R"({"full_name":"","name":"Ольга"})");
        // An unreadable cache row, present in each test of this fixture, must not stop the other
        // names from being found.
        cached("clients", "c2", "not json");
        // One bike is cached under bikes and the other under inventory, so a booked bike's name
        // has to be found under either type.
        cached("bikes", "b1", R"({"model":"Stels"})");
        cached("inventory", "b2", R"({"title":"Шлем"})");
        cached("booking_items", "bi1", R"({"booking_id":"bk1","bike_id":"b1"})");
        // A cached row whose operation is delete stands for a removed item, so its bike must not
        // appear in the booking.
        cached("booking_items", "bi2", R"({"booking_id":"bk1","bike_id":"b1x"})", "delete");
        event("booking_items", "bi3", "upsert", Json{{"booking_id", "bk1"}, {"bike_id", "b2"}}, 1);
        // The note is the only link between this event and c1, which lets the record test check
        // matches by mention.
        event("rentals", "r1", "delete", Json{{"note", "за c1"}}, 2);
        event("clients", "c1", "update", Json{{"name", "Ольга"}, {"comment", "новый телефон"}}, 3);
        event("cash_operations", "cx1", "upsert",
              Json{{"type", "expense"}, {"category", "Аренда"}, {"amount", 500}, {"point_id", "p1"}}, 4, "Rejected");
        event("bookings", "bk1", "upsert", Json{{"client_id", "c1"}, {"point_id", "p1"}}, 5);
    }
};

TEST_F(NextLocalChangesTest, BookingsNameTheirClientAndBookedBikes) {
    const std::vector<LocalChangeEntry> bookings = collectNext("брони");
    // The queued booking_items event adds a bike to the booking's summary but is not an entry of
    // its own in this area.
    ASSERT_EQ(bookings.size(), 1u);
    EXPECT_EQ(bookings[0].actionKey, "bookings.upsert");
    EXPECT_EQ(bookings[0].sectionKey, "bookings");
    // The deleted cache item's bike is not listed; the queued one is.
    EXPECT_EQ(bookings[0].summary, "Бронь: Ольга · Stels, Шлем");
    EXPECT_EQ(bookings[0].dataText, "Центр");
    EXPECT_EQ(bookings[0].source, LocalChangeSource::outboxEvent);
    EXPECT_EQ(bookings[0].time, *Instant::parseIso8601(stamp(5)));
}

TEST_F(NextLocalChangesTest, CashOperationsTakeTheirDirectionAndKeepTheRefusal) {
    const std::vector<LocalChangeEntry> cash = collectNext(" Касса ");
    ASSERT_EQ(cash.size(), 1u);
    // The payload's type, expense, replaces cash_operations in both the action key and the
    // section.
    EXPECT_EQ(cash[0].actionKey, "expense.upsert");
    EXPECT_EQ(cash[0].sectionKey, "expense");
    EXPECT_EQ(cash[0].status, "Rejected");
    EXPECT_EQ(cash[0].errorText, std::optional<std::string>("нет смены"));
    EXPECT_EQ(cash[0].errorDetail, std::optional<std::string>(R"({"error":"shift_closed"})"));
}

TEST_F(NextLocalChangesTest, RecordMatchesItsEventsAndMentionsNewestFirstWithPhotos) {
    photo("ph1", 4);
    std::vector<std::string> keys;
    // Id and type are passed with spaces around them and must be trimmed. The expected order
    // follows minutes 5, 4, 3 and 2; the cash event, also at minute 4, does not mention c1 and is
    // left out.
    for (const LocalChangeEntry& e : collectNext("клиенты", " c1 ", " clients ")) keys.push_back(e.actionKey);
    EXPECT_EQ(keys, (std::vector<std::string>{"bookings.upsert", "client.photo", "clients.patch", "table.delete"}));
    // Without a known word every queued event is listed, newest first.
    keys.clear();
    // The photo is still queued but does not appear, because no clients area was asked for.
    for (const LocalChangeEntry& e : collectNext("")) keys.push_back(e.actionKey);
    EXPECT_EQ(keys, (std::vector<std::string>{"bookings.upsert", "expense.upsert", "clients.patch", "table.delete",
                                              "booking_items.upsert"}));
}

}  // namespace
}  // namespace nurv
