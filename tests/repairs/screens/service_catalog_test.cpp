// The service catalogue: the list's rows, order, count and labour texts,
// the card's rules, and its save over the real database on both backends,
// with the mended lookup of a service's entity.

#include "repairs/screens/services/service_card_save.h"
#include "repairs/screens/services/services_list_rules.h"
#include "repairs/screens/workspace/catalog_card_deletion.h"

#include "repair_fixture.h"
#include "support/sqlite3_cli.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

// Only the id, name, price and category are set; the other members keep their defaults, so a test
// that depends on local_ref or labor_minutes sets it on the returned record.
ServiceRecord serviceOf(std::int64_t id, const std::string& name, double price, const std::string& category = "") {
    ServiceRecord service;
    service.id = id;
    service.name = name;
    service.price = Money::fromRoubles(price);
    service.category = category;
    return service;
}

// Turns the indexes a list function answers into ids, so that an expected order can be written as
// ids. The indexes must come from this same vector, because the access is unchecked.
std::vector<std::int64_t> idsOf(const std::vector<ServiceRecord>& services, const std::vector<std::size_t>& shown) {
    std::vector<std::int64_t> ids;
    for (const std::size_t i : shown) ids.push_back(services[i].id);
    return ids;
}

TEST(ServicesList, CountCategoriesAndOrder) {
    std::vector<ServiceRecord> services;
    // Ids 1 to 12 cost 100 to 1200 roubles; ids 1 to 5 are in «Колёса», the rest in «Тормоза». A
    // service's index is its id less one.
    for (int i = 1; i <= 12; ++i)
        services.push_back(serviceOf(i, "Услуга " + std::to_string(i), 100.0 * i, i <= 5 ? "Колёса" : "Тормоза"));
    // Index 11 is id 12, so «Тормоза» keeps ids 6 to 11 and the dearest service has no category.
    services[11].category = "";
    const std::vector<std::string> categories = {"Колёса", "Тормоза"};
    ServiceCatalogScreenState state;
    state.categoryFilter = "Колёса";
    const std::vector<std::size_t> wheels = shownServiceIndexes(services, state, categories);
    EXPECT_EQ(servicesCountText(wheels.size(), services.size()), "позиций 5 из 12");
    EXPECT_EQ(servicesCountText(12, 12), "позиций 12");
    // A stored category that no longer exists shows every service; one
    // without a category is shown only then.
    state.categoryFilter = "Рамы";
    EXPECT_EQ(shownServiceIndexes(services, state, categories).size(), 12u);
    state.categoryFilter = "Тормоза";
    // Ids 6 to 11 make six: id 12 lost its category above and stays hidden while the filter names
    // an existing one.
    EXPECT_EQ(shownServiceIndexes(services, state, categories).size(), 6u);

    // A fresh state drops the category filter, so all twelve services take part in the sorting
    // below.
    state = {};
    // The first click on the price column sorts descending, which puts id 12 at 1200 roubles
    // first. The second click on the same column turns the order round, and id 1 at 100 roubles
    // leads.
    applyServiceSortClick(state, "price");
    EXPECT_FALSE(state.ascending) << "the most expensive first";
    EXPECT_EQ(idsOf(services, shownServiceIndexes(services, state, categories)).front(), 12);
    applyServiceSortClick(state, "price");
    EXPECT_EQ(idsOf(services, shownServiceIndexes(services, state, categories)).front(), 1);
    // Changing to another column does not carry the direction over by toggling: the category
    // column starts ascending.
    applyServiceSortClick(state, "category");
    EXPECT_TRUE(state.ascending);
    // The order is id 12 with its blank category, then 1 to 5, then 6 to 11, so the last id is 11.
    EXPECT_EQ(idsOf(services, shownServiceIndexes(services, state, categories)).back(), 11)
        << "«Без категории» sorts before «Колёса» and «Тормоза»; the last of «Тормоза» by id";
}

