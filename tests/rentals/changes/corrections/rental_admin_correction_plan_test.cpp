// The decision of an administrative correction after the edit dialog: the
// new item states (kept, cancelled, added; the closed rental's history), a
// typed total spread over the items that take part, the paid difference
// with the counts of removed and added items, the composition-only case,
// and the refusals of the correction route.

#include "rentals/changes/corrections/rental_admin_correction_plan.h"
#include "core/base/errors.h"
#include "core/base/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace nurv {
namespace {

const char* const kPlanRental = "d1d1d1d1-0000-4000-8000-000000000001";
// The item ids differ in their last two characters, which is the part planStates() prints.
const char* const kPlanItemA = "11111111-0000-4000-8000-000000000001";
const char* const kPlanItemB = "11111111-0000-4000-8000-000000000002";
const char* const kPlanBikeA = "b1b1b1b1-0000-4000-8000-000000000001";
const char* const kPlanBikeB = "b1b1b1b1-0000-4000-8000-000000000002";
const char* const kPlanBikeC = "b1b1b1b1-0000-4000-8000-000000000003";
const char* const kPlanNewItem = "11111111-0000-4000-8000-000000000009";

CachedEntityRecord planItem(const char* id, const char* bike, double price, const char* status) {
    CachedEntityRecord row;
    row.entity_type = "rental_items";
    row.entity_id = id;
    row.payload =
        Json::object({{"id", id}, {"rental_id", kPlanRental}, {"bike_id", bike}, {"price", price}, {"status", status}});
    return row;
}

// The uuid goes into local_ref, the field that links a chosen bike to the bike_id of a stored
// item. The default 600 equals the stored item price, so a bike that is kept leaves the total
// alone.
InventoryItemRecord planBike(const char* uuid, double price = 600) {
    InventoryItemRecord record;
    record.name = uuid;
    record.local_ref = uuid;
    record.price = Money::fromRoubles(price);
    record.revision = 3;
    return record;
}

// Turns a plan into one comparable line, an item being "01:active:750.00" with ":end" if it has an
// end time and ":rev" if it carries a bike revision. It cuts the id at position 34 of a
// 36-character UUID; an id shorter than 34 characters would make substr throw.
std::string planStates(const RentalAdminCorrectionPlan& plan) {
    std::string text;
    for (const RentalItemState& state : plan.items) {
        char price[32];
        std::snprintf(price, sizeof price, "%.2f", state.price.roubles());
        text += (text.empty() ? "" : " ") + state.item_id.substr(34) + ":" + state.status + ":" + price +
                (state.actual_end_time ? ":end" : "") + (state.bike_revision ? ":rev" : "");
    }
    return text;
}

// The plan is computed from the inputs alone, with the time and the new ids handed in. SetUp
// describes a rental that nobody has changed: two items of 600, a total of 1200 fully paid in
// cash, and a dialog result that says the same. Each test then departs from it, so what the plan
// reports comes from that departure.
class RentalAdminCorrectionPlanTest : public ::testing::Test {
protected:
    void SetUp() override {
        in.rental = Json::object({{"id", kPlanRental},
                                  {"status", "active"},
                                  {"start_time", "2026-01-01T10:00:00.000Z"},
                                  {"planned_end_time", "2026-01-01T11:00:00.000Z"},
                                  {"tariff_type", "hourly"},
                                  {"total_amount", 1200.0},
                                  {"paid_amount", 1200.0},
                                  {"comment", "Старый"}});
        in.items = {planItem(kPlanItemA, kPlanBikeA, 600, "active"), planItem(kPlanItemB, kPlanBikeB, 600, "active")};
        in.result.items = {planBike(kPlanBikeA), planBike(kPlanBikeB)};
        in.result.start = *Instant::parseIso8601("2026-01-01T10:00:00.000Z");
        in.result.tariffKind = "hourly";
        in.result.hours = 1;
        in.result.paid = Money::fromKopecks(120000);
        in.result.composition = {{"cash", Money::fromRoubles(1200)}};
        in.result.comment = "Старый";
        in.administrator = true;
        // Half an hour into a rental planned from 10:00 to 11:00, so the rental is still running.
        in.now = *Instant::parseIso8601("2026-01-01T10:30:00Z");
        // Returns the same id on each call, so a test can add just one bike without two new items
        // sharing an id.
        in.newItemId = [] { return std::string(kPlanNewItem); };
    }
    // Gives "none" if the plan is accepted. Only StateError is caught; another exception type
    // fails the test instead of passing for a refusal.
    std::string refusal() {
        try {
            planRentalAdminCorrection(in);
        } catch (const StateError& error) {
            return error.what();
        }
        return "none";
    }
    RentalAdminCorrectionPlanInputs in;
};

TEST_F(RentalAdminCorrectionPlanTest, ItemsAreKeptCancelledOrAddedAndTheTotalIsSpread) {
    struct Case {
        const char* name;
        std::vector<const char*> chosen;
        std::optional<double> total;
        double paid;
        const char* states;
        double newTotal;
        int removed, added;
    };
    // A typed 1500 over two items gives 750 each. Without a typed total the items keep their own
    // prices: one bike left makes 600, and three make 1800. In the last case 1200 is paid of 1800,
    // which is allowed, as the paid amount may be below the total but not above it.
    const std::vector<Case> cases = {
        {"a longer ride with a typed total",
         {kPlanBikeA, kPlanBikeB},
         1500,
         1500,
         "01:active:750.00 02:active:750.00",
         1500,
         0,
         0},
        {"a bike dropped", {kPlanBikeA}, std::nullopt, 600, "01:active:600.00 02:cancelled:0.00:end", 600, 1, 0},
        {"a bike added",
         {kPlanBikeA, kPlanBikeB, kPlanBikeC},
         std::nullopt,
         1200,
         "01:active:600.00 02:active:600.00 09:active:600.00:rev",
         1800,
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        in.result.items.clear();
        for (const char* uuid : c.chosen) in.result.items.push_back(planBike(uuid));
        // The inputs are shared by the cases, so the total typed in the first one must be cleared
        // or it would also be spread in the next.
        in.result.totalOverride = c.total ? std::optional<Money>(Money::fromRoubles(*c.total)) : std::nullopt;
        in.result.paid = Money::fromRoubles(c.paid);
        // The split has to add up to the paid amount, otherwise the plan is refused.
        in.result.composition = {{"cash", Money::fromRoubles(c.paid)}};
        const RentalAdminCorrectionPlan plan = planRentalAdminCorrection(in);
        EXPECT_EQ(planStates(plan), c.states);
        EXPECT_EQ(plan.newTotal, Money::fromRoubles(c.newTotal));
        // 1200 is the stored paid amount, so the difference follows the money paid and not the
        // total: +300 for the longer ride, -600 for the dropped bike, and 0 for the added one
        // although its total grows by 600.
        EXPECT_EQ(plan.delta, Money::fromRoubles(c.paid - 1200));
        EXPECT_EQ(plan.removed, c.removed);
        EXPECT_EQ(plan.added, c.added);
        EXPECT_FALSE(plan.compositionOnly);
    }
}

TEST_F(RentalAdminCorrectionPlanTest, OnlyTheSplitChangingIsCompositionOnlyForAnAdministrator) {
    // 700 by card and 500 in cash still make the 1200 that were paid, so nothing but the split
    // differs from the stored rental.
    in.result.composition = {{"card", Money::fromRoubles(700)}, {"cash", Money::fromRoubles(500)}};
    EXPECT_TRUE(planRentalAdminCorrection(in).compositionOnly);
    in.result.comment = "Новый";
    EXPECT_FALSE(planRentalAdminCorrection(in).compositionOnly);
    // The old comment is put back first, so that the last check depends on the administrator flag
    // alone.
    in.result.comment = "Старый";
    in.administrator = false;
    EXPECT_FALSE(planRentalAdminCorrection(in).compositionOnly);
}

TEST_F(RentalAdminCorrectionPlanTest, ATypedTotalCannotGoBelowTheFinishedItems) {
    // Item A is finished and is not among the chosen bikes below. It must keep its status and its
    // 600 and not be cancelled like a dropped active item.
    in.items[0].payload["status"] = "returned";
    in.result.items = {planBike(kPlanBikeB)};
    // The payment is taken down to zero with an empty split, because the 1200 paid would exceed
    // the new total of 600 and be refused for that reason.
    in.result.paid = Money();
    in.result.composition.clear();
    in.result.totalOverride = Money::fromKopecks(60000);
    // The finished item takes 600 of the typed 600, which leaves 0.00 for the active one. This is
    // the lowest total accepted; one kopeck less is refused below.
    EXPECT_EQ(planStates(planRentalAdminCorrection(in)), "01:returned:600.00:end 02:active:0.00");
    in.result.totalOverride = Money::fromKopecks(59999);
    EXPECT_EQ(refusal(),
              "Итог меньше уже сохранённой стоимости завершённых позиций "
              "600\u00a0₽.");
}

// In a closed rental the kept and the added item are both completed and the dropped one is
// cancelled. The added item has no ":rev" here, unlike the one added to a running rental. Two
// completed items of 600 match the 1200 paid.
TEST_F(RentalAdminCorrectionPlanTest, ASuperAdministratorCorrectsAClosedRentalsHistory) {
    in.rental["status"] = "completed";
    in.rental["actual_end_time"] = "2026-01-01T11:05:00.000Z";
    in.items[0].payload["status"] = "completed";
    in.items[1].payload["status"] = "completed";
    in.superAdministrator = true;
    in.result.items = {planBike(kPlanBikeA), planBike(kPlanBikeC)};
    in.result.paid = Money::fromKopecks(120000);
    const RentalAdminCorrectionPlan plan = planRentalAdminCorrection(in);
    EXPECT_EQ(planStates(plan), "01:completed:600.00:end 02:cancelled:0.00:end 09:completed:600.00:end");
    // Stops the test before the optional is dereferenced in the next check.
    ASSERT_TRUE(plan.items[2].actual_end_time);
    // The added item ends when the rental did, at 11:05, and not at the 10:30 of the inputs.
    EXPECT_EQ(plan.items[2].actual_end_time->toUtc().toIso8601(), "2026-01-01T11:05:00.000Z");
}

TEST_F(RentalAdminCorrectionPlanTest, TheCorrectionRouteRefusesWhatItCannotStage) {
    struct Refusal {
        const char* name;
        void (*change)(RentalAdminCorrectionPlanInputs&);
        const char* text;
    };
    const std::vector<Refusal> refusals = {
        {"a bike without server id", [](RentalAdminCorrectionPlanInputs& p) { p.result.items[0].local_ref.reset(); },
         "У выбранного инвентаря нет UUID нового API. Синхронизируйте склад."},
        {"a bike chosen twice", [](RentalAdminCorrectionPlanInputs& p) { p.result.items[1] = p.result.items[0]; },
         "Один инвентарь выбран в прокат дважды."},
        {"nothing chosen", [](RentalAdminCorrectionPlanInputs& p) { p.result.items.clear(); },
         "В действующем прокате должна остаться хотя бы одна активная позиция."},
        {"paid above the new total",
         [](RentalAdminCorrectionPlanInputs& p) {
             // The split is raised together with the paid amount, so the two agree and only the
             // total of 1200 is exceeded.
             p.result.paid = Money::fromKopecks(130000);
             p.result.composition = {{"cash", Money::fromRoubles(1300)}};
         },
         "Оплаченная сумма 1\u00a0300\u00a0₽ больше нового итога "
         "1\u00a0200\u00a0₽."},
        {"a split off the paid amount",
         [](RentalAdminCorrectionPlanInputs& p) {
             // The paid amount stays at 1200, so the split is 200 short of it.
             p.result.composition = {{"cash", Money::fromRoubles(1000)}};
         },
         "Состав оплаты 1\u00a0000\u00a0₽ не совпадает с полем «Оплачено» "
         "1\u00a0200\u00a0₽."},
        {"a broken stored paid amount", [](RentalAdminCorrectionPlanInputs& p) { p.rental["paid_amount"] = "много"; },
         "Оплаченная сумма проката в кэше некорректна."},
    };
    for (const Refusal& r : refusals) {
        // Rebuilds the valid inputs, since the change of the previous row would otherwise stay in
        // them and could trigger its own refusal first.
        SetUp();
        r.change(in);
        EXPECT_EQ(refusal(), r.text) << r.name;
    }
}

TEST_F(RentalAdminCorrectionPlanTest, TheQuestionsNameTheMoneyAndTheMethods) {
    in.result.items = {planBike(kPlanBikeA)};
    // One bike of 600 remains and 600 counts as paid, so 1200 - 600 = 600 goes back to the client.
    in.result.paid = Money::fromKopecks(60000);
    in.result.composition = {{"cash", Money::fromRoubles(100)}, {"card", Money::fromRoubles(500)}};
    const RentalAdminCorrectionPlan plan = planRentalAdminCorrection(in);
    EXPECT_EQ(refundMethodTitle(plan), "Как вернуть 600\u00a0₽ клиенту");
    // The second argument is the original payment, all cash, and the third the new split, which is
    // mostly card. The suggested method is cash, so it is taken from the original one.
    const std::string message = refundMethodMessage(plan, {{"cash", Money::fromRoubles(1200)}}, in.result.composition);
    EXPECT_TRUE(message.starts_with("Из действующего проката исключено велосипедов: 1, добавлено: 0."));
    EXPECT_TRUE(message.ends_with(" По исходной оплате подходит вариант «Наличные».")) << message;
    // The reason names the method passed in, here the card, even though the message above
    // suggested cash.
    EXPECT_EQ(refundCorrectionReason(plan, "card"),
              "Изменение состава действующего проката: исключено велосипедов 1, добавлено 0; итог "
              "1\u00a0200\u00a0₽ "
              "→ "
              "600\u00a0₽, оплачено 1\u00a0200\u00a0₽ → 600\u00a0₽; автоматический "
              "возврат "
              "600\u00a0₽, "
              "способ: "
              "карта.");
    EXPECT_EQ(describePaymentComposition({}), "Оплата отсутствует");
    EXPECT_EQ(describePaymentComposition(in.result.composition),
              "Наличные: 100\u00a0₽ · Карта: 500\u00a0₽");
    // Zero minutes are refused rather than turned into zero hours; 90 minutes give 90 / 60 = 1.5.
    EXPECT_THROW(paidHoursFromMinutes(0), StateError);
    EXPECT_DOUBLE_EQ(paidHoursFromMinutes(90), 1.5);
}

}  // namespace
}  // namespace nurv
