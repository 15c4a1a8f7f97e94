/*
 * Checks how one rental item is priced into a JSON snapshot: its duration, tariff, amount in
 * kopecks and closing SHA-256 digest. Most cases call buildPricingSnapshot on the sample registry,
 * or on a copy with one thing changed, and compare fields or the exact refusal text. The digest is
 * recomputed by an external Python process, so the expected value does not come from the code
 * under test. Further cases cover how a tariff is found from a word or an id, and whether a
 * tariff's digest stays equal to that of its full document when it is asked for repeatedly. The
 * tests share only constants and small helpers, so their order does not matter.
 */
#include "rentals/operations/pricing/pricing_snapshot.h"

#include "core/base/errors.h"
#include "rentals/operations/pricing/category_tariff_code.h"
#include "rentals/operations/pricing/inventory_category_document_fingerprint.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "category_registry_fixture.h"

namespace nurv {
namespace {

using testing::categoryTariff;
using testing::sampleRegistry;

// The item and the main item must differ, since an extra that names itself as its main item is
// refused. This bike has no price variant, so it gets the category's own tariffs.
const char* const kItem = "11111111-0000-4000-8000-000000000001";
const char* const kBike = "bbbbbbbb-0000-4000-8000-000000000001";
const char* const kMainItem = "11111111-0000-4000-8000-000000000002";

// The parsed value is dereferenced without a check, so the text has to be a valid ISO 8601 time.
Instant at(const char* text) { return *Instant::parseIso8601(text); }

// Returns the message of a refusal, or "none" when the action succeeds. A StateError gets the
// prefix "state:" so that a test also pins the error type; exceptions of other types pass through
// and fail the test.
std::string pricingSnapshotRefusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const FormatError& error) {
        return error.what();
    } catch (const StateError& error) {
        return std::string("state:") + error.what();
    }
    return "none";
}

// SHA-256 of sorted compact JSON, computed by Python over the same object.
std::string pythonDigestOfAllButSeal(const Json& snapshot) {
    Json copy = snapshot;
    // The digest cannot cover itself, so it is removed before hashing.
    copy.erase("snapshot_sha256");
    const std::string path = ::testing::TempDir() + "/snapshot.json";
    std::FILE* file = std::fopen(path.c_str(), "w");
    const std::string text = copy.dump();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    // Python sorts the keys itself, so the order in the file has no effect. Compact separators and
    // ensure_ascii=False matter: with the defaults, spaces and escaped Cyrillic letters would
    // change the bytes and thus the digest.
    const std::string command =
        "python3 -c \"import hashlib,json,sys; v=json.load(open(sys.argv[1])); "
        "print(hashlib.sha256(json.dumps(v,sort_keys=True,separators=(',',':'),ensure_ascii=False).encode())"
        ".hexdigest())\" '" +
        path + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[80] = {};
    // Reads just the 64 hex digits and leaves out the newline that print adds.
    const std::size_t n = std::fread(buffer, 1, 64, pipe);
    ::pclose(pipe);
    return std::string(buffer, n);
}

TEST(PricingSnapshotTest, BuildsTheSealedSnapshot) {
    // 89 minutes and 59.5 seconds count as 90 minutes. The first 60 cost 60000 kopecks and the
    // next 30 add one extension step of 15000, which gives 75000.
    const Json snapshot = buildPricingSnapshot(kBike, "adult", false, kItem, at("2026-01-01T11:29:59.500Z"),
                                               sampleRegistry(), at("2026-01-01T10:00:00Z"), "hourly");
    EXPECT_EQ(snapshot["schema_version"], 1);
    EXPECT_EQ(snapshot["registry_revision"], 7);
    EXPECT_EQ(snapshot["tariff_id"], "ct_adult_hourly");
    EXPECT_EQ(snapshot["start_time"], "2026-01-01T10:00:00.000000Z");
    // Only the duration is rounded; the end itself keeps its half second, written with six
    // decimals.
    EXPECT_EQ(snapshot["planned_end_time"], "2026-01-01T11:29:59.500000Z");
    EXPECT_EQ(snapshot["duration_minutes"], 90);
    EXPECT_EQ(snapshot["gross_amount_kopecks"], 75000);
    // Keys that concern extras or price variants are absent, not null, when they do not apply.
    EXPECT_FALSE(snapshot.contains("included_quantity"));
    EXPECT_FALSE(snapshot.contains("price_variant_id"));
    EXPECT_EQ(snapshot["snapshot_sha256"], pythonDigestOfAllButSeal(snapshot));
    EXPECT_EQ(snapshot["tariff_sha256"].get<std::string>().size(), 64U);
    std::vector<std::string> keys;
    for (const auto& item : snapshot.items()) keys.push_back(item.key());
    // The order of the keys is part of the format: the schema version opens the snapshot and the
    // digest closes it.
    EXPECT_EQ(keys.front(), "schema_version");
    EXPECT_EQ(keys.back(), "snapshot_sha256");
}

