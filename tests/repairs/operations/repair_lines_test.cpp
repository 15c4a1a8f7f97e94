/*
 * Checks the steps that prepare a repair's lines for saving: fitting line prices to a total,
 * writing the split marker, comparing payment compositions, collecting lines and finding the
 * client's server id. The amount tests are pure calculations and need no database. The collecting
 * tests run against the fixture's store, where lines come either from the user's selection or from
 * cached rows, depending on the flags in the selection.
 */
#include "core/base/errors.h"
#include "repair_fixture.h"
#include "repairs/operations/lines/collect_repair_lines.h"
#include "repairs/operations/lines/repair_line_amounts.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

Money rub(double roubles) { return Money::fromRoubles(roubles); }

// Returning a fixed text when nothing is thrown makes a missing refusal show up as a readable
// mismatch with the expected message.
std::string errorText(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "<no error>";
}

TEST(RepairLineAmounts, DistributeOntoTheLastLine) {
    const std::vector<RepairServiceLine> services = {{"a", "s1", "A", 1, rub(300)}, {"b", "s2", "B", 1, rub(500)}};
    // The first price stays as it is and the last line takes the rest: 1000 - 300 = 700.
    const std::vector<RepairServiceLine> spread = distributeAmountOntoLines(services, rub(1000));
    EXPECT_EQ(spread[0].price, rub(300));
    EXPECT_EQ(spread[1].price, rub(700));
    // Here the rest would be 100 - 300 = -200, so the call throws instead of storing a negative
    // price.
    EXPECT_EQ(errorText([&] { distributeAmountOntoLines(services, rub(100)); }),
              "Labor amount cannot make a service price negative.");
    // With no line to carry it, a zero amount is accepted and any of the 10 roubles below is
    // refused.
    EXPECT_TRUE(distributeAmountOntoLines(std::vector<RepairPartLine>{}, rub(0)).empty());
    EXPECT_EQ(errorText([&] { distributeAmountOntoLines(std::vector<RepairPartLine>{}, rub(10)); }),
              "A parts amount requires at least one repair part.");
    // The rest is shared over the last line's quantity: 400 - 100 = 300, and 300 / 2 gives a unit
    // price of 150.
    const std::vector<RepairPartLine> parts = {{"p", "x", 1, rub(100)}, {"q", "y", 2, rub(50)}};
    EXPECT_EQ(distributeAmountOntoLines(parts, rub(400))[1].price, rub(150));
}

// The last unit price is the rest per unit rounded once to the kopeck, the
// other lines' amounts taken exactly.
TEST(RepairLineAmounts, TheLastUnitPriceIsWholeKopecks) {
    // The amount is the total for all the lines, lastPrice the unit price expected on the last
    // one, both in roubles.
    struct Case {
        const char* name;
        std::vector<RepairServiceLine> lines;
        double amount;
        double lastPrice;
    };
    // In the exact amounts case the first line is 1.5 × 10.01 = 15.015, leaving 15.015, which
    // rounds to 15.02. Rounding the first line to 15.02 beforehand would leave 15.01. In the last
    // case 0.1 + 0.2 is slightly above 0.3 as a double, and conversion to kopecks removes the
    // excess before 0.10 is taken off.
    const std::vector<Case> cases = {
        {"a rest the quantity divides", {{"a", "s1", "A", 1, rub(100)}, {"b", "s2", "B", 3, rub(1)}}, 400, 100},
        {"a third of a kopeck rounds down", {{"b", "s2", "B", 3, rub(1)}}, 100, 33.33},
        {"two thirds round up", {{"b", "s2", "B", 3, rub(1)}}, 200, 66.67},
        {"a half kopeck rounds away from zero", {{"b", "s2", "B", 2, rub(1)}}, 0.01, 0.01},
        {"a fractional quantity", {{"b", "s2", "B", 1.5, rub(1)}}, 10, 6.67},
        {"the others' exact amounts", {{"a", "s1", "A", 1.5, rub(10.01)}, {"b", "s2", "B", 1, rub(1)}}, 30.03, 15.02},
        {"a sum inexact as a double", {{"a", "s1", "A", 1, rub(0.1)}, {"b", "s2", "B", 1, rub(1)}}, 0.1 + 0.2, 0.2},
    };
    for (const Case& c : cases) {
        const std::vector<RepairServiceLine> spread = distributeAmountOntoLines(c.lines, rub(c.amount));
        EXPECT_EQ(spread.back().price, rub(c.lastPrice)) << c.name;
        // Stopping at i + 1 leaves out the last line, the only one whose price may change.
        for (std::size_t i = 0; i + 1 < spread.size(); ++i) EXPECT_EQ(spread[i].price, c.lines[i].price) << c.name;
    }
}