// The two names differ only in case and count as equal, which leaves the id to decide. The vector
// holds 8 before 2, so keeping the input order would not pass.
TEST(ServicesList, SameNamesKeepTheirIdOrder) {
    const std::vector<ServiceRecord> services = {serviceOf(8, "Смазка", 1), serviceOf(2, "смазка", 2),
                                                 serviceOf(5, "Диагностика", 3)};
    ServiceCatalogScreenState state;
    state.sortKey = "name";
    for (const bool ascending : {true, false}) {
        // The direction turns the names round but not the tie: ascending gives 5, 2, 8 and
        // descending gives 2, 8, 5, so 8 follows 2 both times.
        state.ascending = ascending;
        const std::vector<std::int64_t> ids = idsOf(services, shownServiceIndexes(services, state, {}));
        const auto two = std::find(ids.begin(), ids.end(), 2);
        ASSERT_NE(two, ids.end());
        EXPECT_EQ(*(two + 1), 8) << ascending;
    }
}

TEST(ServicesList, DurationsAndSelection) {
    struct Case {
        std::int64_t minutes;
        const char* text;
    };
    // Zero and negative minutes both read as "0 мин". From an hour on the text splits: 90 is 1
    // hour and 30 minutes, while 120 leaves out the empty minutes part.
    for (const Case& c :
         {Case{-5, "0 мин"}, Case{0, "0 мин"}, Case{45, "45 мин"}, Case{90, "1 ч 30 мин"}, Case{120, "2 ч"}})
        EXPECT_EQ(formatLaborDuration(c.minutes), c.text) << c.minutes;
    // The ids differ, so the match can come only from the references, which are equal once the
    // space before one and after the other is trimmed.
    ServiceRecord a = serviceOf(-17, "Новая", 1);
    a.local_ref = " vantle_service_1_abcdef01";
    ServiceRecord b = serviceOf(42, "Новая", 1);
    b.local_ref = "vantle_service_1_abcdef01 ";
    EXPECT_TRUE(isSameService(a, b));
    // Blank references identify nothing. With them out of play the ids -17 and 42 decide, and the
    // equal name and price do not make the two one service.
    b.local_ref = "  ";
    a.local_ref = "  ";
    EXPECT_FALSE(isSameService(a, b));
}

TEST(ServicesList, ASearchReferenceFindsItsService) {
    ServiceRecord next = serviceOf(7, "Замена цепи", 600);
    next.local_ref = " 5b1d0000-0000-4000-8000-000000000011 ";
    ServiceRecord legacy = serviceOf(42, "Смазка", 300);
    // 420 stands before 42 in the searched vector, so a comparison by prefix or substring would
    // answer 420 for "42".
    ServiceRecord longer = serviceOf(420, "Диагностика", 500);
    struct Case {
        const char* what;
        const char* id;
        bool next;
        std::optional<std::int64_t> found;
    };
    // The flag chooses what the text is compared with: the trimmed local_ref when true, the number
    // when false. Each kind of id is also tried under the other flag and must find nothing there.
    const Case cases[] = {
        {"next engine by the trimmed server id", "5b1d0000-0000-4000-8000-000000000011", true, 7},
        {"next engine ignores the number", "7", true, std::nullopt},
        {"legacy by the number", "42", false, 42},
        {"legacy 42 is not 420", " 42 ", false, 42},
        {"legacy ignores the server id", "5b1d0000-0000-4000-8000-000000000011", false, std::nullopt},
        {"an empty id matches nothing", "  ", false, std::nullopt},
        {"an empty id matches no blank reference", "", true, std::nullopt},
    };
    // This reference trims to an empty string and the record comes first in the vector, so an
    // empty id compared without a guard would find service 9.
    ServiceRecord blank = serviceOf(9, "Без ссылки", 1);
    blank.local_ref = " ";
    const std::vector<ServiceRecord> services = {blank, longer, next, legacy};
    for (const Case& c : cases) {
        const std::optional<ServiceRecord> found = findServiceForSearchHit(services, c.id, c.next);
        // The answer is reduced to an optional id, so a hit and a miss go through the same
        // comparison.
        EXPECT_EQ(found ? std::optional<std::int64_t>(found->id) : std::nullopt, c.found) << c.what;
    }
}

