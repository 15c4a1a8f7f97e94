/*
 * Checks how cached part and service rows turn into records, first on rows built in memory and
 * then on a seeded store. A part row is projected into a record, the record and its row form a
 * candidate, and candidates that share a merge key are reduced to the best one. The seeded tests
 * run that same path through EntityCacheListReader, with local overrides applied and nameless
 * parts hidden from the list. They rely on fixed entity ids in the seeded store, and reads that
 * share a memo must give the same records as reads without one.
 */
#include "cache/lists/entity_cache_list_reader.h"
#include "cache/records/projections/local_part_overrides.h"
#include "cache/records/projections/part_stock_projection.h"
#include "cache/records/projections/service_projection.h"
#include "cache/records/values/payload_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "core/base/text.h"
#include "seeded_entity_cache.h"

namespace nurv {
namespace {

// Fills a row that needs no store. A test that passes neither revision nor changedAt gets rows
// equal in both, so a comparison between them is settled by the later criteria.
CachedEntityRecord partRow(std::string entityId, Json payload, std::int64_t revision = 1,
                           std::optional<std::string> changedAt = std::nullopt) {
    CachedEntityRecord row;
    row.entity_type = "parts";
    row.entity_id = std::move(entityId);
    row.payload = std::move(payload);
    row.revision = revision;
    row.changed_at = std::move(changedAt);
    // ChangeTimeFallsBackToCacheTime expects exactly this instant when changed_at is missing or
    // unreadable, so the two must be edited together.
    row.cached_at = *Instant::parseIso8601("2026-01-01T00:00:00Z");
    return row;
}

PartCandidate partCandidate(CachedEntityRecord row) {
    // The record is projected while row is still whole; row is moved into the candidate only
    // afterwards. Projecting after the move would read an emptied payload.
    PartStockRecord part = projectPartStockRecord(row, {});
    return PartCandidate{std::move(part), std::move(row)};
}

TEST(PartStockProjectionTest, QuantityPrefersQty) {
    // A stored qty wins even when it is 0, and only a null or absent one gives way to quantity.
    // The text "2,5" is expected as 3 while the number 2.7 is expected as 2, so text and numbers
    // do not reach a whole number in the same way.
    const std::vector<std::pair<Json, std::int64_t>> cases = {
        {{{"quantity", 4}}, 4},
        {{{"qty", 0}, {"quantity", 4}}, 0},
        {{{"qty", nullptr}, {"quantity", "2,5"}}, 3},
        {{{"qty", 2.7}}, 2},
        {Json::object(), 0},
    };
    for (const auto& [payload, quantity] : cases) {
        EXPECT_EQ(projectPartStockRecord(partRow("p-1", payload), {}).quantity, quantity) << payload.dump();
    }
}

// A temporary row may be emptied by the projection, since nobody reads it afterwards, but a named
// row must keep its payload. Both calls have to give equal records, also for values of the wrong
// type such as a numeric name.
TEST(PartStockProjectionTest, ADroppedRowGivesTheRecordOfAKeptRowAndAKeptRowStaysWhole) {
    const std::vector<std::pair<Json, std::optional<Json>>> cases = {
        {{{"name", "Цепь"}, {"sku", "C-1"}, {"category", "Цепи"}, {"description", "8 ск."}, {"created_at", "2026"}},
         std::nullopt},
        {{{"name", 26}, {"sku", nullptr}, {"category", true}, {"description", 1.5}}, std::nullopt},
        {{{"name", "Цепь"}, {"sku", "C-1"}, {"qty", "3"}, {"price", "450,5"}}, Json{{"name", "Трос"}}},
        {Json::object(), Json{{"sku", 7}}},
    };
    for (const auto& [payload, override] : cases) {
        const CachedEntityRecord kept = partRow("p-1", payload);
        const PartStockRecord fromKept = projectPartStockRecord(kept, {}, override);
        // Compared after the projection, so a string taken out of the named row would show up here
        // as a difference.
        EXPECT_EQ(kept.payload, payload);
        EXPECT_EQ(projectPartStockRecord(partRow("p-1", payload), {}, override), fromKept) << payload.dump();
    }
}

TEST(PartStockProjectionTest, OverrideReplacesOnlyTheKeysItCarries) {
    const CachedEntityRecord row = partRow("p-1", {{"name", "Цепь"}, {"sku", "C-1"}, {"category", "Цепи"}});
    const PartStockRecord skuOnly = projectPartStockRecord(row, {}, Json{{"sku", "ABC-1"}});
    EXPECT_EQ(skuOnly.name, "Цепь");
    EXPECT_EQ(skuOnly.sku, "ABC-1");
    EXPECT_EQ(skuOnly.category, "Цепи");
    // An override that holds none of the projected keys changes nothing: the record equals the one
    // projected without an override.
    EXPECT_EQ(projectPartStockRecord(row, {}, Json{{"note", "x"}}), projectPartStockRecord(row, {}));
    // An empty string is a real replacement and clears the name, while null counts as not given
    // and leaves the cached category in place.
    const PartStockRecord emptied = projectPartStockRecord(row, {}, Json{{"name", ""}, {"category", nullptr}});
    EXPECT_EQ(emptied.name, "");
    EXPECT_EQ(emptied.category, "Цепи");
}

// The key joins point, category and then the sku or, without one, the name. Each piece is trimmed
// and lowercased, and inner runs of spaces shrink to one, so "  Камера   26 " becomes "name:камера
// 26".
TEST(PartStockProjectionTest, MergeKeys) {
    PartStockRecord part;
    EXPECT_EQ(partMergeKey(part), "");
    part.name = "  Камера   26 ";
    part.point_name = "Центр";
    part.category = " Камеры ";
    EXPECT_EQ(partMergeKey(part), "центр|камеры|name:камера 26");
    part.sku = " T-26 ";
    EXPECT_EQ(partMergeKey(part), "центр|камеры|sku:t-26");
    // Once a sku is present the name plays no part in the key, so clearing it must leave the key
    // as it was.
    part.name.clear();
    EXPECT_EQ(partMergeKey(part), "центр|камеры|sku:t-26");
}

TEST(PartStockProjectionTest, CompletenessScore) {
    PartStockRecord part;
    EXPECT_EQ(partCompletenessScore(part), 0);
    part.name = "Цепь";
    // Five fields are set in this test but the expected score is 3, so a field does not earn a
    // point merely by having been assigned.
    part.sku = " ";
    part.quantity = -1;
    part.purchase_price = Money::fromKopecks(-500);
    part.selling_price = Money::fromKopecks(1);
    EXPECT_EQ(partCompletenessScore(part), 3);
}

TEST(PartStockProjectionTest, ChangeTimeFallsBackToCacheTime) {
    // 10:00 at +03:00 is 07:00 UTC, so the offset must be applied before times are compared.
    EXPECT_EQ(rowChangeTime(partRow("p", {}, 1, "2026-05-01T10:00:00+03:00")),
              *Instant::parseIso8601("2026-05-01T07:00:00Z"));
    EXPECT_EQ(rowChangeTime(partRow("p", {}, 1, "вчера")), *Instant::parseIso8601("2026-01-01T00:00:00Z"));
    EXPECT_EQ(rowChangeTime(partRow("p", {})), *Instant::parseIso8601("2026-01-01T00:00:00Z"));
}

// The criteria run in a fixed order: change time, revision, completeness, entity id. Each block
// below holds the earlier criteria equal and lets a later one point the other way, so swapping two
// criteria fails a check.
TEST(PartStockProjectionTest, BetterCandidateTestsInOrder) {
    const Json base = {{"name", "Цепь"}, {"sku", "C-1"}};
    Json withPrice = base;
    withPrice["purchase_price"] = 100;
    // One day later wins although the rival has revision 9 against 1 and also a price.
    const PartCandidate later = partCandidate(partRow("p-a", base, 1, "2026-05-02T00:00:00Z"));
    const PartCandidate earlierHigherRevision = partCandidate(partRow("p-b", withPrice, 9, "2026-05-01T00:00:00Z"));
    EXPECT_TRUE(isBetterPartCandidate(later, earlierHigherRevision));
    EXPECT_FALSE(isBetterPartCandidate(earlierHigherRevision, later));

    const PartCandidate revision2 = partCandidate(partRow("p-a", base, 2, "2026-05-01T00:00:00Z"));
    const PartCandidate revision1Priced = partCandidate(partRow("p-b", withPrice, 1, "2026-05-01T00:00:00Z"));
    EXPECT_TRUE(isBetterPartCandidate(revision2, revision1Priced));

    // Time and revision are equal here, so the price decides. The priced row has the smaller id,
    // which would lose if ids were compared first.
    const PartCandidate priced = partCandidate(partRow("p-a", withPrice));
    const PartCandidate unpriced = partCandidate(partRow("p-b", base));
    EXPECT_TRUE(isBetterPartCandidate(priced, unpriced));
    EXPECT_FALSE(isBetterPartCandidate(unpriced, priced));

    // With all else equal the greater id wins, and a candidate is not better than itself. That
    // keeps the order strict, so two different rows cannot both win.
    const PartCandidate same = partCandidate(partRow("p-b", base));
    EXPECT_TRUE(isBetterPartCandidate(same, partCandidate(partRow("p-a", base))));
    EXPECT_FALSE(isBetterPartCandidate(partCandidate(partRow("p-a", base)), same));
    EXPECT_FALSE(isBetterPartCandidate(same, same));
}

// Rows without a key must not collapse into one another: p-1 and p-3 both stay. p-2 and p-4 share
// the key for "цепь", p-4 wins by its price and takes the place where p-2 stood, between the other
// two.
TEST(PartStockProjectionTest, MergeKeepsKeylessPartsApart) {
    const std::vector<PartCandidate> candidates = {
        partCandidate(partRow("p-1", Json::object())),
        partCandidate(partRow("p-2", {{"name", "Цепь"}})),
        partCandidate(partRow("p-3", Json::object())),
        partCandidate(partRow("p-4", {{"name", " цепь "}, {"purchase_price", 5}})),
    };
    std::vector<std::string> refs;
    for (const PartStockRecord& part : mergePartStockRecords(candidates)) refs.push_back(*part.local_ref);
    EXPECT_EQ(refs, (std::vector<std::string>{"p-1", "p-4", "p-3"}));
}

TEST(LocalPartOverridesTest, DecodesOnlyUsableMembers) {
    // Ids are trimmed, but the member kept under them is not: " Трос " and the unknown x survive.
    // Dropped are p-2 with only blank values, p-3 which is not an object, and the blank id. The
    // number 5 counts as a usable value.
    const LocalPartOverrides overrides = decodeLocalPartOverrides(
        R"({" p-1 ": {"name": " Трос ", "x": 1}, "p-2": {"sku": "  ", "category": ""}, "p-3": "имя",)"
        R"( "  ": {"name": "Без ключа"}, "p-4": {"category": 5}})");
    ASSERT_EQ(overrides.size(), 2u);
    EXPECT_EQ(overrides.at("p-1"), (Json{{"name", " Трос "}, {"x", 1}}));
    EXPECT_EQ(overrides.at("p-4"), (Json{{"category", 5}}));
    // Absent, blank, non-object and malformed text all give an empty map instead of an error.
    for (const std::optional<std::string>& text :
         {std::optional<std::string>(), std::optional<std::string>(" "), std::optional<std::string>("[1]"),
          std::optional<std::string>("{broken")}) {
        EXPECT_TRUE(decodeLocalPartOverrides(text).empty()) << text.value_or("(none)");
    }
}

// Comparison goes by raw code units, so Latin letters precede Cyrillic ones and capitals precede
// small letters: "Замена" comes before "бортировка" although the alphabet has them the other way
// round. An empty category sorts first.
TEST(ServiceProjectionTest, OrderByCategoryThenNameInCodeUnits) {
    const auto service = [](const char* category, const char* name) {
        ServiceRecord s;
        s.category = category;
        s.name = name;
        return s;
    };
    std::vector<ServiceRecord> services = {service("Ремонт", "бортировка"), service("Ремонт", "Замена"),
                                           service("Диагностика", "Осмотр"), service("", "Zeta"),
                                           service("Ремонт", "Zeta")};
    std::sort(services.begin(), services.end(),
              [](const ServiceRecord& a, const ServiceRecord& b) { return compareServiceRecords(a, b) < 0; });
    std::vector<std::string> order;
    for (const ServiceRecord& s : services) order.push_back(s.category + "/" + s.name);
    EXPECT_EQ(order, (std::vector<std::string>{"/Zeta", "Диагностика/Осмотр", "Ремонт/Zeta", "Ремонт/Замена",
                                               "Ремонт/бортировка"}));
}

class SeededPartsAndServicesTest : public testing::SeededEntityCacheTest {};

TEST_F(SeededPartsAndServicesTest, PartListMergesAppliesOverridesAndHidesEmptyNames) {
    const EntityCacheListReader reader(*store);
    const LocalPartOverrides overrides = reader.loadLocalPartOverrides();
    EXPECT_EQ(overrides.size(), 2u);  // the member without any of the three keys is left out

    const std::vector<PartStockRecord> list = reader.listCachedParts();
    std::vector<std::string> names;
    std::map<std::string, PartStockRecord> parts;
    for (const PartStockRecord& part : list) {
        names.push_back(part.name);
        // emplace keeps the first record of a repeated local_ref, so a part listed twice would
        // leave this map short and fail the check of the refs.
        parts.emplace(*part.local_ref, part);
    }
    // Names may repeat, because parts with different points or skus have different merge keys. The
    // refs below tell the equal names apart.
    EXPECT_EQ(names, (std::vector<std::string>{"Камера 26", "Камера 26", "Тормозной тросик", "Цепь KMC", "Цепь KMC"}));
    std::vector<std::string> refs;
    for (const auto& [ref, part] : parts) refs.push_back(ref);
    EXPECT_EQ(refs, (std::vector<std::string>{"part-cable", "part-chain-new", "part-chain-river", "part-tube-plain",
                                              "part-tube-sku"}));
    EXPECT_EQ(reader.listCachedParts(RentalPoint{0, "Набережная", "pt-river"}).size(), 2u);
    // The nameless part is missing from the list above yet present in the map, so a reference to
    // it by id can still be resolved.
    EXPECT_EQ(reader.mapCachedPartsById(reader.mapCachedPointsById()).at("part-hub").name, "");

    const PartStockRecord& chain = parts.at("part-chain-new");
    EXPECT_EQ(chain.id, entityNumber("part-chain-new"));
    EXPECT_EQ(chain.quantity, 4);
    EXPECT_EQ(chain.selling_price, Money::fromKopecks(120000));
    EXPECT_EQ(chain.point_id, entityNumber("pt-center"));
    EXPECT_EQ(chain.point_name, "Центр");
    EXPECT_EQ(chain.local_state, "");
    EXPECT_EQ(parts.at("part-chain-river").quantity, 3);
    EXPECT_EQ(parts.at("part-cable").name, "Тормозной тросик");
    EXPECT_EQ(parts.at("part-cable").point_name, "Набережная");
}

TEST_F(SeededPartsAndServicesTest, APassProjectsThePartsOnceForItsListAndMapAsAReadWithoutMemoDoes) {
    const EntityCacheListReader reader(*store);
    EntityQueryMemo memo = reader.newMemo();
    const RentalPointsByExternalId points = reader.mapCachedPointsById(&memo);
    const std::vector<PartStockRecord> list = reader.listCachedParts(std::nullopt, &memo);
    // Taken after the points and the list have been read through the memo. The map built next must
    // find its rows there, so the count may not grow.
    const std::size_t reads = memo.rowReadCount();
    const std::map<std::string, PartStockRecord> byId = reader.mapCachedPartsById(points, &memo);
    EXPECT_EQ(memo.rowReadCount(), reads);
    EXPECT_EQ(list, reader.listCachedParts());
    EXPECT_EQ(byId, reader.mapCachedPartsById(reader.mapCachedPointsById()));
    EXPECT_GT(byId.size(), list.size());  // the map keeps the merged and nameless rows
}

TEST_F(SeededPartsAndServicesTest, ServiceListInCatalogOrder) {
    const std::vector<ServiceRecord> services = EntityCacheListReader(*store).listCachedServices();
    ASSERT_EQ(services.size(), 3u);
    EXPECT_EQ(services[0].local_ref, "svc-inspection");
    EXPECT_EQ(services[0].labor_minutes, 13);
    EXPECT_EQ(services[0].price, Money::fromKopecks(50000));
    EXPECT_EQ(services[0].id, entityNumber("svc-inspection"));
    EXPECT_EQ(services[1].local_ref, "svc-chain");
    // 70050 kopecks are 700.50 roubles, which shows that the fraction of a stored price is kept.
    EXPECT_EQ(services[1].price, Money::fromKopecks(70050));
    EXPECT_EQ(services[1].labor_minutes, 30);
    EXPECT_EQ(services[2].local_ref, "svc-tyre");
    EXPECT_EQ(services[2].price, Money::fromKopecks(30000));
    EXPECT_EQ(services[2].local_state, "");
}

}  // namespace
}  // namespace nurv
