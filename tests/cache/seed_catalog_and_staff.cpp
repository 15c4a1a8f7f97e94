#include "seeded_entity_cache.h"

#include "cache/lists/entity_cache_list_reader.h"

#include "cache/records/projections/local_part_overrides.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"

#include <optional>
#include <string>

namespace nurv::testing {

namespace {

void put(EntityCacheStore& store, SqliteDatabase& db, std::string_view type, const std::string& id, const Json& payload,
         std::int64_t revision = 1, std::optional<std::string> changedAt = std::nullopt) {
    store.upsertEntityCacheRow(db, changedAt, id, type, payload, revision);
}

}  // namespace

void seedCatalogAndStaffRows(EntityCacheStore& store, SqliteDatabase& db) {
    // Points: two cached ones; "pt-gone" is referenced below but not cached.
    put(store, db, "rental_points", "pt-center", {{"name", "Центр"}});
    put(store, db, "rental_points", "pt-river", {{"name", "Набережная"}});

    // Inventory items, one per category rule.
    // An adult kind word, a model whose size completes its name, a status word
    // to normalise, a text number and a comma price.
    put(store, db, "bikes", "bike-zircon",
        {{"name", " Comiron Zircon 2 "},
         {"size", "L"},
         {"category", "adult"},
         {"status", "Available"},
         {"point_id", "pt-center"},
         {"price", "350,5"},
         {"inventory_number", "17"},
         {"photo_url", " https://img/z1.jpg "},
         {"photos", Json::array({{{"url", "https://img/z1.jpg"}}, {{"public_url", "https://img/z2.jpg"}}})}},
        3);
    // A category id that the registry names (tests register it), at the other
    // point, under maintenance.
    put(store, db, "bikes", "bike-kid",
        {{"name", "Stels Pilot"},
         {"category", "ic_0123456789abcdef0123456789abcdef"},
         {"price_group", "Детские"},
         {"status", " Maintenance "},
         {"point_id", "pt-river"},
         {"has_child_seat", "yes"},
         {"inventory_number", 0}});
    // A category id nobody knows: the price group names it; no point.
    put(store, db, "bikes", "bike-city",
        {{"name", "Forward City"}, {"category", "ic_fedcba9876543210fedcba9876543210"}, {"price_group", "Городские"}});
    // A paddle board guessed from its words, at a point that is not cached,
    // shared with a partner.
    put(store, db, "bikes", "bike-sup",
        {{"name", "Board 12"},
         {"category", "Sapboard 12"},
         {"point_id", "pt-gone"},
         {"partner_id", "pr-1"},
         {"partner_share_bps", 2500},
         {"partner_terms_version", 2},
         {"minimum_duration_hours", 3}});
    // A child seat is not a children's bike.
    put(store, db, "bikes", "bike-seat", {{"name", "Кресло Hamax"}, {"category", "Детское кресло"}});

    // Parts. One sku at one point twice: the later change wins over the
    // higher revision.
    put(store, db, "parts", "part-chain-new",
        {{"name", "Цепь KMC"},
         {"sku", "KMC-X10"},
         {"category", "Трансмиссия"},
         {"point_id", "pt-center"},
         {"quantity", 4},
         {"price", 1200}},
        1, "2026-05-02T10:00:00Z");
    put(store, db, "parts", "part-chain-old",
        {{"name", "Цепь KMC (старая карточка)"},
         {"sku", " kmc-x10 "},
         {"category", "трансмиссия"},
         {"point_id", "pt-center"},
         {"qty", 9},
         {"purchase_price", 700}},
        5, "2026-05-01T10:00:00Z");
    // The same sku at the other point is another stock row.
    put(store, db, "parts", "part-chain-river",
        {{"name", "Цепь KMC"},
         {"sku", "KMC-X10"},
         {"category", "Трансмиссия"},
         {"point_id", "pt-river"},
         {"qty", "2,5"},
         {"quantity", 40}});
    // One name with and without sku: two parts.
    put(store, db, "parts", "part-tube-sku",
        {{"name", "Камера 26"}, {"sku", "T-26"}, {"category", "Камеры"}, {"point_id", "pt-center"}, {"qty", 3}});
    put(store, db, "parts", "part-tube-plain",
        {{"name", "Камера 26"}, {"category", "Камеры"}, {"point_id", "pt-center"}, {"qty", 1}});
    // Named only by its local override.
    put(store, db, "parts", "part-cable", {{"category", "Тормоза"}, {"point_id", "pt-river"}, {"qty", 6}});
    // Hidden by an override with an empty name.
    put(store, db, "parts", "part-hub", {{"name", "Старая втулка"}, {"sku", "HUB-1"}, {"point_id", "pt-river"}});
    db.execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES (?, ?)",
               {std::string(kLocalPartOverridesKey), Json{{"part-cable", {{"name", "Тормозной тросик"}}},
                                                          {"part-hub", {{"name", ""}, {"sku", "HUB-1"}}},
                                                          {"part-tube-sku", {{"note", "ничего из трёх ключей"}}}}
                                                         .dump()});

