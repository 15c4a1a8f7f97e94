// The extension's local quote over the seeded running rental (two items of
// 600 ₽ priced at issue by the hourly tariff: 60 min for 600 ₽, every started
// 30 min 150 ₽ more): the new end by whole steps, each open item repriced by
// its fixed tariff, the finished items' recorded prices, and the refusals.

#include "rentals/changes/extension/rental_extension_quote.h"
#include "core/base/errors.h"
#include "rentals/operations/pricing/apply_category_pricing_to_operation.h"
#include "rentals/operations/pricing/pricing_snapshot.h"
#include "rentals/operations/rules/rental_money.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "running_rental_fixture.h"

namespace nurv::testing {
namespace {

// Runs requestRentalExtension against a seeded database and checks its end, prices, totals and
// refusals. The fixture stores two active items whose pricing snapshots carry the tariff of issue;
// a test reseeds the rows it wants changed and then calls quote() or refusal(). Since quote() is
// given no registry, a tariff reaches it only through those stored snapshots. Database dumps taken
// before and after show that quoting writes nothing, and plainPricing() prices the same request by
// the update's own route for comparison.
const char* const kQuoteStart = "2026-01-01T10:00:00Z";
const char* const kQuoteEnd = "2026-01-01T11:00:00Z";

// The parse result is dereferenced unchecked, so the text must be a valid ISO 8601 instant.
Instant quoteTime(const char* text) { return *Instant::parseIso8601(text); }

class RentalExtensionQuoteTest : public RunningRentalTest {
public:
    // The refusal table's seeds reach the rows through the fixture.
    using RunningRentalTest::seedItem;

protected:
    // The base fixture is set up first, before its seeding helpers are used.
    void SetUp() override {
        RunningRentalTest::SetUp();
        seedPricedItem(kSeedItemA, kSeedBikeA);
        seedPricedItem(kSeedItemB, kSeedBikeB);
    }
    // Static because the seeding lambdas of the refusal table call it without capturing a fixture.
    static Json issuedSnapshot(const std::string& item, const std::string& bike,
                               const InventoryCategoryCatalog& registry = sampleRegistry()) {
        // The planned end goes before the registry and the start after it. Both are Instant
        // values, so a swap can pass the compiler unnoticed.
        return buildPricingSnapshot(bike, "adult", false, item, quoteTime(kQuoteEnd), registry, quoteTime(kQuoteStart),
                                    "ct_adult_hourly");
    }
    // Seeding an item id again replaces its row, so tests call this over the rows from SetUp and
    // still get two lines. The stored price stays 600 whatever the registry; only the snapshot
    // follows it.
    void seedPricedItem(const std::string& item, const std::string& bike, const std::string& status = "active",
                        const InventoryCategoryCatalog& registry = sampleRegistry()) {
        seedItem(item, bike, 600, status, kSeedRental,
                 Json::object({{"pricing_snapshot", issuedSnapshot(item, bike, registry)}}));
    }
    RentalExtensionQuote quote(int periods, const std::string& rentalId = kSeedRental) {
        return requestRentalExtension(*store, periods, rentalId);
    }
    // The quote itself is dropped, since only the refusal's text is compared.
    std::string refusal(int periods, const std::string& rentalId = kSeedRental) {
        return refusalOf([&] { static_cast<void>(quote(periods, rentalId)); });
    }
    // The dump is the whole database as SQL text, so a changed row in any table shows up in a
    // comparison.
    std::string dump() { return sqlite3Output(file(), ".dump"); }
    // The quote's request priced as an update's pricing does it: the rows
    // read by the pricing itself and every snapshot sealed.
    Json plainPricing(const RentalExtensionQuote& q) {
        Json items = Json::array();
        for (const RentalItemPriceLine& line : q.lines) {
            // The stated price stays 600 even where the extension makes it 750, which is why the
            // price check is switched off below.
            items.push_back({{"item_id", line.item_id}, {"bike_id", line.bike_id}, {"price", 600.0}});
        }
        Json request = {{"kind", "rental_update"},
                        {"rental_id", kSeedRental},
                        {"planned_end_time", q.newPlannedEnd.toIso8601()},
                        {"items", items}};
        CategoryPricingOptions options;
        options.skipPriceCheck = true;
        const std::shared_ptr<SqliteDatabase> db = store->openPreparedDatabase();
        // The pricing changes the request in place, through the reference capture; the priced
        // items are read back from it afterwards.
        db->transaction([&] { applyCategoryPricingToOperation(*db, request, options); });
        return request.at("items");
    }
};

// For two periods the end moves from 11:00 to 12:00 and each item costs 600 + 2 × 150 = 900. The
// total is then 1800, of which 1800 − 1200 = 600 is still due.
TEST_F(RentalExtensionQuoteTest, PeriodsMoveTheEndByTheTariffsStepAndRepriceEachOpenItem) {
    const std::string before = dump();
    // Every period is one started half hour of 150 ₽ more per item.
    for (const int periods : {1, 2, 5}) {
        const RentalExtensionQuote q = quote(periods);
        EXPECT_EQ(q.stepMinutes, 30);
        EXPECT_EQ(q.periods, periods);
        EXPECT_EQ(q.startTime, quoteTime(kQuoteStart));
        EXPECT_EQ(q.currentPlannedEnd, quoteTime(kQuoteEnd));
        EXPECT_EQ(q.newPlannedEnd, quoteTime(kQuoteEnd) + std::chrono::minutes(30 * periods));
        EXPECT_TRUE(q.newPlannedEnd.isUtc());
        ASSERT_EQ(q.lines.size(), 2U);
        const double itemPrice = 600 + 150.0 * periods;
        EXPECT_EQ(q.lines[0].item_id, kSeedItemA);
        EXPECT_EQ(q.lines[0].bike_id, kSeedBikeA);
        EXPECT_EQ(q.lines[1].item_id, kSeedItemB);
        for (const RentalItemPriceLine& line : q.lines) EXPECT_DOUBLE_EQ(line.price.roubles(), itemPrice) << periods;
        EXPECT_DOUBLE_EQ(q.currentTotal.roubles(), 1200);
        EXPECT_DOUBLE_EQ(q.returnedAmount.roubles(), 0);
        EXPECT_DOUBLE_EQ(rentalQuoteTotal(q).roubles(), 2 * itemPrice);
        EXPECT_DOUBLE_EQ(remainingAmountDue(q).roubles(), 2 * itemPrice - 1200);
        // The hours span the whole rental from its start, not just the added part: two periods
        // give 1 + 0.5 × 2 = 2.
        EXPECT_DOUBLE_EQ(rentalQuoteHours(q), 1 + 0.5 * periods);
        EXPECT_EQ(q.tariffTitle, "Тариф ct_adult_hourly");
    }
    // The quote only reads.
    EXPECT_EQ(dump(), before);
}

// The upper limit itself is accepted: 52 half hours are 26 hours, so the end lands at 13:00 the
// next day. Zero, a negative count and 53 share one refusal.
TEST_F(RentalExtensionQuoteTest, TheQuoteTakesUpToFiftyTwoPeriods) {
    EXPECT_EQ(quote(52).newPlannedEnd, quoteTime(kQuoteEnd) + std::chrono::minutes(30 * 52));
    for (const int periods : {0, -1, 53}) EXPECT_EQ(refusal(periods), "Продлить можно на 1–52 периода.") << periods;
}

// The finished item is recorded at 580.5 although its snapshot says 600, so repricing it would
// show. The total is 750 + 580.5 = 1330.5, and less the current 1200 that leaves 130.5.
TEST_F(RentalExtensionQuoteTest, AFinishedItemKeepsItsRecordedPriceInTheNewTotal) {
    seedItem(kSeedItemB, kSeedBikeB, 580.5, "returned", kSeedRental,
             Json::object({{"pricing_snapshot", issuedSnapshot(kSeedItemB, kSeedBikeB)}}));
    const RentalExtensionQuote q = quote(1);
    ASSERT_EQ(q.lines.size(), 1U);
    EXPECT_EQ(q.lines[0].item_id, kSeedItemA);
    EXPECT_DOUBLE_EQ(q.lines[0].price.roubles(), 750);
    EXPECT_DOUBLE_EQ(q.returnedAmount.roubles(), 580.5);
    EXPECT_DOUBLE_EQ(rentalQuoteTotal(q).roubles(), 1330.5);
    EXPECT_DOUBLE_EQ(remainingAmountDue(q).roubles(), 130.5);
}

// With a zero price per step the end still moves, by 3 × 30 = 90 minutes, while each item stays at
// 600 and nothing is due.
TEST_F(RentalExtensionQuoteTest, ATariffThatChargesNothingMoreAsksNothing) {
    InventoryCategoryCatalog registry = sampleRegistry();
    registry.categories[0].tariffs[0] = categoryTariff("ct_adult_hourly", 60, 60000, 50000, 30, 0, 0);
    seedPricedItem(kSeedItemA, kSeedBikeA, "active", registry);
    seedPricedItem(kSeedItemB, kSeedBikeB, "active", registry);
    const RentalExtensionQuote q = quote(3);
    EXPECT_EQ(q.newPlannedEnd, quoteTime(kQuoteEnd) + std::chrono::minutes(90));
    EXPECT_DOUBLE_EQ(remainingAmountDue(q).roubles(), 0);
}

TEST_F(RentalExtensionQuoteTest, TheRefusals) {
    struct Case {
        const char* name;
        Json rental;  // over the running rental's payload
        // Null leaves both items as seeded by the loop.
        std::function<void(RentalExtensionQuoteTest&)> items;
        std::string text;
    };
    // The step and base are captured by value because the returned lambda outlives this call. Only
    // item A is altered, so one unusable tariff is enough to refuse the whole quote. A step of 20
    // is refused even with a base of 60: the base is used for a step of 0, not for one that is too
    // short.
    const auto stepOf = [](double extension, double base) {
        return [extension, base](RentalExtensionQuoteTest& t) {
            Json snapshot = issuedSnapshot(kSeedItemA, kSeedBikeA);
            snapshot["tariff"]["extension_duration_minutes"] = extension;
            snapshot["tariff"]["base_duration_minutes"] = base;
            t.seedItem(kSeedItemA, kSeedBikeA, 600, "active", kSeedRental, {{"pricing_snapshot", snapshot}});
        };
    };
    const std::string noTariff =
        "У этого проката нет тарифа, зафиксированного при выдаче: продлите его через «Редактировать прокат».";
    const std::vector<Case> cases = {
        {"closed", {{"status", "completed"}}, nullptr, "Продлить можно только действующий прокат."},
        {"promotion",
         {{"promotion", Json::object({{"code", "SPRING"}})}},
         nullptr,
         "Прокат с промокодом продлевается через «Редактировать прокат»."},
        {"promo reservation",
         {{"promo_reservation_id", "res-1"}},
         nullptr,
         "Прокат с промокодом продлевается через «Редактировать прокат»."},
        {"no start", {{"start_time", nullptr}}, nullptr, "У проката не указаны начало и окончание."},
        {"unreadable end", {{"planned_end_time", "скоро"}}, nullptr, "У проката не указаны начало и окончание."},
        {"total unreadable", {{"total_amount", "-5"}}, nullptr, "rental total must be finite and non-negative."},
        {"all finished", Json::object(),
         [](RentalExtensionQuoteTest& t) {
             // Returned and cancelled items both count as finished, which leaves no open item to
             // extend.
             t.seedItem(kSeedItemA, kSeedBikeA, 600, "returned");
             t.seedItem(kSeedItemB, kSeedBikeB, 600, "cancelled");
         },
         "В прокате нет выданного инвентаря."},
        {"finished price unreadable", Json::object(),
         [](RentalExtensionQuoteTest& t) {
             // The extra payload puts text in place of the numeric price, and the quote refuses
             // rather than counting the item as zero.
             t.seedItem(kSeedItemB, kSeedBikeB, 600, "closed", kSeedRental, {{"price", "много"}});
         },
         "returned line price must be finite and non-negative."},
        {"no snapshot", Json::object(),
         [](RentalExtensionQuoteTest& t) { t.seedItem(kSeedItemB, kSeedBikeB, 600, "active"); }, noTariff},
        {"snapshot without tariff", Json::object(),
         [](RentalExtensionQuoteTest& t) {
             // A snapshot that lacks its tariff gets the same answer as an item with no snapshot
             // at all.
             Json snapshot = issuedSnapshot(kSeedItemB, kSeedBikeB);
             snapshot.erase("tariff");
             t.seedItem(kSeedItemB, kSeedBikeB, 600, "active", kSeedRental, {{"pricing_snapshot", snapshot}});
         },
         noTariff},
        {"step of 20", Json::object(), stepOf(20, 60), "У тарифа проката не задан шаг продления."},
        {"no step, base of 20", Json::object(), stepOf(0, 20), "У тарифа проката не задан шаг продления."},
    };
    // The rental and both items are seeded afresh for each case, so one case's damage does not
    // reach the next.
    for (const Case& c : cases) {
        seedRunningRental(c.rental);
        seedPricedItem(kSeedItemA, kSeedBikeA);
        seedPricedItem(kSeedItemB, kSeedBikeB);
        // The case's own rows must come after the default ones, which would otherwise overwrite
        // them. The dump follows both, so it compares the quote's effect alone.
        if (c.items) c.items(*this);
        const std::string before = dump();
        EXPECT_EQ(refusal(1), c.text) << c.name;
        EXPECT_EQ(dump(), before) << c.name;
    }
    // The first id is not a UUID and is refused for its form; the second is well formed but has no
    // rental row here.
    EXPECT_EQ(refusal(1, "rental-1"), "rental must have a valid server UUID.");
    EXPECT_EQ(refusal(1, kOtherRental), "В локальной базе нет записи «прокат». Обновите данные и повторите.");
}

// Four periods under the dearer tariff cost 600 + 4 × 200 = 1400 per item, against 1200 under the
// issued one. Both routes must agree on this.
TEST_F(RentalExtensionQuoteTest, TheQuoteIsThePlainPricingOfItsRequestAndFollowsAChangedTariff) {
    InventoryCategoryCatalog dearer = sampleRegistry();
    dearer.categories[0].tariffs[0] = categoryTariff("ct_adult_hourly", 60, 60000, 50000, 30, 20000, 10000);
    struct Case {
        const char* name;
        InventoryCategoryCatalog registry;
        double step;  // ₽ per period and item
    };
    // The first registry again last: what was built for it before is not
    // taken for the one quoted in between.
    for (const Case& c : {Case{"issued", sampleRegistry(), 150}, Case{"dearer", dearer, 200},
                          Case{"issued again", sampleRegistry(), 150}}) {
        seedPricedItem(kSeedItemA, kSeedBikeA, "active", c.registry);
        seedPricedItem(kSeedItemB, kSeedBikeB, "active", c.registry);
        for (const int periods : {1, 4}) {
            const RentalExtensionQuote q = quote(periods);
            const Json plain = plainPricing(q);
            // The sizes are asserted because the loop indexes both lists. The request was built
            // from q.lines in order, so position n is expected to be the same item in each.
            ASSERT_EQ(q.lines.size(), plain.size()) << c.name;
            for (std::size_t n = 0; n < q.lines.size(); ++n) {
                EXPECT_DOUBLE_EQ(q.lines[n].price.roubles(), 600 + c.step * periods) << c.name << periods;
                const Json& snapshot = plain[n].at("pricing_snapshot");
                // Compared as whole kopecks, so no rounding can hide a difference.
                EXPECT_EQ(q.lines[n].price.kopecks(), snapshot.at("gross_amount_kopecks").get<std::int64_t>())
                    << c.name << periods;
                // A SHA-256 written in hexadecimal has 64 characters.
                EXPECT_EQ(snapshot.at("snapshot_sha256").get<std::string>().size(), 64U) << c.name;
            }
        }
    }
}

}  // namespace
}  // namespace nurv::testing