TEST(PricingSnapshotTest, DurationsRoundUpToMinutesWithinNinetyDays) {
    const auto minutes = [](const char* end) {
        return buildPricingSnapshot(kBike, "adult", false, kItem, at(end), sampleRegistry(), at("2026-01-01T00:00:00Z"),
                                    "hourly")["duration_minutes"]
            .get<std::int64_t>();
    };
    EXPECT_EQ(minutes("2026-01-01T00:59:59.500Z"), 60);
    // January, February and March of this year have 31 + 28 + 31 = 90 days, and 90 times 1440
    // minutes is 129600, the longest term still accepted.
    EXPECT_EQ(minutes("2026-04-01T00:00:00Z"), 129600);
    const std::string limit = "Длительность должна быть от минуты до 90 суток.";
    // A single microsecond more would round up to 129601 minutes and is refused; the empty period
    // below fails at the other end of the range.
    EXPECT_EQ(pricingSnapshotRefusal([] {
                  buildPricingSnapshot(kBike, "adult", false, kItem, at("2026-04-01T00:00:00.000001Z"),
                                       sampleRegistry(), at("2026-01-01T00:00:00Z"), "hourly");
              }),
              limit);
    EXPECT_EQ(pricingSnapshotRefusal([] {
                  buildPricingSnapshot(kBike, "adult", false, kItem, at("2026-01-01T00:00:00Z"), sampleRegistry(),
                                       at("2026-01-01T00:00:00Z"), "hourly");
              }),
              limit);
}

TEST(PricingSnapshotTest, FixedTariffsNeedTheirExactTerm) {
    const std::string fixed = "Фиксированный тариф должен использовать свой точный срок.";
    // The day has 1440 minutes: 1439 are refused here and 1441 below, so a fixed tariff is neither
    // rounded to its term nor extended past it.
    EXPECT_EQ(pricingSnapshotRefusal([] {
                  buildPricingSnapshot(kBike, "adult", false, kItem, at("2026-01-01T23:59:00Z"), sampleRegistry(),
                                       at("2026-01-01T00:00:00Z"), "daily");
              }),
              fixed);
    EXPECT_EQ(pricingSnapshotRefusal([] {
                  buildPricingSnapshot(kBike, "adult", false, kItem, at("2026-01-02T00:01:00Z"), sampleRegistry(),
                                       at("2026-01-01T00:00:00Z"), "daily");
              }),
              fixed);
    // The Russian word finds the same daily tariff, and exactly 24 hours are accepted.
    EXPECT_EQ(buildPricingSnapshot(kBike, "adult", true, kItem, at("2026-01-02T00:00:00Z"), sampleRegistry(),
                                   at("2026-01-01T00:00:00Z"), "сутки")["gross_amount_kopecks"],
              150000);
}

TEST(PricingSnapshotTest, ExtrasAndTheirOrdinals) {
    // Prices one helmet for an hour with a given ordinal and main item. Passing nullopt leaves
    // that option out, which is how the refusals below are reached.
    const auto extra = [](std::optional<std::int64_t> ordinal, std::optional<std::string> main = kMainItem) {
        PricingSnapshotOptions options;
        options.mainItemId = main;
        options.equipmentOrdinal = ordinal;
        return buildPricingSnapshot(kBike, testing::kHelmetCategory, false, kItem, at("2026-01-01T01:00:00Z"),
                                    sampleRegistry(), at("2026-01-01T00:00:00Z"), "ct_helmet_hourly", options);
    };
    const Json first = extra(1);
    EXPECT_EQ(first["gross_amount_kopecks"], 0);
    // One helmet is included with the main item, so ordinal 1 costs 0 and ordinal 2 is the first
    // to be charged, at 10000 kopecks.
    EXPECT_EQ(first["included_quantity"], 1);
    EXPECT_EQ(first["equipment_ordinal"], 1);
    EXPECT_EQ(first["parent_category_id"], "adult");
    EXPECT_EQ(first["additional_for_item_id"], kMainItem);
    EXPECT_EQ(extra(2)["gross_amount_kopecks"], 10000);
    const std::string ordinal = "Проверь порядковый номер предмета комплекта.";
    // Zero, 10001 and a missing ordinal all get the same message, so an extra cannot be priced
    // without a place in its set.
    EXPECT_EQ(pricingSnapshotRefusal([&] { extra(0); }), ordinal);
    EXPECT_EQ(pricingSnapshotRefusal([&] { extra(10001); }), ordinal);
    EXPECT_EQ(pricingSnapshotRefusal([&] { extra(std::nullopt); }), ordinal);
    const std::string main = "Выбери основной предмет проката для допоборудования.";
    // A missing main item and an item that names itself are refused alike.
    EXPECT_EQ(pricingSnapshotRefusal([&] { extra(1, std::nullopt); }), main);
    EXPECT_EQ(pricingSnapshotRefusal([&] { extra(1, std::string(kItem)); }), main);
    // The adult category is not an extra, and giving it an ordinal is refused too, not ignored.
    EXPECT_EQ(pricingSnapshotRefusal([&] {
                  PricingSnapshotOptions options;
                  options.equipmentOrdinal = 1;
                  buildPricingSnapshot(kBike, "adult", false, kItem, at("2026-01-01T01:00:00Z"), sampleRegistry(),
                                       at("2026-01-01T00:00:00Z"), "hourly", options);
              }),
              ordinal);
}