TEST(ServiceCard, RulesOfTheRecord) {
    struct Minutes {
        const char* typed;
        std::int64_t minutes;
    };
    // Zero, a negative number, words and an empty text are not taken as a duration; the minutes
    // then come from the service itself, 90 for this name. " 45 " is trimmed and used as typed.
    for (const Minutes& c :
         {Minutes{"0", 90}, Minutes{"-5", 90}, Minutes{"пять", 90}, Minutes{" 45 ", 45}, Minutes{"", 90}})
        EXPECT_EQ(laborMinutesFromInput("ТО лайт", "", "", c.typed), c.minutes) << c.typed;
    // Names are compared without regard to outer spaces, case or the difference between е and ё.
    // The catalogue's spelling stays, its blank entry is dropped, and the services add no
    // duplicates.
    EXPECT_EQ(serviceCategoryNames({serviceOf(1, "a", 1, " ремонт "), serviceOf(2, "b", 1, "Елка")},
                                   {"Ремонт", "Ёлка", "  "}, false),
              (std::vector<std::string>{"Ремонт", "Ёлка"}));
    // With the last argument true the list is the catalogue's alone: a category found only on a
    // service is left out.
    EXPECT_EQ(serviceCategoryNames({serviceOf(1, "a", 1, "Своя")}, {"Из каталога"}, true),
              (std::vector<std::string>{"Из каталога"}));
    // Outer spaces and capital letters are accepted, but the hyphens are required and braces are
    // refused.
    EXPECT_TRUE(isUuidText(" 5B1D0000-0000-4000-8000-0000000000AA "));
    EXPECT_FALSE(isUuidText("{5b1d0000-0000-4000-8000-0000000000aa}"));
    EXPECT_FALSE(isUuidText("5b1d00000000400080000000000000aa"));
    ServiceRecord priced = serviceOf(1, "Сборка", 1499.5);
    // The field text groups thousands with a non-breaking space and writes kopecks after a comma.
    // Whole roubles have no kopeck part, so 150000 kopecks below gives 1 500 with nothing after
    // it.
    EXPECT_EQ(serviceCardFieldsOf(priced).price, "1\u00a0499,50");
    priced.price = Money::fromKopecks(9999);
    priced.labor_minutes = 20;
    EXPECT_EQ(serviceCardFieldsOf(priced).price, "99,99");
    priced.price = Money::fromKopecks(150000);
    EXPECT_EQ(serviceCardFieldsOf(priced).price, "1\u00a0500");
    EXPECT_EQ(serviceCardFieldsOf(priced).laborMinutes, "20");
    ServiceCardFields empty;
    // The name is checked before the category. Once it is filled in, a category is demanded only
    // if there are categories to choose from.
    EXPECT_EQ(serviceCardRefusal(empty, {}), "Введите название услуги");
    empty.name = "Сборка";
    EXPECT_EQ(serviceCardRefusal(empty, {"Колёса"}), "Выберите категорию услуги");
    EXPECT_EQ(serviceCardRefusal(empty, {}), std::nullopt) << "no categories: none is needed";
}

// Two entity ids whose 31-bit numbers are equal.
constexpr const char* kTwinA = "5b1d0000-0000-4000-8000-000000002392";
constexpr const char* kTwinB = "5b1d0000-0000-4000-8000-000000003ad0";
// Its number must differ from the twins' number, or the lookup by number alone in the edit test
// would be ambiguous for it too.
constexpr const char* kKnown = "5b1d0000-0000-4000-8000-0000000000c1";

// The queries run on the database file rather than through the store, so the expectations rest on
// what was written. A row comes back as one string, which is why the queries join their columns
// with '|'.
class ServiceCardSaveTest : public RepairDatabaseTest {
protected:
    std::vector<std::string> rows(const std::string& sql) { return sqlite3Lines(file(), sql); }
};

