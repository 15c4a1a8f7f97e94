/*
 * These tests check the search over local caches: LocalSearchService reads the older tables and
 * next_entity_cache, and searchWorkspace puts matching rentals in front of its hits. The service
 * opens its own MainDatabase on the fixture's data folder, so rows a test inserts through db() are
 * what it finds. ClientSearchRows and EntitySearchRows keep prepared rows between searches and
 * must be refreshed after writes; they are compared with plain SQL, a plain scan or rows read
 * whole. Their reads() and updates() counters show whether a refresh read everything or only the
 * written rows. The rest covers labels, prices and search frequencies kept for the signed-in user.
 */
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/russian_phone.h"
#include "shell/search/local_search_queries.h"
#include "shell/search/local_search_service.h"
#include "shell/search/workspace_search.h"

#include "shell_fixture.h"

#include <sqlite3.h>

#include <functional>
#include <stdexcept>

namespace nurv {
namespace {

// Runs one statement through a second connection to the same file, as
// another part of the program would commit it.
void executeThroughAnotherConnection(SqliteDatabase& db, const char* sql) {
    sqlite3* other = nullptr;
    // Opened without the create flag, so a mistaken path fails here instead of making an empty
    // database. A failed ASSERT leaves only this helper, and the calling test goes on. The plain
    // connection knows just SQLite's built-in functions, so the statement must not use the
    // program's own, such as nurv_lower.
    ASSERT_EQ(sqlite3_open_v2(db.path().string().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
}

class GlobalSearchTest : public testing::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        preferences = std::make_unique<UiPreferenceStore>(*database);
        AppDataLocation location;
        // Points the service at the data folder under the test's temporary directory, so both
        // sides work on the same rows.
        location.buildOverride = (tempDir() / "data").string();
        service = std::make_unique<LocalSearchService>(std::make_unique<MainDatabase>(location), *preferences, clock);
    }
    void TearDown() override {
        // The service was given a reference to the preferences, so it has to go first.
        service.reset();
        preferences.reset();
        ShellTest::TearDown();
    }

    // The normalised phone is a separate argument and is not derived from the displayed one. A
    // test that searches by digits must pass it, and leaving it empty tests the match on the phone
    // as written. The 'now' in the statement is plain text, not a time.
    void addClient(int id, const std::string& last, const std::string& first, const std::string& phone,
                   const std::string& normalized = "") {
        db().execute(
            "INSERT INTO clients (id, last_name, first_name, middle_name, phone, phone_normalized, cached_at) "
            "VALUES (?, ?, ?, '', ?, ?, 'now')",
            {id, last, first, phone, normalized});
    }
    // The payload is stored as given, so a test can put in broken JSON. changedAt decides the
    // order of the hits, and the operation 'delete' marks a row that must not be found. cached_at
    // is the same for all these rows, so it does not break ties.
    void cacheEntity(const std::string& type, const std::string& id, const std::string& payload,
                     const std::string& changedAt = "2026-01-01T00:00:00Z", const std::string& operation = "upsert") {
        db().execute(
            "INSERT INTO next_entity_cache (entity_type, entity_id, payload_json, operation, changed_at, cached_at) "
            "VALUES (?, ?, ?, ?, ?, 'now')",
            {type, id, payload, operation, changedAt});
    }
    std::vector<LocalSearchHit> search(const std::string& query) { return settle(service->searchLocalCaches(query)); }
    static std::vector<std::string> keys(const std::vector<LocalSearchHit>& hits) {
        std::vector<std::string> out;
        for (const auto& hit : hits) out.push_back(hit.key);
        return out;
    }

    std::unique_ptr<UiPreferenceStore> preferences;
    std::unique_ptr<LocalSearchService> service;
};

TEST_F(GlobalSearchTest, ClientsByCyrillicNameInAnyCaseAndByPhoneDigits) {
    addClient(1, "Иванов", "Пётр", "+7 (999) 123-45-67", "+79991234567");
    addClient(2, "Петрова", "Анна", "", "+79990000000");
    addClient(3, "", "", "8 900");
    const auto byName = search("иванов");
    ASSERT_EQ(keys(byName), (std::vector<std::string>{"client:legacy:1"}));
    EXPECT_EQ(byName[0].title, "Иванов Пётр");
    EXPECT_EQ(byName[0].subtitle, "+7 (999) 123-45-67");
    EXPECT_EQ(byName[0].section, "clients");
    EXPECT_EQ(keys(search("ИВАНОВ ПЁТР")), (std::vector<std::string>{"client:legacy:1"}));
    // Only digits reach the normalised phone.
    const auto byDigits = search("+7 999 000");
    // The query's digits, 7999000, are part of 79990000000 but not of 79991234567. Client 2 has no
    // phone as written, so the subtitle falls back to the normalised one.
    ASSERT_EQ(keys(byDigits), (std::vector<std::string>{"client:legacy:2"}));
    EXPECT_EQ(byDigits[0].subtitle, "+79990000000");
    // This client has neither a name nor a normalised phone. It is found by the phone as written,
    // and the title is built from its id.
    EXPECT_EQ(search("8 900").at(0).title, "Клиент #3");
}

TEST_F(GlobalSearchTest, TypedWildcardsMatchOnlyThemselves) {
    addClient(1, "Иванов", "", "");
    addClient(2, "100%_скидка", "", "");
    addClient(3, "a\\b", "", "");
    // Unescaped, both queries would match all three clients. They are two characters long because
    // a shorter query finds nothing anyway and would prove nothing here.
    EXPECT_TRUE(search("%%").empty());
    EXPECT_TRUE(search("__").empty());
    EXPECT_EQ(keys(search("0%_")), (std::vector<std::string>{"client:legacy:2"}));
    EXPECT_EQ(keys(search("a\\")), (std::vector<std::string>{"client:legacy:3"}));
    // The backslash is the escape character itself, so it has to be doubled along with the two
    // wildcards; otherwise a typed backslash would swallow the character after it.
    EXPECT_EQ(escapeLikePattern("a%b_c\\d"), "a\\%b\\_c\\\\d");
}

TEST_F(GlobalSearchTest, ShortQueryFindsNothing) {
    // The client's name would match, so the empty result comes from the length rule. The spaces
    // are trimmed before counting, and the letter counts as one character although it takes two
    // bytes.
    addClient(1, "Я", "", "");
    EXPECT_TRUE(search(" я ").empty());
    EXPECT_TRUE(search("").empty());
}

TEST_F(GlobalSearchTest, FourLegacyHitsSkipTheEntityCache) {
    // Five older rows match and four are shown, so the limit for a kind cuts this table too. Once
    // it is full, even a cached client with a matching name gets no place.
    for (int i = 1; i <= 5; ++i) addClient(i, "Смирнов" + std::to_string(i), "", "");
    cacheEntity("clients", "c-1", R"({"id": "c-1", "full_name": "Смирнов Новый"})");
    EXPECT_EQ(keys(search("смирнов")),
              (std::vector<std::string>{"client:legacy:1", "client:legacy:2", "client:legacy:3", "client:legacy:4"}));
}

TEST_F(GlobalSearchTest, EntityCacheRowsAfterLegacyRowsNewestFirst) {
    addClient(1, "Смирнов", "", "");
    // The spaces around this id end up in the hit's key, while the title is trimmed.
    cacheEntity("clients", "c-old", R"({"id": " c-old ", "full_name": "  Смирнов Старый ", "phone": "1"})",
                "2025-01-01T00:00:00Z");
    // With no id in the payload, the key is taken from the entity_id column.
    cacheEntity("clients", "c-new", R"({"full_name": "смирнов новый"})", "2026-01-01T00:00:00Z");
    // This row and the next are newer than the two that are found. One is marked deleted and the
    // other has no readable payload, so both must be passed over.
    cacheEntity("clients", "c-del", R"({"full_name": "Смирнов Удалён"})", "2026-02-01T00:00:00Z", "delete");
    cacheEntity("clients", "c-bad", "not json", "2026-03-01T00:00:00Z");
    const auto hits = search("СМИРНОВ");
    // The client's id is not trimmed; the same client in both sources is listed twice.
    ASSERT_EQ(keys(hits), (std::vector<std::string>{"client:legacy:1", "client:next:c-new", "client:next: c-old "}));
    EXPECT_EQ(hits[2].title, "Смирнов Старый");
    EXPECT_EQ(hits[2].subtitle, "1");
}

TEST_F(GlobalSearchTest, HitsOfEveryKindInOrderWithTheirTexts) {
    db().execute(
        "INSERT INTO inventory_cache (id, name, category, category_name, point_name, status, size, cached_at) "
        "VALUES (7, ' Stels Рама ', 'city', '', 'Парк', 'Rented', 'L', 'now')");
    db().execute(
        "INSERT INTO parts_cache (id, name, sku, category, point_name, quantity, cached_at) "
        "VALUES (3, 'Рама-болт', 'RB-1', 'крепёж', 'Склад', 2.5, 'now')");
    db().execute(
        "INSERT INTO services_cache (id, name, category, price, cached_at) VALUES (4, 'Правка рамы', 'Рама', 1500, "
        "'now')");
    db().execute(
        "INSERT INTO repair_cache (id, client_name, bike_name, description, status, cached_at) "
        "VALUES (9, 'Орлов', 'Рамный', '', 'repair_ready', 'now')");
    // Without a name or an inventory number the bike is titled "Без названия". It is found by its
    // serial number, which the hit does not show.
    cacheEntity("bikes", "b-1", R"({"name": "", "serial_number": "РАМА-77", "status": "free", "category": "mtb"})");
    cacheEntity("parts", "p-1", R"({"id": "p-1", "name": "Рамка", "qty": "3,50", "price": "99,9"})");
    cacheEntity("services", "s-1", R"({"name": "", "description": "рама", "category": "Сервис"})");
    cacheEntity("repairs", "r-1", R"({"id": 12, "problem_description": "рама", "status": "work"})");
    const auto hits = search("рам");
    std::vector<std::tuple<std::string, std::string, std::string>> seen;
    for (const auto& hit : hits) seen.emplace_back(hit.key, hit.title, hit.subtitle);
    // Kinds follow a fixed order, and within a kind the older table comes before the entity cache.
    // Empty parts of a subtitle are left out together with their separator. Quantities keep a
    // point (2.5 gives 2.50, the text "3,50" gives 3.50), prices use a comma ("99,9" gives 99,90),
    // and whole prices have no decimals. An empty category_name falls back to category.
    const std::vector<std::tuple<std::string, std::string, std::string>> expected = {
        {"inventory:legacy:7", "Stels Рама", "city · Парк · занят"},
        {"inventory:next:b-1", "Без названия", "mtb · доступен"},
        {"part:legacy:3", "Рама-болт", "арт. RB-1 · остаток 2.50 · Склад"},
        {"part:next:p-1", "Рамка", "остаток 3.50 · 99,90 ₽"},
        {"service:legacy:4", "Правка рамы", "Рама · 1 500 ₽"},
        {"service:next:s-1", "Услуга", "Сервис"},
        {"repair:legacy:9", "Ремонт #9", "Орлов · Рамный · готов"},
        {"repair:next:12", "Ремонт 12", "в работе"},
    };
    EXPECT_EQ(seen, expected);
    // The section of a repair is not its key prefix: the key starts with "repair", the section is
    // "workshop".
    EXPECT_EQ(hits[6].section, "workshop");
}

// A bike without a name is named as the inventory list names it: by its
// inventory number, else "Без названия"; never by its identifier.
TEST_F(GlobalSearchTest, ABikeWithoutANameIsNamedByItsInventoryNumberNotItsIdentifier) {
    const struct {
        const char* payload;
        const char* title;
    } cases[] = {
        {R"({"name": " ", "inventory_number": 7, "category": "Горный"})", "Инвентарный № 007"},
        {R"({"name": "", "inventory_number": "1234", "category": "Горный"})", "Инвентарный № 1234"},
        {R"({"inventory_number": 0, "category": "Горный"})", "Без названия"},
        {R"({"category": "Горный"})", "Без названия"},
        {R"({"name": " Stels ", "inventory_number": 7, "category": "Горный"})", "Stels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        // The cases reuse one type and id, so the previous row has to go before the next is added.
        db().execute("DELETE FROM next_entity_cache");
        cacheEntity("bikes", "5eed000b-0000-4000-8000-000000000001", c.payload);
        // The query matches the category, which all the payloads share; the unnamed bikes have no
        // name to be found by.
        const auto hits = search("горн");
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].title, c.title);
    }
}

// A repair the server keeps under an identifier is named by its work, else
// its problem, never by the identifier a person does not know it by.
TEST_F(GlobalSearchTest, ARepairFromTheServerIsNamedByItsWorkNotItsIdentifier) {
    // Four repairs with falling dates, so the expected list below reads from a to d. The line
    // break inside the first problem text must come out as a single space in the title.
    cacheEntity("repairs", "a",
                R"({"id": "5eed000d-0000-4000-8000-000000000001", "problem_description": " Скрипит\n каретка ",
                    "bike_description": "Stern Energy", "status": "new"})",
                "2026-01-04T00:00:00Z");
    cacheEntity("repairs", "b",
                R"({"id": "5eed000d-0000-4000-8000-000000000002", "problem_description": "Не тормозит",
                    "work_description": "Замена колодок", "status": "in_progress"})",
                "2026-01-03T00:00:00Z");
    cacheEntity("repairs", "c", R"({"id": "5eed000d-0000-4000-8000-000000000003", "status": "ready"})",
                "2026-01-02T00:00:00Z");
    cacheEntity("repairs", "d", R"({"id": "5eed000d", "problem_description": "Восьмёрка"})", "2026-01-01T00:00:00Z");
    // The query is the beginning of the identifiers: a repair can be found by its id even though
    // the title must not show it.
    const auto hits = search("5eed000d");
    std::vector<std::pair<std::string, std::string>> seen;
    for (const auto& hit : hits) seen.emplace_back(hit.title, hit.subtitle);
    // Work text wins over problem text, as the second repair has both. With neither, the bare word
    // remains, and a missing status leaves the subtitle empty. A plain number is treated
    // differently: the repair with id 12 in the test of all kinds is titled by that number in
    // spite of its problem text.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Ремонт: Скрипит каретка", "Stern Energy · в работе"},
        {"Ремонт: Замена колодок", "в работе"},
        {"Ремонт", "готов"},
        {"Ремонт: Восьмёрка", ""},
    };
    EXPECT_EQ(seen, expected);
    for (const auto& hit : hits) EXPECT_EQ(hit.title.find("5eed"), std::string::npos) << hit.title;
}

