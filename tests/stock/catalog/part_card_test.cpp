/*
 * Checks the part card from its filled form to the rows it leaves in the database. The first tests
 * call plain functions on records made by partNamed: the card's inputs, the category choices and
 * the match of a catalogue reference. The save tests share one database fixture: a card is seeded
 * or created, the repository writes it, and SQL reads the outcome from next_entity_cache and
 * next_outbox_events. An accepted write must show in both tables with the same revision. A refused
 * one is checked by a dump of the database taken before and after, so nothing may be written ahead
 * of the throw.
 */
#include "stock/catalog/part_card.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations_fixture.h"

namespace nurv::part_card_test {
namespace {

// Two points, so that an edit can move a card from the first to the second, and the id under which
// the chain is seeded.
constexpr const char* kPoint = "5e5e5e5e-0000-4000-8000-000000000001";
constexpr const char* kOther = "5e5e5e5e-0000-4000-8000-000000000002";
constexpr const char* kChain = "c1c1c1c1-0000-4000-8000-000000000001";

PartStockRecord partNamed(const std::string& name, const std::string& category = "") {
    PartStockRecord part;
    part.name = name;
    part.category = category;
    return part;
}

// The prices to the kopeck in the field form: a card saved unchanged keeps them.
TEST(PartCardInputsTest, APartFillsTheCardWithItsExactPrices) {
    // The category is left empty here, so the one shown on the card has to be worked out from the
    // name.
    PartStockRecord part = partNamed("Покрышка 26");
    part.sku = "K-26";
    part.quantity = 4;
    // The form text has a comma and two digits: 14960 kopecks become "149,60", with the last zero
    // kept.
    part.purchase_price = Money::fromKopecks(14960);
    part.selling_price = Money::fromKopecks(29940);
    const PartCardInputs inputs = partCardInputsOf(part, RentalPoint{1, "Центр", std::string(kPoint)});
    EXPECT_EQ(inputs.purchasePrice, "149,60");
    EXPECT_EQ(inputs.sellingPrice, "299,40");
    EXPECT_EQ(inputs.quantity, "4");
    EXPECT_EQ(inputs.category, "Колёса") << "an empty category shows the one of its name";
    const PartCardInputs empty = emptyPartCardInputs(std::nullopt);
    EXPECT_FALSE(empty.selectedPart);
    // The fields are texts, so + joins them: three times "0" gives "000", not a sum.
    EXPECT_EQ(empty.quantity + empty.purchasePrice + empty.sellingPrice, "000");
}

TEST(PartCategoryChoicesTest, TheChoicesOfTheListAndOfTheCatalogue) {
    // With fromCatalog false the parts' categories are added after those of the list. With it true
    // the parts are ignored: "Рама" in the fourth case does not appear in the result.
    struct Case {
        std::vector<std::string> list;
        bool fromCatalog;
        std::vector<PartStockRecord> parts;
        std::vector<std::string> expected;
    };
    // In the first case " тормоза " and the part's "Тормоза" both fold into the "Тормоза" met
    // first, so only "Трансмиссия" is added. In the second, runs of blanks inside a name shrink to
    // one: "Руль  и   вынос" becomes "Руль и вынос".
    const std::vector<Case> cases = {
        // Case, "ё" and blanks: the form met first stays.
        {{"Тормоза", " тормоза "},
         false,
         {partNamed("x", "Трансмиссия"), partNamed("y", "Тормоза")},
         {"Тормоза", "Трансмиссия"}},
        {{"Ёмкости"},
         false,
         {partNamed("x", "Емкости"), partNamed("y", "Руль  и   вынос")},
         {"Ёмкости", "Руль и вынос"}},
        // The parts' categories sorted by their lower-cased text.
        {{}, false, {partNamed("x", "рама"), partNamed("y", "Вилка")}, {"Вилка", "рама"}},
        // A delivered catalogue as it is, "Без категории" last unless it holds it.
        {{"Колёса", "Без категории", "Тормоза"},
         true,
         {partNamed("x", "Рама")},
         {"Колёса", "Без категории", "Тормоза"}},
        {{"Колёса"}, true, {}, {"Колёса", "Без категории"}},
    };
    for (const Case& c : cases) EXPECT_EQ(categoryChoicesWithDefault(c.parts, c.list, c.fromCatalog), c.expected);
}

TEST(PartCatalogReferenceTest, NextReferencesByServerIdOlderByLocalId) {
    PartStockRecord part = partNamed("Цепь");
    part.id = 42;
    // Blanks around the stored reference must not hinder the match with the bare id.
    part.local_ref = std::string(" ") + kChain + " ";
    EXPECT_TRUE(findPartByCatalogReference(part, kChain, true));
    // With the last argument true the local number is no reference at all, even though the part's
    // id is 42.
    EXPECT_FALSE(findPartByCatalogReference(part, "42", true));
    EXPECT_TRUE(findPartByCatalogReference(part, "42", false)) << "whatever its local_ref";
    // The whole number has to agree: 42 is only the beginning of "420". An empty reference matches
    // no part here.
    EXPECT_FALSE(findPartByCatalogReference(part, "420", false));
    EXPECT_FALSE(findPartByCatalogReference(part, "", false));
}

// Reads results straight from the database file with SQL, so the tests see what was stored and not
// what the repository reports about it.
class PartCardSaveTest : public testing::OperationsDatabaseTest {
protected:
    std::string query(const std::string& sql) { return testing::sqlite3Output(file(), sql); }
    // The sqlite3 shell's .dump prints the schema and the rows as SQL text, so two equal dumps
    // mean that no table has changed, including those a test does not name.
    std::string dump() { return query(".dump"); }
    CatalogCardRepository cards() { return CatalogCardRepository(*store); }
    // The chain as the caller holds it when the card is opened. The quantity is a parameter so
    // that a test can make this copy disagree with the seeded row, whose stock is 5.
    PartStockRecord cachedChain(std::int64_t quantity) {
        PartStockRecord part = partNamed("Цепь KMC", "Трансмиссия");
        part.id = numericIdOfEntityId(kChain);
        part.local_ref = std::string(kChain);
        part.quantity = quantity;
        return part;
    }
    // The default revision 4 makes the next local write 5. created_at is there to be kept by an
    // edit, and _stock_change to be dropped by it.
    void seedChain(std::int64_t revision = 4) {
        seedRow("parts", kChain,
                {{"id", kChain},
                 {"name", "Цепь"},
                 {"qty", 5},
                 {"point_id", kPoint},
                 {"created_at", "2026-01-01T00:00:00Z"},
                 {"_stock_change", {{"kind", "stock_receipt"}}}},
                revision);
    }
};

TEST_F(PartCardSaveTest, ANewCardIsOneEntityWithZeroStockAndOneEvent) {
    CatalogCardRepository repository = cards();
    // The blanks around the name and the sku are trimmed before storing. Prices are stored as
    // numbers in roubles: 150050 kopecks become 1500.5.
    const std::string id =
        savePartCardOnNext(repository, "Колёса", " Покрышка 26 ", RentalPoint{1, "Центр", kPoint}, 0, std::nullopt,
                           Money::fromKopecks(90000), Money::fromKopecks(150050), " K-26 ", "");
    EXPECT_TRUE(isUuidText(id));
    // The type is asked for besides the value because json_extract gives 0 for a JSON false as
    // well; only "integer" proves a numeric zero.
    EXPECT_EQ(query("SELECT revision, json_type(payload_json,'$.qty'), json_extract(payload_json,'$.qty'), "
                    "json_extract(payload_json,'$.name'), json_extract(payload_json,'$.sku'), "
                    "json_extract(payload_json,'$.price'), json_extract(payload_json,'$.point_id') FROM "
                    "next_entity_cache WHERE entity_type = 'parts'"),
              "1|integer|0|Покрышка 26|K-26|1500.5|" + std::string(kPoint));
    // entity_id and operation stand next to count(*) without grouping, so SQLite takes them from
    // some row. A count of 1 makes that row certain.
    EXPECT_EQ(query("SELECT count(*), entity_id, operation FROM next_outbox_events"), "1|" + id + "|upsert");
    const std::string before = dump();
    // The call gives a stock of 3 and no existing part. It must throw and leave neither a cached
    // row nor an event, which the dump below confirms.
    EXPECT_THROW(savePartCardOnNext(repository, "", "Камера", std::nullopt, 3, std::nullopt, Money(), Money(), "", ""),
                 StateError);
    EXPECT_EQ(dump(), before);
}

TEST_F(PartCardSaveTest, AnEditKeepsTheStockMovesThePointAndMergesIntoTheUnsentEvent) {
    seedChain();
    CatalogCardRepository repository = cards();
    // Editing returns the id the card already has. The card moves from kPoint to kOther while the
    // quantity passed equals the stored 5.
    EXPECT_EQ(savePartCardOnNext(repository, "Трансмиссия", "Цепь KMC", RentalPoint{2, "Набережная", kOther}, 5,
                                 cachedChain(5), Money::fromKopecks(70000), Money::fromKopecks(120000), "X11",
                                 "11 скоростей"),
              kChain);
    EXPECT_EQ(savePartCardOnNext(repository, "Трансмиссия", "Цепь KMC X11", RentalPoint{2, "Набережная", kOther}, 5,
                                 cachedChain(5), Money::fromKopecks(70000), Money::fromKopecks(125000), "X11",
                                 "11 скоростей"),
              kChain);
    // Two saves over revision 4 give 6. json_type of a missing key is NULL, printed as nothing, so
    // the bar at the end of the expected text means that _stock_change is gone.
    EXPECT_EQ(query("SELECT revision, json_extract(payload_json,'$.qty'), json_extract(payload_json,'$.point_id'), "
                    "json_extract(payload_json,'$.created_at'), json_type(payload_json,'$._stock_change') FROM "
                    "next_entity_cache WHERE entity_id = '" +
                    std::string(kChain) + "'"),
              "6|5|" + std::string(kOther) + "|2026-01-01T00:00:00Z|");
    // The merged event carries the later revision and the later name, so the outbox holds one
    // event and not two.
    EXPECT_EQ(query("SELECT count(*), revision, json_extract(payload_json,'$.name') FROM next_outbox_events"),
              "1|6|Цепь KMC X11")
        << "the second save merges into the event the first one queued";

    const std::string before = dump();
    try {
        // The quantity and the caller's record agree on 4 but the stored row has 5. The throw
        // shows that the stock is compared with the row, and a stale copy cannot pass its own
        // number through.
        savePartCardOnNext(repository, "", "Цепь", std::nullopt, 4, cachedChain(4), Money(), Money(), "", "");
        ADD_FAILURE();
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(),
                     "Остаток нельзя менять при редактировании карточки. Используйте поступление, списание или "
                     "пересчёт.");
    }
    // The numeric id is still the chain's, but local_ref names no cached row. The save must fail
    // and not fall back to the numeric id or create a new card.
    PartStockRecord lost = cachedChain(0);
    lost.local_ref = std::string("legacy-7");
    try {
        savePartCardOnNext(repository, "", "Цепь", std::nullopt, 0, lost, Money(), Money(), "", "");
        ADD_FAILURE();
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(),
                     "Не удалось найти выбранную запись запчасти в локальном кэше. Обновите список и откройте "
                     "карточку заново.");
    }
    // One comparison covers both refusals above, since the dump was taken before the first.
    EXPECT_EQ(dump(), before);
}