TEST_F(ServiceCardSaveTest, ANewServiceIsOneEntityAndOnePendingEvent) {
    // The labour minutes are left unset here, so the 240 expected in the payload is filled in by
    // the save. The name loses its outer spaces and "2500,50" is stored as the number 2500.5.
    ServiceCardFields fields;
    fields.name = " Сезонное ТО ";
    fields.category = "ТО";
    fields.price = "2500,50";
    const std::string id = saveServiceOnNext(*store, fields);
    EXPECT_TRUE(isUuidText(id));
    EXPECT_EQ(rows("SELECT revision || '|' || json_extract(payload_json,'$.name') || '|' || "
                   "json_extract(payload_json,'$.price') || '|' || json_extract(payload_json,'$.labor_minutes') FROM "
                   "next_entity_cache WHERE entity_type='services'"),
              std::vector<std::string>{"1|Сезонное ТО|2500.5|240"});
    // Comparing with a vector of one element also proves that the save queued no second event; the
    // event carries the id that the save returned.
    EXPECT_EQ(rows("SELECT entity_type || '|' || entity_id || '|' || status FROM next_outbox_events"),
              std::vector<std::string>{"services|" + id + "|Pending"});
}

TEST_F(ServiceCardSaveTest, AnEditFindsItsEntityByItsIdText) {
    // The revision 3 and the creation date are what the later save must build on: the first grows
    // by one, the second stays.
    seedRow("services", kKnown, {{"id", kKnown}, {"name", "Сборка"}, {"created_at", "2025-05-01T10:00:00Z"}}, 3);
    seedRow("services", kTwinA, {{"id", kTwinA}, {"name", "Первая"}});
    seedRow("services", kTwinB, {{"id", kTwinB}, {"name", "Вторая"}});
    // The ambiguity checks below mean something only while these two numbers collide, so the test
    // stops here if they no longer do.
    ASSERT_EQ(numericIdOfEntityId(kTwinA), numericIdOfEntityId(kTwinB));
    EntityCacheStore& cache = store->entityCache();
    // By its entity id, whatever number the record carries.
    EXPECT_EQ(resolveCatalogEntityId(cache, "services", std::string(kKnown), numericIdOfEntityId(kTwinA)), kKnown);
    // A number two services share finds neither.
    EXPECT_EQ(resolveCatalogEntityId(cache, "services", std::nullopt, numericIdOfEntityId(kTwinA)), std::nullopt);
    EXPECT_EQ(resolveCatalogEntityId(cache, "services", std::nullopt, numericIdOfEntityId(kKnown)), kKnown);
    // An entity id that is cached nowhere is not swapped for another
    // service's by number; a UUID is taken as a new entity of that id.
    EXPECT_EQ(resolveCatalogEntityId(cache, "services", std::string("service-7"), numericIdOfEntityId(kKnown)),
              std::nullopt);

    // The record carries the entity id in local_ref, as a row shown in the list would, and the
    // fields made from it lead the save back to the cached entity.
    ServiceRecord shown = serviceOf(numericIdOfEntityId(kKnown), "Сборка", 900);
    shown.local_ref = kKnown;
    ServiceCardFields fields = serviceCardFieldsOf(shown);
    fields.price = "1000";
    EXPECT_EQ(saveServiceOnNext(*store, fields), kKnown);
    // Revision 3 becomes 4. The creation date was given only in the seeded payload, so finding it
    // here shows that the edit was merged into that payload and did not replace it.
    EXPECT_EQ(rows("SELECT revision || '|' || json_extract(payload_json,'$.price') || '|' || "
                   "json_extract(payload_json,'$.created_at') FROM next_entity_cache WHERE entity_id='" +
                   std::string(kKnown) + "'"),
              std::vector<std::string>{"4|1000.0|2025-05-01T10:00:00Z"});

    // Without a local_ref the record has only the number that both twins share, so the save cannot
    // tell which entity is meant and must refuse.
    ServiceRecord lost = serviceOf(numericIdOfEntityId(kTwinA), "Первая", 1);
    // Taken before the attempt, so that the comparison at the end covers the whole dump and not
    // just the services.
    const std::string before = dump();
    EXPECT_THROW(
        {
            try {
                saveServiceOnNext(*store, serviceCardFieldsOf(lost));
            } catch (const StateError& error) {
                // The text is checked inside the statement and the error is then thrown on,
                // because EXPECT_THROW still has to see its type.
                EXPECT_STREQ(error.what(),
                             "Не удалось найти выбранную запись услуги в локальном кэше. Обновите список и откройте "
                             "карточку заново.");
                throw;
            }
        },
        StateError);
    EXPECT_EQ(dump(), before) << "a refused save writes nothing";
}