TEST_F(GlobalSearchTest, BrokenLegacyTableStillSearchesTheEntityCache) {
    // The query on the missing table fails. That failure must stay within its own source: it may
    // neither reach the caller nor keep the entity cache from being searched.
    db().execute("DROP TABLE parts_cache");
    cacheEntity("parts", "p-1", R"({"name": "Цепь"})");
    EXPECT_EQ(keys(search("цепь")), (std::vector<std::string>{"part:next:p-1"}));
}

TEST(LocalSearchTextsTest, NumberAndStatusTextsTable) {
    EXPECT_EQ(searchPriceText(Json(1500)), "1 500 ₽");
    EXPECT_EQ(searchPriceText(Json(12.5)), "12,50 ₽");
    EXPECT_EQ(searchPriceText(Json("7,25")), "7,25 ₽");
    // A price that is no number is left out, while a quantity in words is shown as it stands, as
    // "много" shows below.
    EXPECT_EQ(searchPriceText(Json("бесплатно")), "");
    EXPECT_EQ(searchPriceText(Json()), "");
    // Past the bound of money: no price, never hundreds of digits.
    EXPECT_EQ(searchPriceText(Json(1e300)), "");
    EXPECT_EQ(searchQuantityText(Json("много")), "много");
    EXPECT_EQ(searchQuantityText(Json(4.0)), "4");
    EXPECT_EQ(inventoryStatusLabel(" IN_REPAIR "), "в ремонте");
    // Statuses are trimmed and lower-cased before the lookup. An unknown one is shown in that
    // cleaned form instead of being dropped, so " lost " gives "lost".
    EXPECT_EQ(inventoryStatusLabel(" lost "), "lost");
    EXPECT_EQ(repairStatusLabel("In Work"), "в работе");
    EXPECT_EQ(repairStatusLabel("done"), "закрыт");
    // A server's stage word is named as the rest of the program names it.
    EXPECT_EQ(repairStatusLabel(" new "), "в работе");
    EXPECT_EQ(repairStatusLabel("accepted"), "в работе");
    EXPECT_EQ(repairStatusLabel("  "), "");
    EXPECT_EQ(repairStatusLabel("cancelled"), "отменен");
    EXPECT_EQ(repairStatusLabel(" Ждёт запчасть "), "ждёт запчасть");
}