TEST(PricingSnapshotTest, APriceOverTheLimitIsRefusedEvenForAFreeExtra) {
    InventoryCategoryCatalog registry = sampleRegistry();
    // The rental lasts 61 minutes, one more than the tariff's 60, so an extension comes on top of
    // the 100000000 kopecks. Ordinal 1 would make the helmet free, yet the refusal shows that the
    // limit applies to the price before the included quantity is taken off.
    registry.categories[1].tariffs = {
        testing::categoryTariff("ct_helmet_hourly", 60, 100000000, 100000000, 60, 100000000, 100000000)};
    PricingSnapshotOptions options;
    options.mainItemId = kMainItem;
    options.equipmentOrdinal = 1;
    EXPECT_EQ(pricingSnapshotRefusal([&] {
                  buildPricingSnapshot(kBike, testing::kHelmetCategory, false, kItem, at("2026-01-01T01:01:00Z"),
                                       registry, at("2026-01-01T00:00:00Z"), "ct_helmet_hourly", options);
              }),
              "Стоимость превышает допустимый предел.");
}

TEST(PricingSnapshotTest, VariantBikesUseTheVariantsTariffs) {
    // The category and the word are those of an ordinary adult bike; the bike's id alone selects
    // the variant, and the hour costs 90000 kopecks instead of 60000.
    const Json snapshot = buildPricingSnapshot(testing::kVariantBike, "adult", false, kItem, at("2026-01-01T01:00:00Z"),
                                               sampleRegistry(), at("2026-01-01T00:00:00Z"), "hourly");
    EXPECT_EQ(snapshot["price_variant_id"], "pv_0123456789ab");
    EXPECT_EQ(snapshot["price_variant_name"], "Электро");
    EXPECT_EQ(snapshot["gross_amount_kopecks"], 90000);
}

TEST(PricingSnapshotTest, UnpublishedCategoriesBadIdsAndUnknownTariffs) {
    const std::string unpublished = "Категория ещё не опубликована или отключена.";
    InventoryCategoryCatalog disabled = sampleRegistry();
    disabled.categories[0].enabled = false;
    InventoryCategoryCatalog unrevised = sampleRegistry();
    // Revision 0 counts as never published, even though the categories themselves are enabled.
    unrevised.revision = 0;
    const auto build = [](const InventoryCategoryCatalog& registry, const char* category, const char* item,
                          const char* kind) {
        buildPricingSnapshot(kBike, category, false, item, at("2026-01-01T01:00:00Z"), registry,
                             at("2026-01-01T00:00:00Z"), kind);
    };
    EXPECT_EQ(pricingSnapshotRefusal([&] { build(disabled, "adult", kItem, "hourly"); }), unpublished);
    EXPECT_EQ(pricingSnapshotRefusal([&] { build(unrevised, "adult", kItem, "hourly"); }), unpublished);
    EXPECT_EQ(pricingSnapshotRefusal([&] { build(sampleRegistry(), "child", kItem, "hourly"); }), unpublished);
    // Item ids must be in lower case: the capital A at the end is enough for a refusal, with the
    // same text as an unpublished category.
    EXPECT_EQ(pricingSnapshotRefusal(
                  [&] { build(sampleRegistry(), "adult", "11111111-0000-4000-8000-00000000000A", "hourly"); }),
              unpublished);
    // An unknown tariff word is refused when a snapshot is built, whereas resolveCategoryTariffId
    // answers the same word with the hourly tariff.
    EXPECT_EQ(pricingSnapshotRefusal([&] { build(sampleRegistry(), "adult", kItem, "night"); }),
              "Выбери действующий тариф категории.");
}