TEST_F(PartCardSaveTest, TheShopCardIsANewCardWithZeroStock) {
    CatalogCardRepository repository = cards();
    // This call takes no quantity, so the stored 0 does not come from the test's arguments.
    const std::string id =
        saveShopPartCard(repository, "Новые велосипеды", "Stels Navigator", "SN-700", RentalPoint{1, "Центр", kPoint},
                         Money::fromKopecks(2000000), Money::fromKopecks(3100000), "");
    // 2000000 kopecks are 20000 roubles. The printed ".0" shows that even a whole price is stored
    // as a real number.
    EXPECT_EQ(query("SELECT json_extract(payload_json,'$.category'), json_extract(payload_json,'$.qty'), "
                    "json_extract(payload_json,'$.purchase_price') FROM next_entity_cache WHERE entity_id = '" +
                    id + "'"),
              "Новые велосипеды|0|20000.0");
}

TEST_F(PartCardSaveTest, ADeletionAtRevisionFourWritesFiveAndAnEventOfTheIdAlone) {
    seedChain(4);
    CatalogCardRepository repository = cards();
    // The id is passed with a leading blank, which has to be trimmed or the row would not be
    // found.
    deleteCatalogEntityOnNext(repository, std::string(" ") + kChain, "parts");
    // The cached row is marked as deleted and not removed: it keeps its name and goes from
    // revision 4 to 5.
    EXPECT_EQ(query("SELECT operation, revision, json_extract(payload_json,'$.id'), "
                    "json_extract(payload_json,'$.name') FROM next_entity_cache WHERE entity_id = '" +
                    std::string(kChain) + "'"),
              "delete|5|" + std::string(kChain) + "|Цепь");
    // Besides the acting user the outbox stamps on every event, only the id.
    EXPECT_EQ(query("SELECT operation, revision, json_extract(payload_json,'$.id'), (SELECT group_concat(key) FROM "
                    "json_each(payload_json) WHERE key <> '_offline_actor_user_id') FROM next_outbox_events"),
              "delete|5|" + std::string(kChain) + "|id");
    const std::string before = dump();
    try {
        // An id of blanks counts as no id. The message begins with the entity type that was
        // passed, here "services".
        deleteCatalogEntityOnNext(repository, "  ", "services");
        ADD_FAILURE();
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "services item does not have a new API entity id");
    }
    EXPECT_EQ(dump(), before);
}

}  // namespace
}  // namespace nurv::part_card_test