TEST(RepairLineAmounts, SplitMarkerAndSignature) {
    // Whole roubles are written without a fraction and other sums with two decimals. A negative
    // part such as -3 is written as 0, and the description is trimmed and put on its own line.
    EXPECT_EQ(writeRepairSplitMarker("", "", rub(1500), rub(0)), "KR_REPAIR_SPLIT labor=1500 parts=0");
    EXPECT_EQ(writeRepairSplitMarker("", " Настройка ", rub(99.5), rub(-3)),
              "KR_REPAIR_SPLIT labor=99.50 parts=0\nНастройка");
    // An old marker at the head of the stored text is replaced rather than stacked, and the old
    // description survives when no new one is given.
    EXPECT_EQ(writeRepairSplitMarker("KR_REPAIR_SPLIT labor=1 parts=2\nСтарое описание", "", rub(10), rub(20)),
              "KR_REPAIR_SPLIT labor=10 parts=20\nСтарое описание");
    // Order, letter case, outer spaces and fractions below a kopeck make no difference: 300.001
    // reads as 300.00.
    EXPECT_EQ(
        paymentCompositionSignature({{"cash", Money::fromRoubles(500)}, {"card", Money::fromRoubles(300)}}),
        paymentCompositionSignature({{" CARD ", Money::fromRoubles(300.001)}, {"cash", Money::fromRoubles(500)}}));
    // A zero line still counts as part of the composition, so adding one changes the signature.
    EXPECT_NE(paymentCompositionSignature({{"cash", Money::fromRoubles(500)}}),
              paymentCompositionSignature({{"cash", Money::fromRoubles(500)}, {"card", Money::fromRoubles(0)}}));
    // A split holds whole kopecks (no NaN any more): a signed amount keeps its sign.
    EXPECT_EQ(paymentCompositionSignature({{"cash", Money::fromKopecks(-1)}}), "cash:-0.01");
}

class CollectRepairLinesTest : public RepairDatabaseTest {
protected:
    // The id goes into local_ref, which is where the collected line gets its service_id.
    ServiceRecord service(const char* id, const char* name, double price) const {
        ServiceRecord record;
        record.name = name;
        record.price = Money::fromRoubles(price);
        record.local_ref = id;
        return record;
    }
};

TEST_F(CollectRepairLinesTest, SelectionGivesOneLinePerServiceAndChosenParts) {
    RepairLineSelection selection;
    selection.repairId = kRepairId;
    selection.servicesFromSelection = true;
    selection.partsFromSelection = true;
    // The same service chosen twice must merge into one line with quantity 2.
    selection.selectedServices = {service(kServiceA, "Настройка", 300), service(kServiceA, "Настройка", 300)};
    PartStockRecord part;
    part.id = 3;
    part.local_ref = kPartA;
    part.selling_price = Money::fromKopecks(12000);
    // The copy shares local_ref with the chosen part and differs only by numeric id, so the
    // quantities have to be looked up by that id. A quantity of 0 drops the part.
    PartStockRecord unchosen = part;
    unchosen.id = 4;
    selection.offeredParts = {part, unchosen};
    selection.partQuantities = {{3, 3}, {4, 0}};
    const RepairLineSet lines = collectRepairLinesForSave(*store, selection);
    ASSERT_EQ(lines.services.size(), 1U);
    EXPECT_EQ(lines.services[0].qty, 2);
    // A line without a cached row gets a new id, checked only by the 36 characters of a UUID in
    // text form.
    EXPECT_EQ(lines.services[0].line_id.size(), 36U);
    ASSERT_EQ(lines.parts.size(), 1U);
    EXPECT_EQ(lines.parts[0].qty, 3);
}

TEST_F(CollectRepairLinesTest, CachedLinesKeepTheirIdsAndFindServicesByName) {
    seedRow(
        "repair_services", kLineA,
        Json::object(
            {{"repair_id", kRepairId}, {"service_id", kServiceA}, {"service_name", "A"}, {"qty", 1}, {"price", 300}}));
    // This row has no service_id, so it must be matched to the catalog by name, ignoring case and
    // repeated spaces. Its numbers are text with a decimal comma, and its own price of 150.5 is
    // kept over the catalog's 1.
    seedRow("repair_services", kLineB,
            Json::object({{"repair_id", kRepairId}, {"name", "Смазка  цепи"}, {"qty", "2,0"}, {"price", "150,5"}}));
    forgetDerivedColumns({"repair_services"});
    RepairLineSelection selection;
    selection.repairId = kRepairId;
    selection.catalog = {service(kServiceB, "смазка цепи", 1)};
    const RepairLineSet lines = collectRepairLinesForSave(*store, selection);
    ASSERT_EQ(lines.services.size(), 2U);
    EXPECT_EQ(lines.services[0].line_id, kLineA);
    EXPECT_EQ(lines.services[1].service_id, kServiceB);
    EXPECT_EQ(lines.services[1].price, rub(150.5));
    // Switching to the selection must reuse the cached line's id for the same service, so the save
    // updates that line instead of adding another.
    selection.servicesFromSelection = true;
    selection.selectedServices = {service(kServiceA, "A", 300)};
    EXPECT_EQ(collectRepairLinesForSave(*store, selection).services.at(0).line_id, kLineA);
    selection.servicesFromSelection = false;
    // Without the catalog the second row's name leads to no service, and collecting fails rather
    // than returning a line without a service id.
    selection.catalog.clear();
    EXPECT_EQ(errorText([&] { collectRepairLinesForSave(*store, selection); }),
              "repair service must have a valid server UUID.");
}

TEST_F(CollectRepairLinesTest, LocalClientFoundByPhone) {
    seedRow("clients", kRepairClient, Json::object({{"phone_normalized", "+79001234567"}}));
    ClientRecord client;
    // The leading 8 and the punctuation are normalized away, so this matches the stored
    // +79001234567.
    client.phone = "8 (900) 123-45-67";
    EXPECT_EQ(resolveRepairClientServerId(store->entityCache(), client), kRepairClient);
    client.phone = "8 (900) 000-00-00";
    EXPECT_EQ(resolveRepairClientServerId(store->entityCache(), client), "");
    // An id on the client record itself is used, trimmed, even though the phone matches nobody.
    client.local_client_id = " own ";
    EXPECT_EQ(resolveRepairClientServerId(store->entityCache(), client), "own");
    EXPECT_EQ(resolveRepairClientServerId(store->entityCache(), std::nullopt), "");
}

}  // namespace
}  // namespace nurv::testing