TEST(PricingSnapshotTest, TariffIdResolutionAndKindWords) {
    EXPECT_EQ(resolveCategoryTariffId(std::nullopt, "adult", sampleRegistry(), "Сутки"), "ct_adult_daily");
    // The category has no tariff with this id, so its last part, "daily", is used as the kind and
    // leads to the category's own daily tariff.
    EXPECT_EQ(resolveCategoryTariffId(std::nullopt, "adult", sampleRegistry(), "ct_custom_daily"), "ct_adult_daily");
    EXPECT_EQ(resolveCategoryTariffId(std::nullopt, "adult", sampleRegistry(), "night"), "ct_adult_hourly");
    EXPECT_EQ(
        pricingSnapshotRefusal([] { resolveCategoryTariffId(std::nullopt, "child", sampleRegistry(), "hourly"); }),
        "state:Категория ещё не опубликована или отключена.");
    InventoryCategoryCatalog none = sampleRegistry();
    // The category stays enabled while its tariffs are all switched off, which gives a different
    // message from an unpublished category.
    for (TariffDefinition& t : none.categories[0].tariffs) t.enabled = false;
    EXPECT_EQ(pricingSnapshotRefusal([&] { resolveCategoryTariffId(std::nullopt, "adult", none, "hourly"); }),
              "state:Для категории нет действующего тарифа.");
    EXPECT_EQ(tariffKindWord("ct_adult_daily"), "daily");
    EXPECT_EQ(tariffKindWord("ct_sup_week"), "week");
    // Without the "ct_" prefix a word that is not known comes back unchanged; the known Russian
    // word below is recognised despite its spaces and capital letter.
    EXPECT_EQ(tariffKindWord("sup"), "sup");
    EXPECT_EQ(tariffKindWord(" Почасовой "), "hourly");
}

TEST(PricingSnapshotTest, AKeptTariffDigestIsTheDocumentsAndAChangedTariffGetsItsOwn) {
    const TariffDefinition hourly = categoryTariff("ct_adult_hourly", 60, 60000, 50000, 30, 15000, 10000);
    std::vector<TariffDefinition> tariffs{hourly};
    // One field changed at a time, and more tariffs than are kept, so that
    // the first ones are digested again after being dropped.
    for (int n = 1; n <= 12; ++n) {
        // Each copy differs from the first tariff in one price only, from 15100 up to 16200
        // kopecks. A kept digest looked up by id alone would therefore be wrong for all twelve.
        TariffDefinition changed = hourly;
        changed.extension_regular_price_kopecks += 100 * n;
        tariffs.push_back(changed);
    }
    TariffDefinition retitled = hourly;
    retitled.title = "Почасовой";
    TariffDefinition hidden = hourly;
    // This flag changes the tariff's JSON and so must change the digest, although no price or
    // title differs.
    hidden.show_on_site_given = false;
    tariffs.push_back(retitled);
    tariffs.push_back(hidden);
    std::set<std::string> digests;
    for (int round = 0; round < 2; ++round) {
        for (const TariffDefinition& tariff : tariffs) {
            const std::string plain = inventoryCategoryDocumentFingerprint(tariffDefinitionToJson(tariff));
            // The first call may have to compute the digest and the second directly after it can
            // use the kept one; both must equal the digest of the whole document.
            EXPECT_EQ(tariffDefinitionFingerprint(tariff), plain) << round;
            EXPECT_EQ(tariffDefinitionFingerprint(tariff), plain) << round;
            digests.insert(plain);
        }
    }
    // The second round adds nothing new to the set, so 15 tariffs give exactly 15 digests and no
    // single-field change goes unnoticed.
    EXPECT_EQ(digests.size(), tariffs.size());
}

TEST(PricingSnapshotTest, AnUnsealedSnapshotIsTheSealedOneWithoutItsDigest) {
    PricingSnapshotOptions unsealed;
    unsealed.sealed = false;
    // The ends give one plain hour and 130 minutes, so the comparison covers a price with
    // extensions as well.
    for (const char* end : {"2026-01-01T11:00:00Z", "2026-01-01T12:10:00Z"}) {
        Json sealed = buildPricingSnapshot(kBike, "adult", true, kItem, at(end), sampleRegistry(),
                                           at("2026-01-01T10:00:00Z"), "hourly");
        const Json preview = buildPricingSnapshot(kBike, "adult", true, kItem, at(end), sampleRegistry(),
                                                  at("2026-01-01T10:00:00Z"), "hourly", unsealed);
        EXPECT_FALSE(preview.contains("snapshot_sha256"));
        sealed.erase("snapshot_sha256");
        // Comparing the dumped text, not the objects, also holds the order of the keys equal.
        EXPECT_EQ(preview.dump(), sealed.dump()) << end;
    }
}

}  // namespace
}  // namespace nurv