// All the items get the same phone, so a test that searches rentals by phone must set its own
// number, as the one on phone forms does.
RentalRecord rentalItem(const std::string& group, const std::string& client, const std::string& bike) {
    RentalRecord record;
    record.group_id = group;
    record.client_name = client;
    record.client_phone = "+7 999";
    record.inventory_name = bike;
    return record;
}

TEST_F(GlobalSearchTest, WorkspaceSearchPutsMatchingRentalsFirst) {
    addClient(1, "Иванов", "", "");
    // Three items share g-1 and must become one result with their bikes in list order. The item
    // with the blank group also matches the name but has nothing to open it by, so it is left out.
    const std::vector<RentalRecord> rentals = {
        rentalItem("g-1", "Иванов Пётр", "Stels 1"), rentalItem("g-2", "Сидоров", "Forward"),
        rentalItem("g-1", "Иванов Пётр", "Stels 2"), rentalItem(" ", "Иванов без id", "Stels 3"),
        rentalItem("g-1", "Иванов Пётр", "Stels 4"),
    };
    const auto results = settle(searchWorkspace(rentals, rentalGroupIdentifier, *service, "ИВАНОВ"));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].kind, Nurv3SearchKind::rental);
    EXPECT_EQ(results[0].key, "g-1");
    EXPECT_EQ(results[0].title, "Иванов Пётр");
    EXPECT_EQ(results[0].subtitle, "Катается · Stels 1, Stels 2, Stels 4");
    // A rental result carries no cache hit, while a client result does. Code that reads hit must
    // look at the kind or test the optional first.
    EXPECT_FALSE(results[0].hit.has_value());
    EXPECT_EQ(results[1].kind, Nurv3SearchKind::client);
    EXPECT_EQ(results[1].key, "client:legacy:1");
    ASSERT_TRUE(results[1].hit.has_value());

    // A rental item without an identifier never fails the search.
    EXPECT_EQ(settle(searchWorkspace(rentals, rentalGroupIdentifier, *service, "Forward")).at(0).key, "g-2");
    EXPECT_EQ(settle(searchWorkspace(rentals, rentalGroupIdentifier, *service, "ничего")),
              (std::vector<WorkspaceSearchResult>{searchPlaceholderResult()}));
    // Too short a query gives an empty list. The placeholder is kept for a real query that found
    // nothing, so the two cases can be told apart.
    EXPECT_TRUE(settle(searchWorkspace(rentals, rentalGroupIdentifier, *service, " и ")).empty());
}

TEST_F(GlobalSearchTest, AtMostFiveRentalGroups) {
    std::vector<RentalRecord> rentals;
    // Seven groups with one item each all match, so the five that remain show a limit on groups.
    for (int i = 0; i < 7; ++i) rentals.push_back(rentalItem("g" + std::to_string(i), "Клиент", "Stels"));
    EXPECT_EQ(matchActiveRentals(rentals, rentalGroupIdentifier, "stels").size(), 5u);
}

// "е" and "ё" find each other both ways, and a phone typed with the
// domestic 8 finds the stored +7 form, in every place the search looks.
TEST_F(GlobalSearchTest, YoAndDomesticPhoneFindTheirOtherForms) {
    addClient(1, "Семёнов", "Пётр", "+7 999 123-45-67", "+79991234567");
    addClient(2, "Семенов", "Петр", "8 (916) 555-00-11", "+79165550011");
    cacheEntity("clients", "c-1", R"({"id": "c-1", "full_name": "Алёшин Артём", "phone": "+7 903 777 12 34"})");
    cacheEntity("repairs", "r-1", R"({"id": "r-1", "client_name": "Фёдоров", "client_phone": "+7 905 111 22 33"})");
    db().execute(
        "INSERT INTO inventory_cache (id, name, category, category_name, point_name, status, size, cached_at) "
        "VALUES (7, 'Трёхколёсный', '', '', '', 'free', '', 'now')");
    // The folding of ё applies to matching, not to sorting. Names are sorted by their stored
    // bytes, where е comes before ё, so client 2 stands ahead of client 1 whichever way the name
    // is typed. A typed 8 999 123 is also tried as 7999123, which is part of 79991234567; 8 000
    // 000 finds nothing in either form.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"семенов", {"client:legacy:2", "client:legacy:1"}},
        {"СЕМЁНОВ", {"client:legacy:2", "client:legacy:1"}},
        {"петр", {"client:legacy:2", "client:legacy:1"}},
        {"пётр", {"client:legacy:2", "client:legacy:1"}},
        {"8 (999) 123", {"client:legacy:1"}},
        {"8 916 555", {"client:legacy:2"}},
        {"+7 916 555", {"client:legacy:2"}},
        {"алешин", {"client:next:c-1"}},
        {"артем", {"client:next:c-1"}},
        {"8 903 777", {"client:next:c-1"}},
        {"федоров", {"repair:next:r-1"}},
        {"8 (905) 111-22", {"repair:next:r-1"}},
        {"трехколесный", {"inventory:legacy:7"}},
        {"8 000 000", {}},
    };
    for (const auto& [query, expected] : cases) EXPECT_EQ(keys(search(query)), expected) << query;

    // Rentals come from a list in memory and not from the service, so the same folding of letters
    // and phones has to be checked for them separately.
    std::vector<RentalRecord> withPhone = {rentalItem("g-1", "Семёнов Пётр", "Stels 1")};
    withPhone[0].client_phone = "+7 999 123-45-67";
    for (const char* query : {"семенов", "петр", "8 999 123"})
        EXPECT_EQ(matchActiveRentals(withPhone, rentalGroupIdentifier, query).size(), 1u) << query;
    EXPECT_TRUE(matchActiveRentals(withPhone, rentalGroupIdentifier, "8 916").empty());
}

TEST_F(GlobalSearchTest, SearchFrequenciesPerUser) {
    // Nobody signed in: nothing is stored.
    settle(service->recordSearchFrequency("велосипед"));
    // The key names user u7, who is bound only below. Without a bound user there is nobody to
    // count for.
    EXPECT_FALSE(meta("ui.user.u7.global_search.frequency.v1").has_value());

    preferences->bindPreferenceUser(std::string("u7"));
    // The spaces are trimmed and collapsed, so this text and the next count as one entry. The
    // single letter after them is too short and leaves no entry.
    settle(service->recordSearchFrequency("  велосипед   stels "));
    clock.advance(std::chrono::seconds(5));
    settle(service->recordSearchFrequency("велосипед stels"));
    settle(service->recordSearchFrequency("x"));
    const Json stored = Json::parse(meta("ui.user.u7.global_search.frequency.v1").value());
    // The time is in milliseconds. The clock started at midnight on 1 January 2026, 1767225600000,
    // and the five seconds before the second search give 1767225605000.
    EXPECT_EQ(stored, (Json{{"велосипед stels", {{"count", 2}, {"last_used", 1767225605000}}}}));
}