TEST_F(ServiceCardSaveTest, ADeletedServiceIsWrittenAsANewEntity) {
    seedRow("services", kKnown, {{"id", kKnown}, {"name", "Сборка"}, {"created_at", "2025-05-01T10:00:00Z"}}, 5,
            "delete");
    // The record still names the deleted entity, as a card left open during the deletion would.
    ServiceRecord shown = serviceOf(numericIdOfEntityId(kKnown), "Сборка", 900);
    shown.local_ref = kKnown;
    EXPECT_EQ(saveServiceOnNext(*store, serviceCardFieldsOf(shown)), kKnown) << "its id is a UUID";
    const std::vector<std::string> row = rows(
        "SELECT revision || '|' || json_extract(payload_json,'$.created_at') "
        "FROM next_entity_cache WHERE entity_id='" +
        std::string(kKnown) + "'");
    // front() on an empty vector is undefined, so the row count is asserted first.
    ASSERT_EQ(row.size(), 1u);
    // The save starts again at revision 1 instead of following 5, and the creation date is a new
    // one, not the 2025 date of the deleted payload.
    EXPECT_TRUE(row.front().starts_with("1|2026-")) << row.front();
}

TEST_F(ServiceCardSaveTest, TheLegacyCardWritesItsRowAndOperation) {
    ServiceCardFields fields;
    fields.name = "Замена камеры";
    fields.category = "Колёса";
    fields.price = "350";
    saveServiceLegacy(*database, clock, "windows-desk-2", fields);
    const std::vector<std::string> created = rows(
        "SELECT id || '|' || name || '|' || labor_minutes || '|' || local_state || '|' || local_ref FROM "
        "services_cache");
    // One row is asserted before front() is read. The id and the end of the reference are not
    // known in advance, so the checks below match only the fixed parts.
    ASSERT_EQ(created.size(), 1u);
    // A row that has not been sent carries a negative id, which keeps it apart from the positive
    // ids such as 12 below.
    EXPECT_TRUE(created.front().starts_with("-")) << created.front();
    // The labour minutes were not typed, so the 25 was filled in by the save.
    EXPECT_NE(created.front().find("|Замена камеры|25|pending_create|vantle_service_"), std::string::npos)
        << created.front();
    EXPECT_EQ(rows("SELECT operation_type || '|' || table_name || '|' || json_extract(payload_json,'$.name') FROM "
                   "outbox_operations"),
              std::vector<std::string>{"table.create|services|Замена камеры"});

    // Edited before it was sent: its create takes the change, no patch.
    ServiceRecord pending = serviceRecordFromRow(
        Json::parse(rows("SELECT json_object('id', id, 'name', name, 'price', price, 'description', description, "
                         "'category', category, 'labor_minutes', labor_minutes, 'created_at', created_at, "
                         "'local_ref', local_ref, 'local_state', local_state) FROM services_cache")
                        .front()));
    // The record read back carries both the negative id and the local_ref, which tie the edit to
    // the unsent row.
    ServiceCardFields edit = serviceCardFieldsOf(pending);
    edit.price = "400";
    saveServiceLegacy(*database, clock, "windows-desk-2", edit);
    // The query has no filter, so the single line shows both that the queued create now holds 400
    // and that nothing was queued beside it.
    EXPECT_EQ(rows("SELECT operation_type || '|' || json_extract(payload_json,'$.price') FROM outbox_operations"),
              std::vector<std::string>{"table.create|400.0"});
    // The row stays pending_create after the edit, since its creation is still waiting.
    EXPECT_EQ(rows("SELECT price || '|' || local_state FROM services_cache"),
              std::vector<std::string>{"400.0|pending_create"});

    // A sent service queues a patch and is marked pending.
    database->open()->execute(
        "INSERT INTO services_cache (id, name, price, description, category, labor_minutes, local_state, cached_at) "
        "VALUES (12, 'Смазка', 200, '', 'Цепь', 0, '', '2026-01-01')");
    // The fields describe row 12 as it is stored, with its positive id and no local reference, so
    // changing the name is the only edit.
    ServiceCardFields patch = serviceCardFieldsOf(serviceOf(12, "Смазка", 200, "Цепь"));
    patch.name = "Смазка цепи";
    saveServiceLegacy(*database, clock, "windows-desk-2", patch);
    // The filter is needed because the create of the first service is still in the queue.
    EXPECT_EQ(rows("SELECT operation_type || '|' || row_id || '|' || json_extract(payload_json,'$.name') FROM "
                   "outbox_operations WHERE operation_type='table.patch'"),
              std::vector<std::string>{"table.patch|12|Смазка цепи"});
    EXPECT_EQ(rows("SELECT name || '|' || local_state FROM services_cache WHERE id=12"),
              std::vector<std::string>{"Смазка цепи|pending_patch"});
}