    // Services in two categories; capitalised names sort first.
    put(store, db, "services", "svc-inspection",
        {{"name", "Осмотр"}, {"category", "Диагностика"}, {"price", 500}, {"labor_minutes", "12,7"}});
    put(store, db, "services", "svc-tyre", {{"name", "бортировка"}, {"category", "Ремонт"}, {"price", "300"}});
    put(store, db, "services", "svc-chain",
        {{"name", "Замена цепи"}, {"category", "Ремонт"}, {"price", 700.5}, {"labor_minutes", 30}});

    // Employees. One person twice: the row a user account refers to stays,
    // although the other has a phone.
    put(store, db, "employees", "emp-ivanov-account", {{"name", "Иванов Иван"}, {"point_id", "pt-center"}});
    put(store, db, "employees", "emp-ivanov-phone", {{"name", "иванов  иван"}, {"phone", "+79160000001"}});
    // One person twice, no account: the one with a phone stays.
    put(store, db, "employees", "emp-sidorova-plain", {{"name", "Сидорова Анна"}});
    put(store, db, "employees", "emp-sidorova-phone", {{"name", "Сидорова Анна"}, {"phone", "+79160000002"}});
    // A full name with a point list naming one point that is not cached.
    put(store, db, "employees", "emp-petrov",
        {{"name", "Петров Пётр Иванович"},
         {"point_ids", {"pt-center", " pt-gone ", "pt-river", "pt-center"}},
         {"notes", "мастер"},
         {"salary_per_shift", "2500,5"},
         {"repair_percent", 10}});
    // Master mirrors: one matches Петров Пётр Иванович by its two words, one
    // with a single word matches nothing.
    put(store, db, "employees", "emp-mirror-petrov",
        {{"name", "Петров Пётр"}, {"notes", "Auto:User-Master-Mirror user-7"}});
    put(store, db, "employees", "emp-mirror-single",
        {{"name", "Петров"}, {"notes", "Auto-created from user repair assignment"}});
    // Rows that take no part.
    put(store, db, "employees", "emp-placeholder", {{"name", "Сотрудник #7"}});
    put(store, db, "employees", "emp-deleted", {{"name", "Уволенный Работник"}, {"is_deleted", true}});
    put(store, db, "employees", "emp-blank", {{"name", "   "}});

    // Users: one links an employee; a deleted account links nobody.
    put(store, db, "users", "user-ivanov", {{"username", "ivanov"}, {"employee_id", " emp-ivanov-account "}});
    put(store, db, "users", "user-gone",
        {{"username", "sidorova"}, {"employee_id", "emp-sidorova-plain"}, {"is_deleted", true}});
    put(store, db, "users", "user-admin", {{"username", "admin"}, {"role", "admin"}});
}

RentalPointsByExternalId seededPointsMap(EntityCacheStore& store) {
    return EntityCacheListReader(store).mapCachedPointsById();
}

}  // namespace nurv::testing