TEST_F(GlobalSearchTest, ThirtyFirstTextEvictsTheLowestCountThenTheLeastRecent) {
    preferences->bindPreferenceUser(std::string("u7"));
    Json seeded = Json::object();
    for (int i = 0; i < 30; ++i) {
        // Only text5 and text6 have a count of 1, and text5 was used one millisecond earlier. It
        // is the one to go when the thirty-first text arrives.
        seeded["text" + std::to_string(i)] = {{"count", i == 5 || i == 6 ? 1 : 3}, {"last_used", 1000 + i}};
    }
    putMeta("ui.user.u7.global_search.frequency.v1", seeded.dump());
    settle(service->recordSearchFrequency("новый"));
    const auto entries = readSearchFrequencies(preferences->readUserViewPreference(kSearchFrequencyPreference).value());
    ASSERT_EQ(entries.size(), 30u);
    const auto has = [&](const std::string& text) {
        return std::any_of(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == text; });
    };
    EXPECT_TRUE(has("новый"));
    EXPECT_TRUE(has("text6"));
    EXPECT_FALSE(has("text5"));

    // When the 30 others all count more, the new text goes at once.
    settle(service->recordSearchFrequency("новый"));
    settle(service->recordSearchFrequency("text6"));
    settle(service->recordSearchFrequency("text6"));
    settle(service->recordSearchFrequency("ещё"));
    const auto after = readSearchFrequencies(preferences->readUserViewPreference(kSearchFrequencyPreference).value());
    EXPECT_FALSE(std::any_of(after.begin(), after.end(), [](const auto& entry) { return entry.first == "ещё"; }));
}

TEST_F(GlobalSearchTest, FrequentQueriesAreTheFiveMostCounted) {
    preferences->bindPreferenceUser(std::string("u7"));
    // With nothing stored yet the answer is an empty list, not an error.
    EXPECT_TRUE(settle(service->frequentSearchTerms()).empty());
    // Higher counts come first, and equal counts are ordered by the later use: c3 before b3, and
    // f1 before a1, which as sixth falls off the end. The entry that is a bare number is skipped.
    putMeta("ui.user.u7.global_search.frequency.v1", Json{{"a1", {{"count", 1}, {"last_used", 9}}},
                                                          {"b3", {{"count", 3}, {"last_used", 1}}},
                                                          {"c3", {{"count", 3}, {"last_used", 2}}},
                                                          {"d2", {{"count", 2}, {"last_used", 5}}},
                                                          {"e5", {{"count", 5}, {"last_used", 0}}},
                                                          {"f1", {{"count", 1}, {"last_used", 10}}},
                                                          {"bad", 7}}
                                                         .dump());
    EXPECT_EQ(settle(service->frequentSearchTerms()), (std::vector<std::string>{"e5", "c3", "b3", "d2", "f1"}));
}

// The clients the search's LIKE conditions select, in its order: the
// reference the prepared rows must agree with.
std::vector<std::int64_t> clientsByLike(SqliteDatabase& db, const std::string& query) {
    // The digits are matched on their own against the normalised phone. With no digits in the
    // query the pattern would be '%%' and match all clients, which the (? <> '') test in the
    // statement prevents.
    std::string digits;
    for (char c : query) {
        if (c >= '0' && c <= '9') digits += c;
    }
    // A typed phone's leading 8 is read as 7 as well.
    std::string domestic = digits;
    if (typedPhoneDigitForms(query).size() > 1) domestic = typedPhoneDigitForms(query).back();
    std::vector<std::int64_t> ids;
    // Names are lower-cased and folded on both sides. The phone as written is compared with the
    // query as typed, where SQLite's LIKE ignores the case of Latin letters only: "ext" finds "EXT
    // 12". Digits can go into a pattern unescaped because none of them is a wildcard.
    for (const Json& row :
         db.query("SELECT id FROM clients WHERE replace(nurv_lower(trim(COALESCE(last_name, '') || ' ' || "
                  "COALESCE(first_name, '') || ' ' || COALESCE(middle_name, ''))), 'ё', 'е') LIKE ? ESCAPE '\\' OR "
                  "COALESCE(phone, '') LIKE ? ESCAPE '\\' OR (? <> '' AND (replace(COALESCE(phone_normalized, ''), "
                  "'+', '') LIKE '%' || ? || '%' OR replace(COALESCE(phone_normalized, ''), '+', '') LIKE '%' || ? || "
                  "'%')) ORDER BY last_name ASC, first_name ASC, id ASC",
                  SqlParams{Json("%" + escapeLikePattern(foldYo(toLowerText(query))) + "%"),
                            Json("%" + escapeLikePattern(query) + "%"), Json(digits), Json(digits), Json(domestic)})) {
        ids.push_back(row["id"].get<std::int64_t>());
    }
    return ids;
}

TEST_F(GlobalSearchTest, PreparedClientRowsFindWhatTheLikeConditionsFind) {
    // The rows cover names in mixed case, an empty last name, wildcard characters, a backslash, a
    // non-ASCII Latin letter, a phone with letters in it, and phones in both forms. The expected
    // ids come from the plain query, so a new client needs no change to the list of queries.
    addClient(1, "Иванов", "Пётр", "+7 (999) 123-45-67", "+79991234567");
    addClient(2, "иванова", "Анна", "EXT 12", "+79160000012");
    addClient(3, "Ёлкин", "", "", "");
    addClient(4, "100%_скидка", "", "", "");
    addClient(5, "a\\b", "Zoë", "", "");
    addClient(6, "", "Иван", "8 900", "");
    addClient(7, "Белов", "Иван", "+7 999 000", "+7999000");
    db().execute("UPDATE clients SET middle_name = 'Петрович' WHERE id = 1");
    const std::vector<std::string> queries = {"иван",       "ИВАН",  "ов п",  "н ан",     "ёл",      "ЁЛКИН",
                                              "ext",        "Ext 1", "7999",  "+7 916",   "%_",      "0%_",
                                              "a\\",        "zoë",   "ZOË",   "ПЕТРОВИЧ", "8 9",     "ов пётр петрович",
                                              "нет такого", "ел",    "ЕЛКИН", "ов петр",  "8 999 1", "8 (916) 000"};
    // The table as the schema makes it, and one with a value of another
    // type (a blob middle name), which SQLite itself sorts.
    for (const bool otherType : {false, true}) {
        if (otherType)
            db().execute("UPDATE clients SET middle_name = x'd0bfd0b5d182d180d0bed0b2d0b8d187' WHERE id = 1");
        // A new object in each pass, so that the second pass reads the table whole with the blob
        // in it and does not go on from the first pass's rows.
        ClientSearchRows rows;
        rows.refresh(database->open());
        ASSERT_EQ(rows.size(), 7u);
        for (const std::string& query : queries) {
            const std::vector<std::int64_t> expected = clientsByLike(db(), query);
            EXPECT_EQ(rows.matching(query, 10), expected) << query << " " << otherType;
            // The limit keeps the first rows in the same order.
            const std::vector<std::int64_t> first(
                expected.begin(),
                expected.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(expected.size(), 2)));
            EXPECT_EQ(rows.matching(query, 2), first) << query << " " << otherType;
        }
        // The client without a last name comes first, then Белов. Иванов stands before иванова
        // because sorting is by bytes and capitals come first, although matching ignores case.
        // This fixed list also guards against the reference query and the prepared rows going
        // astray together.
        EXPECT_EQ(rows.matching("иван", 10), (std::vector<std::int64_t>{6, 7, 1, 2}));
        EXPECT_EQ(rows.matching("ПЕТРОВИЧ", 10), (std::vector<std::int64_t>{1}));
    }
}