// The legacy deletion of a catalog card: a service made offline and never
// sent loses its queued creation (no deletion is queued for it), a sent one
// gets a queued deletion with its pending patches dropped; both cache rows
// go.
TEST_F(ServiceCardSaveTest, ALegacyDeletionDropsAnUnsentCreateAndQueuesASentRowsDelete) {
    ServiceCardFields fields;
    fields.name = "Замена камеры";
    saveServiceLegacy(*database, clock, "windows-desk-2", fields);
    // The id and the reference are generated by the save, so they are read back for the deletion
    // to name the row.
    const Json created =
        Json::parse(rows("SELECT json_object('id', id, 'local_ref', local_ref) FROM services_cache").front());
    database->open()->execute(
        "INSERT INTO services_cache (id, name, price, description, category, labor_minutes, local_state, cached_at) "
        "VALUES (12, 'Смазка', 200, '', 'Цепь', 0, '', '2026-01-01')");
    ServiceCardFields patch = serviceCardFieldsOf(serviceOf(12, "Смазка", 200, "Цепь"));
    patch.name = "Смазка цепи";
    // This puts a patch for row 12 beside the queued create, so the first deletion has a foreign
    // operation to leave alone and the second has one to drop.
    saveServiceLegacy(*database, clock, "windows-desk-2", patch);

    CatalogCardDeletion unsent;
    unsent.localId = created.at("id").get<std::int64_t>();
    unsent.localRef = created.at("local_ref").get<std::string>();
    unsent.entityType = "services";
    unsent.cacheTable = "services_cache";
    deleteLegacyCatalogCard(*database, clock, "windows-desk-2", unsent);
    // In SQLite joining with NULL gives NULL, so coalesce keeps an operation without a row id
    // visible as a line instead of losing its text.
    EXPECT_EQ(rows("SELECT operation_type || '|' || coalesce(row_id, '') FROM outbox_operations ORDER BY id"),
              std::vector<std::string>{"table.patch|12"})
        << "the unsent service's creation is gone, and no deletion is queued for it";

    // The copy keeps the entity type and the cache table. The reference must be cleared, or the
    // request for row 12 would still carry the first service's reference.
    CatalogCardDeletion sent = unsent;
    sent.localId = 12;
    sent.localRef.reset();
    deleteLegacyCatalogCard(*database, clock, "windows-desk-2", sent);
    // The patch for row 12 is gone and its deletion is the only operation left. It names the table
    // services, not the cache table services_cache.
    EXPECT_EQ(rows("SELECT operation_type || '|' || row_id || '|' || table_name FROM outbox_operations ORDER BY id"),
              std::vector<std::string>{"table.delete|12|services"});
    EXPECT_EQ(rows("SELECT count(*) FROM services_cache"), std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace nurv::testing