TEST_F(GlobalSearchTest, PreparedClientRowsAreReadAgainOnlyAfterAChange) {
    addClient(1, "Иванов", "", "");
    // Not const, because the last case closes this connection and puts a new one in its place; the
    // lambdas capture the variable by reference and see the change.
    std::shared_ptr<SqliteDatabase> connection = database->open();
    ClientSearchRows rows;
    rows.refresh(connection);
    const auto writeThroughAnotherConnection = [&] {
        executeThroughAnotherConnection(*connection, "UPDATE clients SET last_name = 'Иваненко' WHERE id = 1");
    };
    const struct {
        const char* change;
        std::function<void()> apply;
        bool readAgain;
        bool updated = false;  // only the written rows read
    } cases[] = {
        {"nothing", [] {}, false},
        {"a read", [&] { db().query("SELECT COUNT(*) FROM clients"); }, false},
        {"a write to another table", [&] { cacheEntity("clients", "c-1", R"({"full_name": "Иванов"})"); }, false},
        {"a row of this connection", [&] { addClient(2, "Иванова", "", ""); }, false, true},
        {"a commit of another connection", writeThroughAnotherConnection, true},
        {"the schema", [&] { db().execute("CREATE INDEX clients_phone_only ON clients (phone)"); }, true},
        {"a new connection",
         [&] {
             connection->close();
             connection = database->open();
         },
         true},
    };
    for (const auto& c : cases) {
        const std::size_t before = rows.reads();
        const std::size_t updatesBefore = rows.updates();
        c.apply();
        rows.refresh(connection);
        // The second refresh has nothing new to read. The differences below must therefore be 1 at
        // most; 2 would mean that a refresh forgets what it has just seen.
        rows.refresh(connection);
        EXPECT_EQ(rows.reads() - before, c.readAgain ? 1u : 0u) << c.change;
        EXPECT_EQ(rows.updates() - updatesBefore, c.updated ? 1u : 0u) << c.change;
    }
    EXPECT_EQ(rows.matching("иван", 10), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(rows.matching("иваненко", 10), (std::vector<std::int64_t>{1}));
}

// After each write of this connection the rows brought up to date row by
// row hold what rows read whole from the table hold, in the same order:
// renames that move a row, new and deleted rows, a changed id, phone or
// middle name, several rows in one transaction, a rolled-back write, and a
// value of another type (then read whole).
TEST_F(GlobalSearchTest, RowsUpdatedRowByRowEqualRowsReadWhole) {
    addClient(1, "Иванов", "Пётр", "+7 (999) 123-45-67", "+79991234567");
    addClient(2, "Белов", "Иван", "8 900", "");
    addClient(3, "Ёлкин", "", "", "");
    addClient(4, "Иванов", "Анна", "+7 916", "+7916");
    const std::shared_ptr<SqliteDatabase> connection = database->open();
    ClientSearchRows rows;
    rows.refresh(connection);
    const struct {
        const char* change;
        std::function<void()> apply;
        bool readWhole;
    } writes[] = {
        {"a rename to the front", [&] { db().execute("UPDATE clients SET last_name = 'Аксенов' WHERE id = 4"); },
         false},
        {"a rename to the end", [&] { db().execute("UPDATE clients SET last_name = 'Яшин' WHERE id = 2"); }, false},
        {"a new row among equal names", [&] { addClient(5, "Иванов", "Пётр", "", "+79990000005"); }, false},
        {"a deleted row", [&] { db().execute("DELETE FROM clients WHERE id = 3"); }, false},
        {"a changed id", [&] { db().execute("UPDATE clients SET id = 0 WHERE id = 5"); }, false},
        {"a phone and a middle name",
         [&] { db().execute("UPDATE clients SET phone = 'EXT 12', middle_name = 'Ильич' WHERE id = 1"); }, false},
        {"rows in one transaction",
         [&] {
             connection->transaction([&] {
                 addClient(6, "Ивлев", "", "", "");
                 db().execute("UPDATE clients SET first_name = 'Борис' WHERE id = 4");
             });
         },
         false},
        {"a rolled-back write",
         [&] {
             EXPECT_THROW(connection->transaction([&] {
                 addClient(7, "Ивченко", "", "", "");
                 throw std::runtime_error("undone");
             }),
                          std::runtime_error);
         },
         false},
        {"a value of another type", [&] { db().execute("UPDATE clients SET middle_name = x'd0b0' WHERE id = 2"); },
         true},
    };
    // The empty query matches all the rows, so it compares the complete order; the others check
    // that the texts and phones were brought up to date as well.
    const std::vector<std::string> queries = {"", "иван", "ов п", "ext", "7999", "8 9", "ел", "ильич"};
    for (const auto& w : writes) {
        const std::size_t readsBefore = rows.reads();
        w.apply();
        rows.refresh(connection);
        EXPECT_EQ(rows.reads() - readsBefore, w.readWhole ? 1u : 0u) << w.change;
        // A new object holds no rows yet, so its refresh reads the whole table and serves as the
        // reference for this step.
        ClientSearchRows whole;
        whole.refresh(connection);
        ASSERT_EQ(rows.size(), whole.size()) << w.change;
        for (const std::string& query : queries)
            EXPECT_EQ(rows.matching(query, 100), whole.matching(query, 100)) << w.change << " " << query;
    }
    // Last name, first name, id: the row ids are the ids.
    EXPECT_EQ(rows.matching("", 100), (std::vector<std::int64_t>{4, 0, 1, 6, 2}));
}

// Two readers of the clients on one connection, refreshed at different
// times, each bring their rows up to every write, row by row.
TEST_F(GlobalSearchTest, ReadersOfTheClientsOnOneConnectionEachSeeEveryWrite) {
    addClient(1, "Иванов", "Пётр", "", "");
    const std::shared_ptr<SqliteDatabase> connection = database->open();
    ClientSearchRows first;
    ClientSearchRows second;
    first.refresh(connection);
    second.refresh(connection);
    addClient(2, "Ивлев", "", "", "");
    // Only the first reader refreshes between the two writes. If taking in a change used it up for
    // the whole connection, the second reader would miss client 2.
    first.refresh(connection);
    db().execute("UPDATE clients SET last_name = 'Аксенов' WHERE id = 1");
    second.refresh(connection);
    first.refresh(connection);
    ClientSearchRows whole;
    whole.refresh(connection);
    for (const ClientSearchRows* rows : {&first, &second}) {
        // The one whole read is the first refresh of each. Both writes after it were taken in row
        // by row, even where two of them had piled up.
        EXPECT_EQ(rows->reads(), 1u);
        EXPECT_EQ(rows->matching("", 10), whole.matching("", 10));
    }
    EXPECT_EQ(second.matching("", 10), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(GlobalSearchTest, RowsReadInsideARolledBackWriteAreReadAgainAfterTheNextWrite) {
    addClient(1, "Иванов", "", "");
    const std::shared_ptr<SqliteDatabase> connection = database->open();
    ClientSearchRows rows;
    rows.refresh(connection);
    // A search reads the rows while a write is still open, and the write is
    // rolled back; the next write must not look like the rolled-back one.
    EXPECT_THROW(connection->transaction([&] {
        addClient(2, "Ивлев", "", "");
        rows.refresh(connection);
        // The connection sees its own open write, so the rows now hold client 2, who will never be
        // committed.
        EXPECT_EQ(rows.matching("ив", 10), (std::vector<std::int64_t>{1, 2}));
        throw std::runtime_error("undone");
    }),
                 std::runtime_error);
    addClient(3, "Ивченко", "", "");
    rows.refresh(connection);
    // Client 2 must be gone and client 3 present. Rows taken for current here would still show the
    // rolled-back client and miss the new one.
    EXPECT_EQ(rows.matching("ив", 10), (std::vector<std::int64_t>{1, 3}));
}

TEST_F(GlobalSearchTest, KeystrokesFindClientsWrittenBetweenThem) {
    addClient(1, "Иванов", "", "");
    EXPECT_EQ(keys(search("ив")), (std::vector<std::string>{"client:legacy:1"}));
    addClient(2, "Ивлев", "", "");
    // Both writes come between two searches of the same service: one client appears and the other
    // stops matching, so its kept name must not be used any longer.
    db().execute("UPDATE clients SET last_name = 'Петров' WHERE id = 1");
    EXPECT_EQ(keys(search("ив")), (std::vector<std::string>{"client:legacy:2"}));
    // A dropped table gives no client hits and no failure; the entity cache is still searched.
    db().execute("DROP TABLE clients");
    cacheEntity("clients", "c-1", R"({"id": "c-1", "full_name": "Ивлев Новый"})");
    EXPECT_EQ(keys(search("ив")), (std::vector<std::string>{"client:next:c-1"}));
    // The table made again is read again, and its later writes are seen too.
    db().execute(
        "CREATE TABLE clients (id INTEGER PRIMARY KEY, last_name TEXT, first_name TEXT, middle_name TEXT, phone TEXT, "
        "phone_normalized TEXT, cached_at TEXT)");
    addClient(3, "Ивченко", "", "");
    EXPECT_EQ(keys(search("ив")), (std::vector<std::string>{"client:legacy:3", "client:next:c-1"}));
    addClient(4, "Ивашов", "", "");
    // Ивашов sorts before Ивченко although it was added later, and both stand before the cached
    // client because the older table comes first.
    EXPECT_EQ(keys(search("ив")), (std::vector<std::string>{"client:legacy:4", "client:legacy:3", "client:next:c-1"}));
}

// The entity hits the plain scan of one kind finds: its newest rows that
// are not deleted, each payload decoded, a search field's lower-case text
// holding the query; the first four distinct ids. The reference the
// prepared rows must agree with.
struct EntityScanKind {
    // kind is the name that hits and their keys carry ("client"), type the one in the entity_type
    // column ("clients").
    const char* kind;
    const char* type;
    // Applied by the SQL before any matching, so it bounds the rows looked at and not the hits: a
    // match beyond the newest scanLimit rows is not found.
    int scanLimit;
    std::vector<const char*> fields;
    // False for clients, whose ids keep their spaces in the key; the other kinds listed trim
    // theirs.
    bool trimId;
    // Left null for a kind without a phone, which is then matched by its text fields only.
    const char* phoneField = nullptr;
};

std::vector<std::string> entityKeysByScan(SqliteDatabase& db, const EntityScanKind& kind, const std::string& query) {
    const std::string needle = foldYo(toLowerText(query));
    const std::vector<std::string> phoneForms = typedPhoneDigitForms(query);
    std::vector<std::string> keys;
    for (const Json& row : db.query("SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = ? AND "
                                    "operation <> 'delete' ORDER BY changed_at DESC, cached_at DESC LIMIT ?",
                                    {kind.type, kind.scanLimit})) {
        // Counts distinct keys, so a repeated id does not use up one of the four places.
        if (keys.size() == kLocalSearchHitLimit) break;
        const Json payload = decodeSearchPayload(row["payload_json"]);
        // Fields are compared one at a time, so a query cannot match across the end of one and the
        // start of the next. A missing field is skipped; a number is compared by its text.
        bool matched = std::any_of(kind.fields.begin(), kind.fields.end(), [&](const char* field) {
            const Json* value = findMember(payload, field);
            return value != nullptr && foldYo(toLowerText(jsonTextForm(*value))).find(needle) != std::string::npos;
        });
        const Json* phone = kind.phoneField != nullptr ? findMember(payload, kind.phoneField) : nullptr;
        // A phone is a second way to match, next to the text fields. The stored number is reduced
        // to its canonical digits first, so brackets and spaces on either side do not matter.
        for (const std::string& digits : phoneForms) {
            const std::string stored = phone != nullptr ? canonicalPhoneDigits(jsonTextForm(*phone)) : std::string();
            matched = matched || (!stored.empty() && stored.find(digits) != std::string::npos);
        }
        if (!matched) continue;
        // A missing id and an id of null both fall back to the entity_id column. A numeric id such
        // as 9 becomes its text.
        const Json* payloadId = findMember(payload, "id");
        std::string id =
            payloadId != nullptr && !payloadId->is_null() ? jsonTextForm(*payloadId) : jsonTextForm(row["entity_id"]);
        if (kind.trimId) id = trimText(id);
        const std::string key = std::string(kind.kind) + ":next:" + id;
        // The rows come newest first, so of two rows with one id the newer keeps its place and the
        // older adds nothing. The comparison comes after trimming, since two ids may differ only
        // in spaces.
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    return keys;
}

TEST_F(GlobalSearchTest, PreparedEntityRowsFindWhatThePlainScanFinds) {
    const auto at = [](int minute) {
        return "2026-01-01T00:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00Z";
    };
    cacheEntity("clients", "c-1", R"({"id": "c-1", "full_name": "Иванов Пётр", "phone": "+7 999 111"})", at(1));
    cacheEntity("clients", "c-2", R"({"full_name": "ИВАНОВА", "comment": 12345, "phone": null})", at(2));
    cacheEntity("clients", "c-3", R"({"full_name": "Иванов Удалён"})", at(3), "delete");
    cacheEntity("clients", "c-4", "not json", at(4));
    // It has the id of the first client but a later time, so it must take that client's place and
    // push it out.
    cacheEntity("clients", "c-5", R"({"id": "c-1", "full_name": "Иванов Дубль"})", at(5));
    cacheEntity("clients", "c-6", R"({"id": null, "full_name": "Ёлкин", "document_number": {"series": "45"}})", at(6));
    cacheEntity("clients", "c-7", R"({"full_name": "Иванченко", "referral_source": true})", at(7));
    cacheEntity("clients", "c-8", "[1, 2]", at(8));
    cacheEntity("clients", "c-9", R"({"id": 9, "full_name": "Иванцов", "phone": "8 (999) 555"})", at(9));
    cacheEntity("clients", "c-10", R"({"full_name": "Иваненко"})", at(10));
    cacheEntity("parts", "p-1", R"({"name": "Камера", "sku": 26, "description": "ИВАН-чай"})", at(1));
    cacheEntity("parts", "p-2", R"({"name": " цепь ", "qty": 3})", at(2));
    cacheEntity("parts", "p-3", R"({"id": " p-3 ", "name": "Цепь KMC"})", at(3));
    cacheEntity("parts", "p-4", "{", at(4));
    cacheEntity("repairs", "r-1", R"({"id": 12, "problem_description": "цепь"})", at(1));
    cacheEntity("repairs", "r-2", R"({"status": "Ready", "client_phone": "+7 999"})", at(2));
    // The field lists repeat what the service searches in each kind. When a field is added there,
    // it has to be added here too, or the two sides disagree on queries that match it.
    const std::vector<EntityScanKind> kinds = {
        {"client",
         "clients",
         kLocalSearchScanLimit,
         {"full_name", "phone", "document_number", "comment", "referral_source"},
         false,
         "phone"},
        {"part", "parts", kLocalSearchScanLimit, {"name", "sku", "category", "description"}, true},
        {"repair",
         "repairs",
         kLocalSearchScanLimit,
         {"client_name", "client_phone", "bike_description", "problem_description", "work_description", "status", "id"},
         true,
         "client_phone"},
    };
    const std::vector<std::string> queries = {
        "иван", "ИВАН", "иванов", "123",   "45",   "series", "true", "цепь",        "26",      "+7 999",
        "ёл",   "12",   "p-3",    "READY", "null", "ничего", "ел",   "иванов петр", "8 999 5", "8 (999) 111"};
    for (const std::string& query : queries) {
        const std::vector<LocalSearchHit> hits = search(query);
        for (const EntityScanKind& kind : kinds) {
            std::vector<std::string> found;
            for (const LocalSearchHit& hit : hits) {
                // One search returns hits of all kinds in a row, while the scan covers one kind,
                // so the hits are split before comparing. Their order within the kind is kept and
                // compared.
                if (hit.kind == kind.kind) found.push_back(hit.key);
            }
            EXPECT_EQ(found, entityKeysByScan(db(), kind, query)) << query << " " << kind.kind;
        }
    }
    // The newest first, the deleted row, the broken payloads and the second
    // row of an id left out, four of a kind at most.
    EXPECT_EQ(keys(search("иван")), (std::vector<std::string>{"client:next:c-10", "client:next:9", "client:next:c-7",
                                                              "client:next:c-1", "part:next:p-1"}));
    EXPECT_EQ(keys(search("цепь")), (std::vector<std::string>{"part:next:p-3", "part:next:p-2", "repair:next:12"}));
}

TEST_F(GlobalSearchTest, PreparedEntityRowsAreReadAgainOnlyAfterARowOfTheirKindChanged) {
    cacheEntity("clients", "c-1", R"({"full_name": "Иванов"})", "2026-01-01T00:00:00Z");
    // Stored as deleted at first, so the rows start with c-1 alone. A later case turns this row
    // into an ordinary one through another connection.
    cacheEntity("clients", "c-2", R"({"full_name": "Петров"})", "2026-01-02T00:00:00Z", "delete");
    std::shared_ptr<SqliteDatabase> connection = database->open();
    // A minimal preparation: the id from the column and the whole payload as the only text. It
    // keeps this test on when rows are read, apart from how the service matches them.
    const EntitySearchRows::PrepareRow prepare = [](const Json& entityId, const Json& payload) {
        EntitySearchRows::Row row;
        row.id = jsonTextForm(entityId);
        row.texts.push_back(jsonTextForm(payload));
        return row;
    };
    EntitySearchRows rows;
    const auto ids = [&rows] {
        std::vector<std::string> out;
        for (const auto& row : rows.rows()) out.push_back(row.id);
        return out;
    };
    rows.refresh(connection, "clients", 10, prepare);
    EXPECT_EQ(ids(), (std::vector<std::string>{"c-1"}));
    const auto writeThroughAnotherConnection = [&] {
        executeThroughAnotherConnection(*connection,
                                        "UPDATE next_entity_cache SET operation = 'upsert' WHERE entity_id = 'c-2'");
    };
    const struct {
        const char* change;
        std::function<void()> apply;
        bool readAgain;
        bool updated = false;  // only the written rows read
    } cases[] = {
        {"nothing", [] {}, false},
        {"a read", [&] { db().query("SELECT COUNT(*) FROM next_entity_cache"); }, false},
        {"a write to the clients table", [&] { addClient(1, "Иванов", "", ""); }, false},
        // The palette's next keystroke after a write reads only that kind again.
        {"a write to another kind", [&] { cacheEntity("bikes", "b-1", R"({"name": "Stels"})"); }, false},
        {"an update of another kind",
         [&] { db().execute("UPDATE next_entity_cache SET payload_json = '{}' WHERE entity_id = 'b-1'"); }, false},
        {"a deletion of another kind", [&] { db().execute("DELETE FROM next_entity_cache WHERE entity_id = 'b-1'"); },
         false},
        {"a write to this kind", [&] { cacheEntity("clients", "c-3", R"({"name": "Орлова"})"); }, false, true},
        {"a row moved out of this kind",
         [&] { db().execute("UPDATE next_entity_cache SET entity_type = 'bikes' WHERE entity_id = 'c-3'"); }, false,
         true},
        {"a row moved into this kind",
         [&] { db().execute("UPDATE next_entity_cache SET entity_type = 'clients' WHERE entity_id = 'c-3'"); }, false,
         true},
        {"a deletion of this kind", [&] { db().execute("DELETE FROM next_entity_cache WHERE entity_id = 'c-3'"); },
         false, true},
        {"a rolled-back write to another kind",
         [&] {
             // The exception makes transaction roll back and is caught here so that the loop can
             // go on. Neither counter may move for a write to another kind that was undone.
             try {
                 db().transaction([&] {
                     cacheEntity("parts", "p-9", R"({"name": "Цепь"})");
                     throw std::runtime_error("rolled back");
                 });
             } catch (const std::runtime_error&) {
             }
         },
         false},
        {"a commit of another connection", writeThroughAnotherConnection, true},
        {"the schema", [&] { db().execute("CREATE INDEX entity_cache_cached_only ON next_entity_cache (cached_at)"); },
         true},
        {"a new connection",
         [&] {
             connection->close();
             connection = database->open();
         },
         true},
    };
    for (const auto& c : cases) {
        const std::size_t before = rows.reads();
        const std::size_t updatesBefore = rows.updates();
        c.apply();
        rows.refresh(connection, "clients", 10, prepare);
        rows.refresh(connection, "clients", 10, prepare);
        EXPECT_EQ(rows.reads() - before, c.readAgain ? 1u : 0u) << c.change;
        EXPECT_EQ(rows.updates() - updatesBefore, c.updated ? 1u : 0u) << c.change;
    }
    // The other connection's write made c-2 an ordinary row. It is a day newer than c-1, so it
    // comes first.
    EXPECT_EQ(ids(), (std::vector<std::string>{"c-2", "c-1"}));
    // A dropped cache reads as no rows, and the cache made again is read.
    db().execute("ALTER TABLE next_entity_cache RENAME TO next_entity_cache_away");
    rows.refresh(connection, "clients", 10, prepare);
    EXPECT_TRUE(rows.rows().empty());
    db().execute("ALTER TABLE next_entity_cache_away RENAME TO next_entity_cache");
    rows.refresh(connection, "clients", 10, prepare);
    EXPECT_EQ(ids(), (std::vector<std::string>{"c-2", "c-1"}));
}

// After each write of this connection the rows brought up to date row by
// row hold what rows read whole from the cache hold, in the same order, for
// two readers of the kind on the one connection: new, changed and deleted
// rows before and after the last row read (its place then filled from the
// rows after it), a replacing insert, rows of the same times and without a
// changed time, rows moved between kinds, several rows in one transaction,
// a rolled-back write, and a time of another type (then read whole).
TEST_F(GlobalSearchTest, EntityRowsUpdatedRowByRowEqualRowsReadWhole) {
    // The times are compared as text, so the day needs its leading zero: "2026-01-9" would sort
    // after "2026-01-10".
    const auto at = [](int day) { return "2026-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day); };
    for (int i = 1; i <= 7; ++i)
        cacheEntity("clients", "c-" + std::to_string(i), "{\"n\": " + std::to_string(i) + "}", at(i));
    cacheEntity("clients", "c-8", "{}", at(9), "delete");
    cacheEntity("bikes", "b-1", "{}", at(20));
    const std::shared_ptr<SqliteDatabase> connection = database->open();
    const EntitySearchRows::PrepareRow prepare = [](const Json& entityId, const Json& payload) {
        EntitySearchRows::Row row;
        row.id = jsonTextForm(entityId);
        row.texts.push_back(jsonTextForm(payload));
        return row;
    };
    // Smaller than the seven clients that are not deleted, so at the start c-7 to c-4 are kept and
    // c-3 to c-1 lie beyond the edge. Several writes below move rows across that edge, which is
    // where filling a freed place can go wrong.
    constexpr int kLimit = 4;
    EntitySearchRows first;
    EntitySearchRows second;
    for (EntitySearchRows* rows : {&first, &second}) rows->refresh(connection, "clients", kLimit, prepare);
    // The lambda keeps its own copy of the statement. The argument is a temporary that is gone by
    // the time the loop calls apply.
    const auto update = [&](const std::string& sql) { return [&db = db(), sql] { db.execute(sql); }; };
    const struct {
        const char* change;
        std::function<void()> apply;
        bool readWhole;
        bool updated = true;  // only the written rows read
    } writes[] = {
        {"a new newest row", [&] { cacheEntity("clients", "c-9", R"({"n": 9})", at(10)); }, false},
        {"a row after the last one read",
         update("UPDATE next_entity_cache SET payload_json = 'x' WHERE entity_id = 'c-1'"), false},
        {"a row read", update("UPDATE next_entity_cache SET payload_json = 'y' WHERE entity_id = 'c-6'"), false},
        {"a row moved before the last one read",
         update("UPDATE next_entity_cache SET changed_at = '2026-01-08' WHERE entity_id = 'c-2'"), false},
        {"a row moved after the last one read",
         update("UPDATE next_entity_cache SET changed_at = '2025-12-31' WHERE entity_id = 'c-9'"), false},
        {"a row marked deleted", update("UPDATE next_entity_cache SET operation = 'delete' WHERE entity_id = 'c-7'"),
         false},
        {"a deleted row", update("DELETE FROM next_entity_cache WHERE entity_id = 'c-2'"), false},
        {"a replacing insert",
         update(
             "INSERT OR REPLACE INTO next_entity_cache (entity_type, entity_id, payload_json, changed_at, cached_at) "
             "VALUES ('clients', 'c-6', 'z', '2026-01-03', 'now')"),
         false},
        {"rows of the same times",
         [&] {
             // Both get the changed time of c-5 and the same cached time, so the two times leave
             // their order open. It still has to agree with that of a whole read.
             cacheEntity("clients", "c-10", "{}", at(5));
             cacheEntity("clients", "c-11", "{}", at(5));
         },
         false},
        {"a row without a changed time",
         update("UPDATE next_entity_cache SET changed_at = NULL WHERE entity_id = 'c-11'"), false},
        {"a row moved into the kind",
         update("UPDATE next_entity_cache SET entity_type = 'clients' WHERE entity_id = 'b-1'"), false},
        {"a row moved out of the kind",
         update("UPDATE next_entity_cache SET entity_type = 'bikes' WHERE entity_id = 'c-10'"), false},
        {"rows in one transaction",
         [&] {
             connection->transaction([&] {
                 cacheEntity("clients", "c-12", "{}", at(30));
                 db().execute("UPDATE next_entity_cache SET operation = 'upsert' WHERE entity_id = 'c-8'");
             });
         },
         false},
        {"a rolled-back write",
         [&] {
             EXPECT_THROW(connection->transaction([&] {
                 // It would be the newest row of all, so it would show up at the front if the
                 // rolled-back write were taken in.
                 cacheEntity("clients", "c-13", "{}", at(31));
                 throw std::runtime_error("undone");
             }),
                          std::runtime_error);
         },
         false, false},
        {"a time of another type", update("UPDATE next_entity_cache SET cached_at = x'00' WHERE entity_id = 'c-5'"),
         true, false},
    };
    const auto ids = [](const EntitySearchRows& rows) {
        std::vector<std::string> out;
        // The text is joined to the id, so a row in the right place with an outdated payload fails
        // the comparison too.
        for (const auto& row : rows.rows()) out.push_back(row.id + "=" + row.texts.front());
        return out;
    };
    for (const auto& w : writes) {
        w.apply();
        EntitySearchRows whole;
        whole.refresh(connection, "clients", kLimit, prepare);
        // Both readers refresh after the same write, and each must count it as its own update: the
        // first must not use the change up for the second.
        for (EntitySearchRows* rows : {&first, &second}) {
            const std::size_t readsBefore = rows->reads();
            const std::size_t updatesBefore = rows->updates();
            rows->refresh(connection, "clients", kLimit, prepare);
            EXPECT_EQ(rows->reads() - readsBefore, w.readWhole ? 1u : 0u) << w.change;
            EXPECT_EQ(rows->updates() - updatesBefore, w.updated ? 1u : 0u) << w.change;
            EXPECT_EQ(ids(*rows), ids(whole)) << w.change;
        }
    }
    // Days 30, 20, 9 and 5. c-12 and c-8 came from the transaction, b-1 from the other kind, and
    // c-5 is the row whose cached time became a blob.
    EXPECT_EQ(ids(first), (std::vector<std::string>{"c-12={}", "b-1={}", "c-8={}", "c-5={\"n\": 5}"}));
}

// The kept search, its rows brought up to date after each write, finds what
// a new search over the same data finds, hit for hit and in order.
TEST_F(GlobalSearchTest, KeptSearchFindsWhatANewSearchFindsAfterWrites) {
    // Takes days 1 to 9 only, as the zero is fixed.
    const auto at = [](int day) { return "2026-01-0" + std::to_string(day); };
    for (int i = 1; i <= 6; ++i) {
        const std::string n = std::to_string(i);
        // For 1 this gives the name "Иванов 1" and the phone "+7 999 001", so the clients are
        // found by the name query as well as by "999 00".
        cacheEntity("clients", "c-" + n, R"({"full_name": "Иванов )" + n + R"(", "phone": "+7 999 00)" + n + "\"}",
                    at(i));
    }
    cacheEntity("parts", "p-1", R"({"name": "Цепь", "qty": 2})", at(1));
    const std::vector<std::string> queries = {"иван", "цеп", "999 00"};
    // These searches make the kept service read its rows before the first write. Without them the
    // first comparison would set one fresh read against another and show nothing about updating.
    for (const std::string& query : queries) search(query);
    const auto update = [&](const std::string& sql) { return [&db = db(), sql] { db.execute(sql); }; };
    const struct {
        const char* change;
        std::function<void()> apply;
    } writes[] = {
        {"a new newest client", [&] { cacheEntity("clients", "c-7", R"({"full_name": "Иванова Анна"})", at(8)); }},
        {"a changed name",
         update(R"(UPDATE next_entity_cache SET payload_json = '{"full_name": "Петров"}' WHERE entity_id = 'c-7')")},
        {"a client marked deleted",
         update("UPDATE next_entity_cache SET operation = 'delete' WHERE entity_id = 'c-6'")},
        {"a replacing insert",
         update(R"(INSERT OR REPLACE INTO next_entity_cache (entity_type, entity_id, payload_json, changed_at, )"
                R"(cached_at) VALUES ('clients', 'c-2', '{"full_name": "Иванченко"}', '2026-01-09', 'now'))")},
        {"a deleted client", update("DELETE FROM next_entity_cache WHERE entity_id = 'c-1'")},
        {"a part renamed",
         update(
             R"(UPDATE next_entity_cache SET payload_json = '{"name": "Цепь KMC", "qty": 1}' WHERE entity_id = 'p-1')")},
    };
    for (const auto& w : writes) {
        w.apply();
        AppDataLocation location;
        location.buildOverride = (tempDir() / "data").string();
        // Built anew after each write, so it holds no rows from before and has to read the data as
        // it now stands.
        LocalSearchService fresh(std::make_unique<MainDatabase>(location), *preferences, clock);
        for (const std::string& query : queries)
            EXPECT_EQ(search(query), settle(fresh.searchLocalCaches(query))) << w.change << " " << query;
    }
    // c-2 was replaced with the newest time and comes first. c-7 no longer matches by name, c-6 is
    // marked deleted and c-1 is gone, which leaves c-5, c-4 and c-3.
    EXPECT_EQ(keys(search("иван")),
              (std::vector<std::string>{"client:next:c-2", "client:next:c-5", "client:next:c-4", "client:next:c-3"}));
}

TEST_F(GlobalSearchTest, KeystrokesFindEntitiesWrittenBetweenThem) {
    cacheEntity("parts", "p-1", R"({"name": "Цепь"})", "2026-01-01T00:00:00Z");
    EXPECT_EQ(keys(search("цеп")), (std::vector<std::string>{"part:next:p-1"}));
    cacheEntity("parts", "p-2", R"({"name": "Цепь KMC"})", "2026-01-02T00:00:00Z");
    // This update and the one of the payload below leave changed_at alone, so kept rows that were
    // checked by their newest changed time would look current and still show the old part.
    db().execute("UPDATE next_entity_cache SET operation = 'delete' WHERE entity_id = 'p-1'");
    EXPECT_EQ(keys(search("цеп")), (std::vector<std::string>{"part:next:p-2"}));
    db().execute("UPDATE next_entity_cache SET payload_json = '{\"name\": \"Трос\"}' WHERE entity_id = 'p-2'");
    EXPECT_TRUE(search("цеп").empty());
}

TEST(SearchFrequencyReaderTest, ReadsLeniently) {
    // A count given as text is read, but true is not a number and gives 0. The fractional time
    // also reads as 0, unlike the fractional count of a learned match, which is cut. The entry
    // that is no object is dropped, which leaves three of the four.
    const auto entries = readSearchFrequencies(
        R"({"a": {"count": "4", "last_used": 12.5}, "b": 3, "c": {"count": 2}, "d": {"count": true}})");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].second, (SearchFrequencyEntry{4, 0}));
    EXPECT_EQ(entries[1].second, (SearchFrequencyEntry{2, 0}));
    EXPECT_EQ(entries[2].second, (SearchFrequencyEntry{0, 0}));
    // A list where an object is expected and an empty text both give no entries, so a damaged
    // setting starts the counting afresh instead of failing.
    EXPECT_TRUE(readSearchFrequencies("[1]").empty());
    EXPECT_TRUE(readSearchFrequencies("").empty());
}

}  // namespace
}  // namespace nurv
