/*
 * Feeds small JSON payloads to the rules that turn rentals, repairs, clients and cash rows into
 * dated analytics contributions, and compares the resulting facts. Amounts go in as money and come
 * out as whole minor units, a hundred to one. The rules divide the money between them: a cash row
 * tied to a rental or repair is mostly booked by that entity's rule, and several tests check both
 * sides of that border. The closing tests run the client, rental and cash rules on decoded
 * payloads, a recording reader and a listed-member reader, which must agree.
 */
#include "analytics/projection/contribution_rules.h"
#include "analytics/projection/projection_rebuild_task.h"
#include "core/errors/errors_compute.h"
#include "core/json/lenient_values.h"
#include "core/words/cash_payload_words.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <span>
#include <stdexcept>

#include "projection_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

using testing::factsOf;
using testing::sourceRow;
using Facts = std::map<std::string, std::int64_t>;

// A paid rental of 1000 that lasted two hours at p1. Extra members replace or join these; they
// can't take one away, and a nullptr leaves the member in place as a JSON null. A test that needs
// a member absent erases it afterwards.
Json paidRental(Json extra = Json::object()) {
    Json rental = {{"start_time", "2026-03-02T10:00:00"},
                   {"created_at", "2026-03-02T09:00:00"},
                   {"actual_end_time", "2026-03-02T12:00:00"},
                   {"status", "completed"},
                   {"payment_status", "paid"},
                   {"total_amount", 1000},
                   {"point_id", "p1"}};
    for (auto& [key, value] : extra.items()) rental[key] = value;
    return rental;
}

// The default set holds the point that paidRental names, so a test gets the rental's own point
// unless it passes other live points.
RentalContributionContext livePoints(std::set<std::string> points = {"p1"}) {
    RentalContributionContext context;
    context.livePointIds = std::move(points);
    return context;
}

// The rule takes the row by pointer, and the local row lives until the call returns. The id is
// "r1" throughout, so the maps in the context have to be keyed by "r1" to be found.
std::vector<AnalyticsContribution> rentalOf(const Json& payload, const RentalContributionContext& context) {
    const AnalyticsSourceRow rental = sourceRow("r1", payload);
    return rentalContributions(nullptr, "r1", &rental, &context);
}

TEST(RentalContributionRule, RentalWithoutItemsIsItsOwnItem) {
    // One payment of 1000 shows up twice on purpose: as revenue of the item and as card income of
    // the payment. These are different facts, and the second says how the first was paid.
    const auto contributions = rentalOf(paidRental({{"payment_method", "card"}}), livePoints());
    ASSERT_EQ(contributions.size(), 2u);
    EXPECT_EQ(contributions[0].factKey, "item:parent");
    EXPECT_EQ(contributions[0].businessDate, "2026-03-02");
    EXPECT_EQ(contributions[0].pointId, "p1");
    EXPECT_EQ(contributions[0].facts, (Facts{{"rental_count", 1}, {"rental_revenue_minor", 100000}}));
    EXPECT_EQ(contributions[1].factKey, "payment:parent");
    EXPECT_EQ(contributions[1].facts, (Facts{{"card_income_minor", 100000}}));
}

TEST(RentalContributionRule, PaymentStatusWordsAndEmptyMethodCountAsCash) {
    struct Case {
        Json paymentStatus;  // null: absent
        bool paid;
    };
    // An empty status counts as paid while an absent one does not, so the two can't be treated
    // alike. The Russian word is understood beside the English one.
    for (const Case& c : {Case{Json("paid"), true}, Case{Json(""), true}, Case{Json(), false},
                          Case{Json("Оплачено"), true}, Case{Json("unpaid"), false}}) {
        // The base rental is paid, so its status is erased first; otherwise the case with no
        // status would quietly test "paid".
        Json payload = paidRental();
        payload.erase("payment_status");
        if (!c.paymentStatus.is_null()) payload["payment_status"] = c.paymentStatus;
        const auto contributions = rentalOf(payload, livePoints());
        const Facts item = factsOf(contributions, "item:parent");
        EXPECT_EQ(item.contains("rental_revenue_minor"), c.paid) << c.paymentStatus.dump();
        if (c.paid) {
            // No income operation: the item's own (empty) method books as cash.
            EXPECT_EQ(factsOf(contributions, "payment:parent"), (Facts{{"cash_income_minor", 100000}}));
        } else {
            // An unpaid rental still counts as a rental: its item contribution stays, without
            // revenue, and no payment contribution is made.
            EXPECT_EQ(contributions.size(), 1u);
        }
    }
}

TEST(RentalContributionRule, IncomeOperationsSplitByLargestRemainderOrFallBack) {
    RentalContributionContext context = livePoints();
    // Prices of 3 and 7 make the total of 10, so shares of 1000 minor units come out as 300 and
    // 700 with no remainder to hand out.
    context.itemsByRental["r1"] = {sourceRow("i1", {{"price", 3}, {"actual_end_time", "2026-03-02T12:00:00"}}),
                                   sourceRow("i2", {{"price", 7}, {"actual_end_time", "2026-03-02T12:00:00"}})};
    // Totals agree: the operation's card label is split 300 / 700.
    context.cashOperationsByRental["r1"] = {
        sourceRow("c1", {{"type", "income"}, {"amount", 10}, {"payment_method", "card"}, {"entity_type", "rentals"}})};
    // The operation's method wins over the rental's: the rental says transfer, yet both payments
    // are booked to card because the operation brings the same 10 as the total.
    auto contributions = rentalOf(paidRental({{"total_amount", 10}, {"payment_method", "transfer"}}), context);
    EXPECT_EQ(factsOf(contributions, "payment:i1"), (Facts{{"card_income_minor", 300}}));
    EXPECT_EQ(factsOf(contributions, "payment:i2"), (Facts{{"card_income_minor", 700}}));
    EXPECT_EQ(factsOf(contributions, "item:i2").at("rental_revenue_minor"), 700);
    // 998 kopecks against 1000: each item's own method.
    context.cashOperationsByRental["r1"][0].payload["amount"] = 9.98;
    // Neither item has a method of its own here, so the fallback shows the rental's transfer. The
    // share of i1 stays 300, taken from its price and not from the 998 received.
    contributions = rentalOf(paidRental({{"total_amount", 10}, {"payment_method", "transfer"}}), context);
    EXPECT_EQ(factsOf(contributions, "payment:i1"), (Facts{{"transfer_income_minor", 300}}));
    // Bonus money books no payment fact; the revenue stays.
    context.cashOperationsByRental["r1"][0].payload["amount"] = 10;
    context.cashOperationsByRental["r1"][0].payload["payment_method"] = "bonus";
    contributions = rentalOf(paidRental({{"total_amount", 10}}), context);
    // The two contributions left are the items; no payment row is made for an amount that has no
    // payment fact.
    EXPECT_EQ(contributions.size(), 2u);
    EXPECT_EQ(factsOf(contributions, "item:i1").at("rental_revenue_minor"), 300);
}

// A rental paid by two methods, its incomes as the desk and the server
// write them (entity type "rental"): each method books what its row took,
// as the report counts them, not the rental's word "mixed", which books none.
TEST(RentalContributionRule, AMixedPaymentSplitsByTheIncomeRowsTheDeskWrites) {
    RentalContributionContext context = livePoints();
    context.itemsByRental["r1"] = {sourceRow("i1", {{"price", 600}, {"actual_end_time", "2026-03-02T12:00:00"}})};
    // Both spellings of the entity type must lead to the same split, as rows of either kind belong
    // to the rental.
    for (const char* entity : {"rental", "rentals"}) {
        SCOPED_TRACE(entity);
        context.cashOperationsByRental["r1"] = {
            sourceRow("c1", {{"type", "income"}, {"amount", 400}, {"payment_method", "cash"}, {"entity_type", entity}}),
            sourceRow("c2",
                      {{"type", "income"}, {"amount", 200}, {"payment_method", "card"}, {"entity_type", entity}})};
        // The rows bring 400 + 200 = 600, the rental's total, which is what lets them decide the
        // split.
        const auto contributions = rentalOf(paidRental({{"total_amount", 600}, {"payment_method", "mixed"}}), context);
        EXPECT_EQ(factsOf(contributions, "payment:i1"),
                  (Facts{{"cash_income_minor", 40000}, {"card_income_minor", 20000}}));
    }
}

// The desk's rows of a rental paid 600 in cash and corrected: the payment,
// the split and the refund given back, the transfer taken in again.
std::vector<AnalyticsSourceRow> correctedRentalRows(const char* refundMethod) {
    // The rows differ in type, entity, amount and method; the rental id and day are the same in
    // all of them.
    const auto row = [](const char* id, const char* type, const char* entity, double amount, const char* method) {
        return sourceRow(id, {{"type", type},
                              {"amount", amount},
                              {"payment_method", method},
                              {"entity_type", entity},
                              {"entity_id", "r1"},
                              {"date", "2026-03-02"}});
    };
    // In money this is 600 - 100 - 100 + 100 = 500. Only the refund's method varies, which moves
    // its 100 from one payment type to another without changing the net.
    return {row("c1", "income", "rental", 600, "cash"), row("c2", "expense", "rental_financial_split", 100, "cash"),
            row("c3", "expense", "rental_refund", 100, refundMethod),
            row("c4", "income", "rental_financial_reclassification", 100, "cash")};
}

// A correction's rows (its refund, the split it gave back and its transfer)
// are the rental's own money: its revenue is its price, by the net of those
// rows in each payment type, and none of them is an expense.
TEST(RentalContributionRule, MoneyGivenBackIsLessOfTheRentalsRevenueNeverMore) {
    struct Case {
        const char* name;
        double total;
        const char* refundMethod;
        std::int64_t revenue;
        Facts payments;
    };
    // With the refund by card, cash nets 600 - 100 + 100 = 600 and card -100: a payment fact may
    // be negative, and the two still add up to the revenue of 500. In the last case the net of 500
    // does not match the price of 400, so the rows are set aside and the price is booked to the
    // rental's own method.
    for (const Case& c : {
             // 600 in, 100 split back, 100 refunded, 100 transferred in.
             Case{"corrected to 500", 500, "cash", 50000, {{"cash_income_minor", 50000}}},
             Case{
                 "refunded by card", 500, "card", 50000, {{"cash_income_minor", 60000}, {"card_income_minor", -10000}}},
             // Closed below what its rows hold: its price by its own method.
             Case{"priced 400", 400, "cash", 40000, {{"cash_income_minor", 40000}}},
         }) {
        // The context is built anew for every case, so the rows of one correction can't leak into
        // the next.
        RentalContributionContext context = livePoints();
        context.cashOperationsByRental["r1"] = correctedRentalRows(c.refundMethod);
        const auto contributions =
            rentalOf(paidRental({{"total_amount", c.total}, {"payment_method", "cash"}}), context);
        EXPECT_EQ(factsOf(contributions, "item:parent").at("rental_revenue_minor"), c.revenue) << c.name;
        EXPECT_EQ(factsOf(contributions, "payment:parent"), c.payments) << c.name;
    }
}

// A bike given back early with money refunded: the rental's prices stay,
// what it earned is less the refund.
TEST(RentalContributionRule, WhatWasGivenBackOnARentalIsOutOfItsRevenue) {
    RentalContributionContext context = livePoints();
    const auto row = [](const char* id, const char* type, const char* entity, double amount) {
        return sourceRow(id, {{"type", type},
                              {"amount", amount},
                              {"payment_method", "cash"},
                              {"entity_type", entity},
                              {"entity_id", "r1"},
                              {"date", "2026-03-02"}});
    };
    context.cashOperationsByRental["r1"] = {row("c1", "income", "rental", 1100),
                                            row("c2", "expense", "rental_refund", 200.5)};
    // The price stays 1100 and the refund is named on the payload as well as in a cash row, yet it
    // may be taken off once only: 1100 - 200.5 = 899.5, or 89950 minor units, for revenue and
    // payment alike.
    const auto contributions =
        rentalOf(paidRental({{"total_amount", 1100}, {"refunded_amount", 200.5}, {"payment_method", "cash"}}), context);
    EXPECT_EQ(factsOf(contributions, "item:parent").at("rental_revenue_minor"), 89950);
    EXPECT_EQ(factsOf(contributions, "payment:parent"), (Facts{{"cash_income_minor", 89950}}));
}

TEST(RentalContributionRule, CancelledItemsAndDepositsAndPoints) {
    // p1 is left out and the rental below names a point that isn't in this set either, so a point
    // can come only from the bikes.
    RentalContributionContext context = livePoints({"p2", "p3"});
    context.bikesById["b2"] = sourceRow("b2", {{"point_id", "p2"}});
    context.bikesById["b3"] = sourceRow("b3", {{"point_id", "p3"}});
    // The items differ in bike, day and state to show what is taken from each: i1 and i2 get their
    // own point and day, and the cancelled i3 must give neither an item nor a payment.
    context.itemsByRental["r1"] = {
        sourceRow("i1", {{"bike_id", "b2"}, {"price", 4}, {"actual_end_time", "2026-03-02T12:00:00"}}),
        sourceRow("i2", {{"bike_id", "b3"}, {"price", 6}, {"actual_end_time", "2026-03-03T12:00:00"}}),
        sourceRow("i3", {{"status", "Отменено"}, {"actual_end_time", "2026-03-03T12:00:00"}}),
    };
    // The rental's own point is deleted (not live): each item takes its bike's.
    const auto contributions = rentalOf(paidRental({{"point_id", "gone"},
                                                    {"deposit_amount", "500,50"},
                                                    {"deposit_received_at", "2026-03-01T08:00:00"},
                                                    {"deposit_status", "Forfeited"},
                                                    {"deposit_resolved_at", "2026-03-04"},
                                                    {"deposit_method", "card"}}),
                                        context);
    // Key and point are joined so that one comparison checks the order of the contributions too:
    // items, then payments, then the deposit. The deposit stands at p2, the point of the first
    // item.
    std::vector<std::string> keys;
    for (const AnalyticsContribution& c : contributions) keys.push_back(c.factKey + "@" + c.pointId);
    EXPECT_EQ(keys, (std::vector<std::string>{"item:i1@p2", "item:i2@p3", "payment:i1@p2", "payment:i2@p3",
                                              "deposit:received@p2", "deposit:forfeited@p2"}));
    // "500,50" is read with its decimal comma as 50050 minor units, and the status is matched
    // whatever its case. A forfeited deposit is money kept, so it is also income of the deposit's
    // method.
    EXPECT_EQ(factsOf(contributions, "deposit:forfeited"),
              (Facts{{"deposit_forfeited_minor", 50050}, {"card_income_minor", 50050}}));
    // The second item counts on the day it came back, a day after the rental began, so items of
    // one rental may fall on different days.
    EXPECT_EQ(contributions[1].businessDate, "2026-03-03");
    for (const AnalyticsContribution& c : contributions) EXPECT_EQ(c.clientKey, "");
}

TEST(RentalContributionRule, DepositEdgesAndTariffCounts) {
    struct Case {
        Json extra;
        std::vector<std::string> keys;
    };
    // A deposit needs an amount above 0 and a moment to be counted on. The returned deposit
    // without a resolving time adds nothing; with one it adds the return alone, since no receipt
    // time is given.
    const std::vector<Case> cases = {
        {{{"deposit_amount", 0}, {"deposit_received_at", "2026-03-01"}}, {"item:parent", "payment:parent"}},
        {{{"deposit_amount", -5}, {"deposit_received_at", "2026-03-01"}}, {"item:parent", "payment:parent"}},
        {{{"deposit_amount", 5}, {"deposit_status", "returned"}}, {"item:parent", "payment:parent"}},
        {{{"deposit_amount", 5}, {"deposit_status", "returned"}, {"deposit_resolved_at", "2026-03-05"}},
         {"item:parent", "payment:parent", "deposit:returned"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> keys;
        for (const AnalyticsContribution& contribution : rentalOf(paidRental(c.extra), livePoints()))
            keys.push_back(contribution.factKey);
        EXPECT_EQ(keys, c.keys) << c.extra.dump();
    }
    // The words are written with blanks and a capital on purpose: the tariff and the client id are
    // trimmed before use, so " 42 " gets the key of "42".
    const auto night = rentalOf(
        paidRental({{"tariff_type", " Ночь "}, {"club_card_applied", "да"}, {"client_id", " 42 "}}), livePoints());
    EXPECT_EQ(night[0].businessDate, "2026-03-02");
    EXPECT_EQ(night[0].facts.at("night_rental_count"), 1);
    EXPECT_EQ(night[0].facts.at("loyalty_rental_count"), 1);
    EXPECT_EQ(night[0].clientKey, "id:" + std::to_string(stablePositiveHash31("42")));
}

// A paid repair of 15 whose note splits it into 10 of labour and 5 of parts. It stays open for 90
// minutes and 30 seconds on one day. As with the rental, extras overwrite or add and can't remove.
Json repairPayload(Json extra = Json::object()) {
    Json repair = {{"status", "completed"},
                   {"payment_status", "paid"},
                   {"payment_method", "card"},
                   {"total_amount", 15},
                   {"created_at", "2026-03-02T10:00:00"},
                   {"closed_at", "2026-03-02T11:30:30"},
                   {"point_id", "p1"},
                   {"work_description", "KR_REPAIR_SPLIT labor=10 parts=5"}};
    for (auto& [key, value] : extra.items()) repair[key] = value;
    return repair;
}

TEST(RepairContributionRule, PaidRepairSplitsAndDuration) {
    RepairContributionSources sources;
    sources.repairs = {sourceRow("rp1", repairPayload())};
    const auto contributions = repairContributions(sources);
    ASSERT_EQ(contributions.size(), 1u);
    EXPECT_EQ(contributions[0].sourceId, "rp1");
    EXPECT_EQ(contributions[0].businessDate, "2026-03-02");
    // The split facts add up to the price (1000 + 500 = 1500), while the payment type takes the
    // whole 1500. The duration drops the odd 30 seconds and counts 90 whole minutes.
    EXPECT_EQ(contributions[0].facts, (Facts{{"repair_count", 1},
                                             {"paid_repair_count", 1},
                                             {"repair_paid_minor", 1500},
                                             {"repair_service_paid_minor", 1000},
                                             {"repair_parts_paid_minor", 500},
                                             {"card_income_minor", 1500},
                                             {"repair_duration_count", 1},
                                             {"repair_duration_minutes", 90}}));
}

// A paid repair's payment types, as the report counts its rows: its own
// live incomes (the prepayment and the issue's payment, as the desk and the
// server write them) share out its price when they come to it, so a repair
// paid by two methods books each; otherwise its own word books the price
// ("mixed" books none).
TEST(RepairContributionRule, APaidRepairsPaymentTypesAreItsOwnIncomesWhenTheyComeToItsPrice) {
    // The day and point equal those of the repair, so the rows can differ in effect only through
    // their type, direction, repair, amount and method.
    const auto money = [](const char* id, const char* type, const char* direction, const char* repair, double amount,
                          const char* method) {
        return sourceRow(id, {{"type", direction},
                              {"amount", amount},
                              {"payment_method", method},
                              {"date", "2026-03-02"},
                              {"point_id", "p1"},
                              {"entity_type", type},
                              {"entity_id", repair}});
    };
    struct Case {
        const char* name;
        const char* word;
        std::vector<AnalyticsSourceRow> rows;
        Facts expected;
    };
    // Each repair costs 15. Incomes of 5 + 10 and of 7.5 + 7.5 reach it and are booked by method;
    // the row of another repair is not added in. Two incomes of 15 make 30, which is not the
    // price, so the repair's own word decides.
    const std::vector<Case> cases = {
        {"split by its incomes",
         "mixed",
         {money("m1", "repair_prepayment", "income", "rp1", 5, "cash"),
          money("m2", "repair_issue_payment", "income", "rp1", 10, "card")},
         {{"cash_income_minor", 500}, {"card_income_minor", 1000}}},
        {"a financial split",
         "mixed",
         {money("m1", "repair_financial_split", "income", "rp1", 7.5, "transfer"),
          money("m2", "repair_financial_split", "income", "rp1", 7.5, "cash"),
          money("m3", "repair_issue_payment", "income", "other", 15, "card")},
         {{"transfer_income_minor", 750}, {"cash_income_minor", 750}}},
        {"incomes beyond the price, its word",
         "card",
         {money("m1", "repair_issue_payment", "income", "rp1", 15, "cash"),
          money("m2", "repair_financial_correction", "income", "rp1", 15, "card")},
         {{"card_income_minor", 1500}}},
        {"no incomes, its word", "cash", {}, {{"cash_income_minor", 1500}}},
        {"no incomes and mixed, none", "mixed", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RepairContributionSources sources;
        sources.repairs = {sourceRow("rp1", repairPayload({{"payment_method", c.word}}))};
        sources.repairMoneyRows = c.rows;
        // Gathers the facts that end in "_income_minor", which takes in manual_income_minor as
        // well. The expected maps without it therefore also show that the repair's own payments
        // are not booked a second time as manual income.
        Facts methods;
        for (const AnalyticsContribution& contribution : repairContributions(sources)) {
            // Money dated on the repair's own day must not appear as a contribution of its own
            // beside the price, so the repair's row is the one kind allowed here.
            ASSERT_EQ(contribution.factKey, "repair");
            for (const auto& [fact, value] : contribution.facts)
                if (fact.ends_with("_income_minor")) methods[fact] = value;
        }
        EXPECT_EQ(methods, c.expected);
    }
}

TEST(RepairContributionRule, CancelledBackwardsAndDuplicateRepairs) {
    RepairContributionSources sources;
    // The bike descriptions keep the repairs apart, since equal content would make them
    // duplicates. Repair b is closed an hour before it was created: it still counts, but has no
    // duration, and being unpaid it books its 1500 as unpaid with no split.
    sources.repairs = {sourceRow("a", repairPayload({{"status", "CANCELLED"}})),
                       sourceRow("b", repairPayload({{"closed_at", "2026-03-02T09:00:00"},
                                                     {"payment_status", "unpaid"},
                                                     {"bike_description", "B"}})),
                       // The same content twice, both closed: one survives.
                       sourceRow("c", repairPayload({{"bike_description", "Same"}})),
                       sourceRow("d", repairPayload({{"bike_description", "Same"}}))};
    const auto contributions = repairContributions(sources);
    ASSERT_EQ(contributions.size(), 2u);
    EXPECT_EQ(contributions[0].sourceId, "b");
    EXPECT_EQ(contributions[0].facts, (Facts{{"repair_count", 1}, {"repair_unpaid_minor", 1500}}));
    // The test fixes that one of the two equal repairs is left, not which of them.
    EXPECT_EQ(contributions[1].facts.at("repair_count"), 1);
}

// The report and the cash section count a prepayment taken on a repair not
// yet paid, and a refund linked to one, on the day of its cash row; a paid
// repair's price holds its own, but for money moved on it after the day its
// price counts on. The cash rule leaves them to the repair rule.
TEST(RepairContributionRule, MoneyHeldOnARepairNotPaidCountsOnItsCashRowsDay) {
    // The rows lie on another day than the default repair's and at p2, while the repairs stand at
    // p1. Day and point of a held contribution can thus be seen to come from the cash row.
    const auto money = [](const char* type, const char* direction, const char* repair, double amount) {
        return Json{{"type", direction},    {"category", "Предоплата за ремонт"},
                    {"amount", amount},     {"payment_method", "cash"},
                    {"date", "2026-03-03"}, {"point_id", "p2"},
                    {"entity_type", type},  {"entity_id", repair}};
    };
    RepairContributionSources sources;
    // Four states that treat linked money differently: paid on the day of the rows, paid the day
    // before them, not fully paid, and cancelled while not fully paid. The descriptions keep the
    // repairs from being taken for duplicates.
    sources.repairs = {
        sourceRow("paid", repairPayload({{"closed_at", "2026-03-03T11:30:30"}})),
        sourceRow("paid-before", repairPayload({{"bike_description", "P"}})),
        sourceRow("waiting", repairPayload({{"payment_status", "partial"}, {"bike_description", "W"}})),
        sourceRow("dropped",
                  repairPayload({{"payment_status", "partial"}, {"status", "cancelled"}, {"bike_description", "D"}}))};
    // m2 and m4 belong to a repair paid on their own day, so its price covers them. m5 names no
    // repair and is held by nothing. m3 names a repair that isn't in the list and is held all the
    // same.
    sources.repairMoneyRows = {sourceRow("m1", money("repair_prepayment", "income", "waiting", 500.5)),
                               sourceRow("m2", money("repair_prepayment", "income", "paid", 400)),
                               sourceRow("m3", money("repair_refund", "expense", "gone", 300)),
                               sourceRow("m4", money("repair_refund", "expense", "paid", 200)),
                               sourceRow("m5", money("repair_refund", "expense", "", 100)),
                               sourceRow("m6", money("repair_prepayment", "income", "dropped", 100)),
                               sourceRow("m7", money("repair_financial_split", "income", "paid-before", 150)),
                               sourceRow("m8", money("repair_refund", "expense", "paid-before", 50))};
    std::map<std::string, Facts> held;
    for (const AnalyticsContribution& contribution : repairContributions(sources)) {
        // The repairs' own contributions come in the same result and are passed over; what is left
        // is keyed by the cash row's id.
        if (contribution.factKey != "held_money") continue;
        EXPECT_EQ(contribution.businessDate, "2026-03-03");
        EXPECT_EQ(contribution.pointId, "p2");
        held[contribution.sourceId] = contribution.facts;
    }
    // What was taken on the waiting repair is its work and parts by its
    // shares (10 and 5 of 15); the cancelled repair's is neither.
    EXPECT_EQ(held,
              (std::map<std::string, Facts>{{"m1",
                                             {{"manual_income_minor", 50050},
                                              {"cash_income_minor", 50050},
                                              {"repair_service_paid_minor", 33367},
                                              {"repair_parts_paid_minor", 16683}}},
                                            {"m3", {{"expense_minor", 30000}, {"cash_expense_minor", 30000}}},
                                            {"m6", {{"manual_income_minor", 10000}, {"cash_income_minor", 10000}}},
                                            {"m7",
                                             {{"manual_income_minor", 15000},
                                              {"cash_income_minor", 15000},
                                              {"repair_service_paid_minor", 10000},
                                              {"repair_parts_paid_minor", 5000}}},
                                            {"m8", {{"expense_minor", 5000}, {"cash_expense_minor", 5000}}}}));
    // Without any repair the money is held all the same, all of it work.
    sources.repairs.clear();
    // With no repair to look up there are no shares either, so the 50050 of m1, split above, goes
    // to labour undivided.
    const std::vector<AnalyticsContribution> alone = repairContributions(sources);
    EXPECT_EQ(alone.size(), 6u);
    EXPECT_EQ(alone.front().facts.at("repair_service_paid_minor"), 50050);
    // The cash rule counts no repair money of its own.
    for (const AnalyticsSourceRow& row : sources.repairMoneyRows)
        EXPECT_TRUE(cashOperationContributions(row, {}).empty()) << row.payload.dump();
}

// A paid repair's method corrected on its own day: the old method's money
// given back is an expense (the cash rule's), so the repair rule counts the
// payment it came from beside the price, under the old method.
TEST(RepairContributionRule, APaymentGivenBackToTheOldMethodOnTheRepairsDayIsAnIncomeToo) {
    // The rows share one amount and one repair; type, direction and method are what tell the steps
    // of the correction apart.
    const auto money = [](const char* type, const char* direction, const char* method) {
        return Json{{"type", direction},    {"category", "Распределение оплаты ремонта"},
                    {"amount", 15},         {"payment_method", method},
                    {"date", "2026-03-02"}, {"point_id", "p1"},
                    {"entity_type", type},  {"entity_id", "rp"}};
    };
    RepairContributionSources sources;
    sources.repairs = {sourceRow("rp", repairPayload({{"payment_method", "cash"}}))};
    // The repair of 15 was paid by card, then moved to cash: cash in, card out. Its payload
    // already names the new method.
    sources.repairMoneyRows = {sourceRow("paid", money("repair_issue_payment", "income", "card")),
                               sourceRow("in", money("repair_financial_split", "income", "cash")),
                               sourceRow("out", money("repair_financial_split", "expense", "card"))};
    Facts repair;
    for (const AnalyticsContribution& contribution : repairContributions(sources))
        if (contribution.factKey == "repair") repair = contribution.facts;
    // The price is booked once, to cash. The card payment that started it comes beside it as
    // manual and card income of 1500, which the card expense of the same size, booked by the cash
    // rule, evens out.
    EXPECT_EQ(repair.at("repair_paid_minor"), 1500);
    EXPECT_EQ(repair.at("manual_income_minor"), 1500);
    EXPECT_EQ(repair.at("cash_income_minor"), 1500);
    EXPECT_EQ(repair.at("card_income_minor"), 1500);
    // The border between the rules: the cash rule books the outgoing row and leaves both incomes
    // to the repair rule. Were one of them booked there too, it would count twice.
    for (const AnalyticsSourceRow& row : sources.repairMoneyRows)
        EXPECT_EQ(cashOperationContributions(row, {}).empty(), row.entityId != "out") << row.entityId;
}

TEST(RepairAnalyticsView, AmountsFromLinesNotesAndTotals) {
    struct Case {
        Json repair;
        std::vector<Json> services;
        std::vector<Json> parts;
        std::int64_t labour;
        std::int64_t partsMinor;
        bool explicitSplit;
    };
    const Json catalogue = {{"name", "Chain"}, {"price", 2}};
    // When lines exist, parts keep their sum and labour takes the rest of the total: 1000 - 400 =
    // 600, although the service line says 300. With a total of 0 the lines stand as they are. With
    // neither lines nor a note the total is labour and the split is not explicit.
    const std::vector<Case> cases = {
        {{{"total_amount", 1000}},
         {{{"service_name", "Fix"}, {"price", 300}}},
         {{{"part_id", "pt"}, {"price", 400}}},
         60000,
         40000,
         true},
        {{{"total_amount", 0}},
         {{{"service_name", "Fix"}, {"price", 300}}},
         {{{"part_id", "pt"}, {"price", 400}}},
         30000,
         40000,
         true},
        {{{"total_amount", 500}}, {}, {}, 50000, 0, false},
        {{{"total_amount", 1000}, {"work_description", "KR_REPAIR_SPLIT labor=0 parts=300\nnote"}},
         {},
         {},
         70000,
         30000,
         true},
        {{{"total_amount", 1000}, {"work_description", "KR_REPAIR_SPLIT labor=1200,50 parts=-3"}},
         {},
         {},
         120050,
         0,
         true},
        // A part missing from the catalogue adds nothing; a price of 0 takes the catalogue's.
        {{{"total_amount", 0}},
         {},
         {{{"part_id", "missing"}, {"price", 9}}, {{"part_id", "pt"}, {"qty", 2000}}},
         0,
         199800,
         true},
    };
    for (const Case& c : cases) {
        // Both row vectors are filled before a pointer into them is taken: a later push_back may
        // move the rows and leave earlier pointers dangling. They also have to outlive the view's
        // construction below.
        std::vector<AnalyticsSourceRow> services;
        std::vector<AnalyticsSourceRow> parts;
        for (const Json& line : c.services) services.push_back(sourceRow("s" + std::to_string(services.size()), line));
        for (const Json& line : c.parts) parts.push_back(sourceRow("l" + std::to_string(parts.size()), line));
        std::vector<const AnalyticsSourceRow*> servicePointers;
        std::vector<const AnalyticsSourceRow*> partPointers;
        for (const AnalyticsSourceRow& row : services) servicePointers.push_back(&row);
        for (const AnalyticsSourceRow& row : parts) partPointers.push_back(&row);
        // The catalogue prices pt at 2. In the last case a quantity of 2000 gives 199800, which is
        // 999 * 200: the quantity is counted as 999 at most. From a note, labour may exceed the
        // total (120050 against 1000), and negative parts count as 0.
        const RepairAnalyticsView view = buildRepairAnalyticsView(sourceRow("r", c.repair), servicePointers,
                                                                  partPointers, {{"pt", &catalogue}}, {}, {}, {});
        EXPECT_EQ(view.labourMinor, c.labour) << c.repair.dump();
        EXPECT_EQ(view.partsMinor, c.partsMinor) << c.repair.dump();
        EXPECT_EQ(view.repair.amount_split_explicit, c.explicitSplit) << c.repair.dump();
    }
    // Status "done" is issued; updated_at then stands for the completion.
    const RepairAnalyticsView done = buildRepairAnalyticsView(
        sourceRow("r", {{"status", "done"}, {"updated_at", "2026-04-05T10:00:00"}, {"created_at", "2026-04-01"}}), {},
        {}, {}, {}, {}, {});
    EXPECT_EQ(done.repair.status, "issued");
    EXPECT_EQ(done.repair.closed_at, "2026-04-05T10:00:00");
    // The day follows the completion and not the creation four days earlier.
    EXPECT_EQ(done.businessDate, "2026-04-05");
    // An empty payload gives a new repair and not an error.
    EXPECT_EQ(buildRepairAnalyticsView(sourceRow("r", Json::object()), {}, {}, {}, {}, {}, {}).repair.status, "new");
}

TEST(ClientContributionRule, DeduplicationNamesAndClubCards) {
    // c1 and c2 write one phone in two ways and so are one client. c3 has neither name nor phone
    // and is not counted; a phone alone (c4) or a last name alone (c5) is enough.
    const std::vector<AnalyticsSourceRow> clients = {
        sourceRow("c1", {{"phone", "8 (900) 111-22-33"},
                         {"full_name", "A"},
                         {"created_at", "2026-03-01"},
                         {"photo_url", "x"},
                         {"club_card", true}}),
        sourceRow("c2", {{"phone", "+7 900 111 22 33"},
                         {"full_name", "A"},
                         {"created_at", "2026-03-02"},
                         {"document_number", "1234"},
                         {"registration_point_name", "Центр"}}),
        sourceRow("c3", {{"created_at", "2026-03-01"}}),
        sourceRow("c4", {{"phone", "123"}, {"created_at", "2026-03-03"}, {"club_card", "Да"}}),
        sourceRow("c5", {{"last_name", "B"}, {"created_at", "2026-03-03"}, {"club_card", "нет"}}),
    };
    const auto contributions = clientContributions(clients);
    ASSERT_EQ(contributions.size(), 3u);
    EXPECT_EQ(contributions[0].sourceId, "c2");  // the document outweighs photo and card
    EXPECT_EQ(contributions[0].pointId, "Центр");
    // The losing row takes its club card with it: c1 had one, c2 has none, and the pair adds no
    // issued card. Rows of one client are chosen between, not merged.
    EXPECT_EQ(contributions[0].facts, (Facts{{"clients_added", 1}}));
    EXPECT_EQ(contributions[1].facts, (Facts{{"clients_added", 1}, {"club_cards_issued", 1}}));
    EXPECT_EQ(contributions[2].sourceId, "c5");
    EXPECT_EQ(contributions[2].facts, (Facts{{"clients_added", 1}}));
    // The leading 8 and the +7 forms lead to one key, without blanks, brackets or dashes. A client
    // without a usable phone gets a key from its id and so stays apart from the others.
    EXPECT_EQ(clientDedupKey(clients[0]), "phone:+79001112233");
    EXPECT_EQ(clientDedupKey(clients[2]), "id:c3");
    EXPECT_EQ(clientRowCompleteness(clients[0]), 4);
    // Equal scores: the later creation wins, else the kept row stays.
    const AnalyticsSourceRow early = sourceRow("e", {{"created_at", "2026-01-01"}});
    const AnalyticsSourceRow late = sourceRow("l", {{"created_at", "2026-02-01"}});
    const AnalyticsSourceRow none = sourceRow("n", Json::object());
    // The comparison is strict: two rows without a date are neither better than the other, so the
    // kept one stays. A row with a date beats one without at the same score.
    EXPECT_TRUE(isBetterClientRow(late, early));
    EXPECT_FALSE(isBetterClientRow(early, late));
    EXPECT_FALSE(isBetterClientRow(none, none));
    EXPECT_TRUE(isBetterClientRow(early, none));
    // A client row with only its one-line name counts as a named client.
    const auto named =
        clientContributions({sourceRow("n1", {{"name", " Иван Петров "}, {"created_at", "2026-03-04"}})});
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].facts, (Facts{{"clients_added", 1}}));
    EXPECT_EQ(clientRowCompleteness(sourceRow("n2", {{"name", "Иван"}})), 1);
}

// Thousands of keys, each seen twice, each row with a day and a point of its
// own: an equal second row (the same moment) leaves the first kept, a later
// one of the same fullness replaces it, a fuller one without a day replaces
// it and adds nothing; the kept rows come in their keys' first-seen order.
TEST(ClientContributionRule, ManyKeysKeepTheirOwnRowsDaysAndPoints) {
    constexpr int kKeys = 3000;
    const auto day = [](int i) {
        char text[32];
        // Uses days 1 to 28 and twelve months, 336 dates a year, so that each number has a valid
        // date of its own, February included. For example 340 gives year 2002, month 01, day 05.
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", 2001 + i / 336, 1 + (i / 28) % 12, 1 + i % 28);
        return std::string(text);
    };
    // Adding 1000000 keeps the last part seven digits long for each i, so the numbers stay well
    // formed and distinct.
    const auto phone = [](int i) { return "+7 900 " + std::to_string(1000000 + i); };
    std::vector<AnalyticsSourceRow> clients;
    // The first rows come in rising order and carry points beginning with p, those of the second
    // pass with q, so a result shows which row its point came from.
    for (int i = 0; i < kKeys; ++i) {
        clients.push_back(sourceRow("a" + std::to_string(i), {{"phone", phone(i)},
                                                              {"full_name", "A"},
                                                              {"created_at", day(i) + "T10:00:00"},
                                                              {"registration_point_id", "p" + std::to_string(i)},
                                                              {"club_card", i % 3 == 1}}));
    }
    // Runs backwards on purpose: the second sightings come in the opposite order, so a result
    // sorted by last sight would not pass for one sorted by first sight.
    for (int i = kKeys - 1; i >= 0; --i) {
        Json second = {{"phone", phone(i)}, {"full_name", "B"}, {"registration_point_id", "q" + std::to_string(i)}};
        // The remainder of i by 3 picks the case. 0 repeats the same moment, 1 is dated a day
        // later with a card, and 2 has a document but no date: it wins by fullness, and without a
        // day there is nothing to book it on.
        if (i % 3 == 0) second["created_at"] = day(i) + "T10:00:00";
        if (i % 3 == 1) {
            second["created_at"] = day(i + 1) + "T11:00:00";
            second["club_card"] = true;
        }
        if (i % 3 == 2) second["document_number"] = "1234";
        clients.push_back(sourceRow("b" + std::to_string(i), second));
    }
    const std::vector<AnalyticsContribution> contributions = clientContributions(clients);
    std::vector<std::string> seen;
    for (const AnalyticsContribution& contribution : contributions) {
        seen.push_back(contribution.sourceId + " " + contribution.businessDate + " " + contribution.pointId + " " +
                       std::to_string(contribution.facts.contains("club_cards_issued")));
    }
    std::vector<std::string> expected;
    // Two of three keys leave a contribution, 2000 out of 3000. The number at the end tells
    // whether a club card was counted.
    for (int i = 0; i < kKeys; ++i) {
        const std::string n = std::to_string(i);
        if (i % 3 == 0) expected.push_back("a" + n + " " + day(i) + " p" + n + " 0");
        if (i % 3 == 1) expected.push_back("b" + n + " " + day(i + 1) + " q" + n + " 1");
    }
    EXPECT_EQ(seen, expected);
}

TEST(CashOperationContributionRule, IncomeAndExpenseFacts) {
    struct Case {
        Json payload;
        Facts facts;  // empty: no contribution
    };
    // A sale of parts is booked under three facts at once. An encashment is no expense_minor, and
    // an expense without a method goes to cash. An income tied to a rental is left to the rental
    // rule. An empty date drops the row even though created_at holds a day.
    const std::vector<Case> cases = {
        {{{"type", "income"},
          {"category", "Продажа запчастей"},
          {"payment_method", "Наличные"},
          {"amount", 12},
          {"date", "2026-03-02"}},
         {{"manual_income_minor", 1200}, {"part_sales_minor", 1200}, {"cash_income_minor", 1200}}},
        {{{"type", "income"}, {"amount", 12}, {"date", "2026-03-02"}, {"entity_type", "rentals"}, {"entity_id", "r1"}},
         {}},
        {{{"type", "expense"},
          {"category", "Инкассация"},
          {"payment_method", "cash"},
          {"amount", 50},
          {"date", "2026-03-02"}},
         {{"encashment_minor", 5000}, {"cash_expense_minor", 5000}}},
        {{{"type", "expense"}, {"category", "Хозтовары"}, {"amount", 5}, {"date", "2026-03-02"}},
         {{"expense_minor", 500}, {"cash_expense_minor", 500}}},
        {{{"type", "expense"}, {"amount", 5}, {"date", ""}, {"created_at", "2026-03-02"}}, {}},
        {{{"type", "expense"}, {"amount", 0}, {"date", "2026-03-02"}}, {}},
        {{{"type", "transfer"}, {"amount", 5}, {"date", "2026-03-02"}}, {}},
    };
    for (const Case& c : cases) {
        const auto contributions = cashOperationContributions(sourceRow("op", c.payload), {});
        if (c.facts.empty()) {
            EXPECT_TRUE(contributions.empty()) << c.payload.dump();
            continue;
        }
        ASSERT_EQ(contributions.size(), 1u) << c.payload.dump();
        EXPECT_EQ(contributions[0].facts, c.facts) << c.payload.dump();
        EXPECT_EQ(contributions[0].factKey, "operation");
    }
}

TEST(CashOperationContributionRule, AdvanceIsBookedToTheEmployeesPoint) {
    // The shift knows its employee by name alone, and the two spellings differ in case and in the
    // blanks between the words, so the match depends on names being compared in a normalized form.
    const EmployeeShiftDirectory directory =
        buildEmployeeShiftDirectory({sourceRow("e1", {{"name", "Иван  Петров"}, {"point_id", "p7"}})},
                                    {sourceRow("s1", {{"employee_name", "иван петров"}})});
    const auto contributions = cashOperationContributions(sourceRow("op", {{"type", "expense"},
                                                                           {"category", "Аванс"},
                                                                           {"amount", 100},
                                                                           {"date", "2026-03-02"},
                                                                           {"shift_id", "s1"},
                                                                           {"point_id", "p1"},
                                                                           {"payment_method", "card"}}),
                                                          directory);
    // The shift leads to the employee and the employee to p7, which takes precedence over the p1
    // written on the row itself.
    ASSERT_EQ(contributions.size(), 1u);
    EXPECT_EQ(contributions[0].pointId, "p7");
    // An advance is no encashment and no deposit return: an ordinary expense too.
    EXPECT_EQ(contributions[0].facts, (Facts{{"expense_minor", 10000}, {"payroll_advance_minor", 10000}}));
}

// The rebuild holds the repairs, their lines and their clients as stored
// and decodes them repair by repair: two repairs alike but for their
// clients' phones stay two, their lines coming mixed with each other's.
TEST(RepairContributionRule, TheRebuildReadsTheRepairsLinesAndClientsAsTheRuleDoes) {
    // The note is emptied so that the amounts must come from the lines, and the two repairs are
    // equal in content except for the client they name.
    const auto repair = [](const char* client) {
        return repairPayload({{"client_id", client}, {"work_description", ""}, {"total_amount", 30}});
    };
    const Json service = {{"service_id", "svc1"}, {"service_name", "Диагностика"}, {"qty", 2}, {"price", 5}};
    // Takes the payload by value, so each repair's line is a changed copy and the shared template
    // stays without a repair id.
    const auto line = [](Json payload, const char* repairId) {
        payload["repair_id"] = repairId;
        return payload;
    };
    const Json part = {{"part_id", "part1"}, {"qty", 1}};
    RepairContributionSources sources;
    // The service lines come in the opposite order to the repairs and the parts in the same order,
    // so lines matched by position instead of by repair id would go wrong.
    sources.repairServices = {sourceRow("s2", line(service, "rp2")), sourceRow("s1", line(service, "rp1"))};
    sources.repairParts = {sourceRow("p1", line(part, "rp1")), sourceRow("p2", line(part, "rp2"))};
    sources.repairs = {sourceRow("rp1", repair("c1")), sourceRow("rp2", repair("c2"))};
    sources.clients = {sourceRow("c1", {{"full_name", "А"}, {"phone", "+7 900 111 22 33"}}),
                       sourceRow("c2", {{"full_name", "Б"}, {"phone", "+7 900 444 55 66"}})};
    sources.parts = {sourceRow("part1", {{"name", "Трос"}, {"price", 7}})};
    const std::vector<AnalyticsContribution> expected = repairContributions(sources);
    // Two results are needed for the comparison to mean anything: had the repairs been merged as
    // duplicates, a mix-up between their lines could not show.
    ASSERT_EQ(expected.size(), 2u);

    AnalyticsRebuildRequest request;
    // Gives each row the layout the computation takes: type, id, payload as text, operation,
    // revision and three nulls. The payload goes in undecoded, which is the difference from the
    // direct call above.
    const auto capture = [&request](const char* type, const std::vector<AnalyticsSourceRow>& rows) {
        for (const AnalyticsSourceRow& row : rows)
            request.sourceRows.push_back(
                Json::array({type, row.entityId, row.payload.dump(), "upsert", 1, Json(), Json(), Json()}));
    };
    capture("repair_services", sources.repairServices);
    capture("repair_parts", sources.repairParts);
    capture("repairs", sources.repairs);
    capture("clients", sources.clients);
    capture("parts", sources.parts);
    const AnalyticsRebuildResult result =
        testing::runTask(computeAnalyticsProjection(request, ProjectionCheckpoint(), CancellationToken()));
    // Packs the rule's contributions just as the rebuild packs its own, so both sides can be
    // compared as texts and bytes. The values are finished before the texts are read below.
    AnalyticsContributionPacker packer;
    for (const AnalyticsContribution& contribution : expected) packer.addAnalyticsContribution(contribution);
    const Json::binary_t expectedValues = packer.finishContributionValues();
    std::vector<std::string> repairStrings;
    Json::binary_t repairValues;
    // Texts and values run side by side: row n owns six texts from n * 6 and kPackedFactRowBytes
    // bytes from n times that size. The clients add rows of their own, so the source type, the
    // first text, selects the repairs' rows.
    for (std::size_t row = 0; row < static_cast<std::size_t>(result.contributionCount); ++row) {
        if (result.contributionStrings[row * 6] != "repair") continue;
        repairStrings.insert(repairStrings.end(), result.contributionStrings.begin() + row * 6,
                             result.contributionStrings.begin() + row * 6 + 6);
        repairValues.insert(repairValues.end(), result.contributionValues.begin() + row * kPackedFactRowBytes,
                            result.contributionValues.begin() + (row + 1) * kPackedFactRowBytes);
    }
    EXPECT_EQ(repairStrings, packer.texts());
    EXPECT_EQ(repairValues, expectedValues);
}

TEST(ContributionRules, CancelledTokenStopsAtACheckpoint) {
    CancellationToken token;
    cancelOperationToken(token);
    // One row is enough: the cancel is noticed even in a list far shorter than a checkpoint
    // interval.
    EXPECT_THROW(clientContributions({sourceRow("c", {{"phone", "1"}})}, &token), WorkerTaskCancelled);
    // The token is cancelled here as well, and yet index 255 passes: the checkpoint depends on the
    // index it is given, so a loop can run on for some rows after a cancel.
    EXPECT_NO_THROW(contributionCancellationCheckpoint(&token, 255));
}

// The members the client rule asks a payload for, one payload after another.
class RecordingMembers final : public PayloadMembers {
public:
    explicit RecordingMembers(const Json& payload) : decoded_(payload) {}
    const Json& member(std::string_view key) const override {
        // Notes the key before the lookup, so a member is recorded whether or not the payload has
        // it. The key is copied into a string because a view need not outlive the call.
        asked.insert(std::string(key));
        return decoded_.member(key);
    }
    // Mutable because member() is const in the interface while this reader has to write down what
    // it was asked.
    mutable std::set<std::string> asked;

private:
    DecodedPayloadMembers decoded_;
};

std::string clientRecordText(const ClientRuleRecord& r) {
    // Puts the whole record into one text so that a mismatch shows in a single comparison. A dash
    // marks a missing time or day and keeps it apart from an empty text.
    return r.entityId + "|" + r.dedupKey + "|" + std::to_string(r.completeness) + "|" +
           (r.created ? r.created->toIso8601() : "-") + "|" + r.day.value_or("-") + "|" + r.point + "|" +
           (r.clubCard ? "card" : "");
}

// Client payloads that take each of the rule's branches, with members of
// other types than text and one the rule never reads.
std::vector<Json> clientRulePayloads() {
    // The test demands that every listed member is asked for by some payload, so a member read in
    // one branch only needs a payload here that takes that branch. A phone as a number, a null
    // time and a numeric point test how other types are read.
    return {
        Json::object(),
        {{"full_name", "Иванов Иван"},
         {"phone", "8 (916) 123-45-67"},
         {"document_number", "4510 123456"},
         {"address", "Москва"},
         {"photo_url", "a.jpg"},
         {"club_card", "да"},
         {"created_at", "2026-03-02T21:30:00Z"},
         {"registration_point_id", "p1"},
         {"made_up_member", "Не читается"}},
        {{"last_name", "Петров"}, {"first_name", " Пётр "}, {"middle_name", ""}, {"created_at", "2026-03-02T10:00:00"}},
        {{"name", "ООО Ромашка"},
         {"document_note", "паспорт"},
         {"comment", "постоянный"},
         {"club_card", 1},
         {"created_at", "2026-03-02"},
         {"registration_point_name", "Парк"}},
        {{"phone", 79161234567}, {"created_at", nullptr}, {"club_card", true}},
        {{"full_name", ""}, {"phone", ""}, {"created_at", "not a time"}, {"registration_point_id", 7}},
    };
}

// The members the rule asked for over its payloads are the listed ones (no
// two alike), none beside them; a made-up member is seen as outside the
// list, and the listed reader refuses it.
void expectTheListedMembersAlone(std::span<const std::string_view> list, const std::set<std::string>& asked,
                                 const ListedPayloadMembers& members) {
    // Building a set drops repeats, so an equal size proves that the list names no member twice.
    const std::set<std::string> listed(list.begin(), list.end());
    EXPECT_EQ(listed.size(), list.size());
    const auto unlisted = [&listed](const std::set<std::string>& keys) {
        std::set<std::string> outside;
        for (const std::string& key : keys)
            if (!listed.contains(key)) outside.insert(key);
        return outside;
    };
    // Comes before the full comparison for the sake of the message: a failure here names just the
    // members read outside the list. The next check also catches a listed member that no payload
    // caused to be read.
    EXPECT_EQ(unlisted(asked), std::set<std::string>());
    EXPECT_EQ(asked, listed);
    // Tests the check itself: with a foreign name added, the helper has to report exactly that
    // name, or the empty result above would prove nothing.
    std::set<std::string> withMadeUp = asked;
    withMadeUp.insert("made_up_member");
    EXPECT_EQ(unlisted(withMadeUp), std::set<std::string>{"made_up_member"});
    EXPECT_THROW(members.member("made_up_member"), std::logic_error);
}

// The rule reads exactly the listed members (each of them for some payload,
// none beside them), the list refuses a member it does not name, and the
// listed read of a payload's text gives the record the decoded payload gives.
TEST(ClientRuleMembers, TheRuleReadsTheListedMembersAlone) {
    std::set<std::string> asked;
    // One reader serves all payloads in turn, so a value left from the payload before would show
    // as a wrong record. The recorder below is made anew for each payload and its keys are
    // gathered in asked.
    ListedPayloadMembers members(kClientRuleMembers);
    for (const Json& payload : clientRulePayloads()) {
        SCOPED_TRACE(payload.dump());
        const RecordingMembers recording(payload);
        const ClientRuleRecord decoded = readClientRuleRecord(sourceRow("cl-1", payload));
        EXPECT_EQ(clientRecordText(readClientRuleRecord("cl-1", recording)), clientRecordText(decoded));
        asked.insert(recording.asked.begin(), recording.asked.end());
        // Asserted because without a successful read there is no record to compare.
        ASSERT_TRUE(members.read(payload.dump()));
        EXPECT_EQ(clientRecordText(readClientRuleRecord("cl-1", members)), clientRecordText(decoded));
    }
    expectTheListedMembersAlone(kClientRuleMembers, asked, members);
}

std::string contributionsText(const std::vector<AnalyticsContribution>& contributions) {
    std::string text;
    // Writes one line a contribution with its facts in the order of their map, so equal
    // contributions in equal order give equal texts.
    for (const AnalyticsContribution& c : contributions) {
        text += c.sourceType + "|" + c.sourceId + "|" + c.factKey + "|" + c.businessDate + "|" + c.pointId + "|" +
                c.clientKey;
        for (const auto& [fact, value] : c.facts) text += "|" + fact + "=" + std::to_string(value);
        text += "\n";
    }
    return text;
}

// Rental payloads that take each of the rule's branches (deleted, annulled,
// night and hourly days, the client key's three sources, a booking's
// prepayment, a refund, each deposit outcome), with members of other types
// than text and one the rule never reads; the context holds items, cash
// rows, a prepayment, a bike and the live points.
std::vector<Json> rentalRulePayloads() {
    // Most payloads build on the paid rental and change a few members, so that what differs in the
    // result can be traced to them. One is written from scratch with other member names, such as
    // source_booking_id, and with the total as text with a blank and a decimal comma.
    return {
        Json::object(),
        paidRental({{"client_id", "cl-1"},
                    {"payment_method", "card"},
                    {"club_card_applied", true},
                    {"made_up_member", "Не читается"}}),
        paidRental({{"deleted_at", "2026-03-03T10:00:00Z"}}),
        paidRental({{"is_deleted", "1"}}),
        paidRental({{"sync_state", "deleted"}}),
        paidRental({{"local_state", "active"}, {"operation", "delete"}}),
        paidRental({{"annulment", {{"status", "active"}, {"reason", "ошибка"}}}}),
        paidRental({{"tariff_type", "night"},
                    {"client_phone", "8 (916) 123-45-67"},
                    {"booking_id", "b1"},
                    {"deposit_amount", 3000},
                    {"deposit_received_at", "2026-03-02T10:00:00"},
                    {"deposit_status", "forfeited"},
                    {"deposit_resolved_at", "2026-03-04T10:00:00"},
                    {"deposit_method", "card"}}),
        {{"status", "closed"},
         {"closed_at", "2026-03-05T18:00:00"},
         {"completed_at", "2026-03-05T18:00:00"},
         {"issued_at", "2026-03-05T10:00:00"},
         {"planned_end_time", "2026-03-05T19:00:00"},
         {"payment_status", "paid"},
         {"total_amount", "1 500,50"},
         {"point_id", 7},
         {"customer_name", "Иван"},
         {"source_booking_id", "b1"},
         {"refunded_amount", 200},
         {"deposit_amount", 1000},
         {"deposit_received_at", "2026-03-05T10:00:00"},
         {"deposit_status", "returned"},
         {"deposit_resolved_at", "2026-03-05T18:00:00"}},
        paidRental({{"client_name", "Пётр Петров"}, {"phone", 79161234567}, {"payment_status", "unpaid"}}),
        paidRental({{"tariff_type", nullptr}, {"actual_end_time", nullptr}, {"payment_status", nullptr}}),
    };
}

// The rule reads exactly the listed members of the rental's payload (each
// of them for some payload, none beside them), the list refuses a member it
// does not name, and the listed read of a payload's text gives the
// contributions the decoded payload gives.
TEST(RentalRuleMembers, TheRuleReadsTheListedMembersAlone) {
    RentalContributionContext context = livePoints({"p1", "p2"});
    // The item prices, 600 and 400, add up to the 1000 of the paid rental. The second item has no
    // bike and the first has one at p2, so both ways to a point are open.
    context.itemsByRental["r1"] = {
        sourceRow("ri-1", {{"bike_id", "b1"}, {"price", 600}, {"status", "returned"}, {"payment_method", "cash"}}),
        sourceRow("ri-2", {{"price", 400}, {"actual_end_time", "2026-03-03T10:00:00"}})};
    context.cashOperationsByRental["r1"] = {sourceRow("co-1", {{"type", "income"},
                                                               {"amount", 500},
                                                               {"payment_method", "cash"},
                                                               {"entity_type", "rentals"},
                                                               {"entity_id", "r1"},
                                                               {"date", "2026-03-02"}}),
                                            sourceRow("co-2", {{"type", "income"},
                                                               {"amount", 100},
                                                               {"payment_method", "card"},
                                                               {"entity_type", "rentals"},
                                                               {"entity_id", "r1"},
                                                               {"date", "2026-03-09"}})};
    // Filed under the booking's id, which one payload names as booking_id and another as
    // source_booking_id. The bike filed under the same id just below is in a map of its own.
    context.prepaymentsByBooking["b1"] = {sourceRow(
        "co-3", {{"type", "income"}, {"amount", 150}, {"entity_type", "booking_prepayment"}, {"date", "2026-03-01"}})};
    context.bikesById["b1"] = sourceRow("b1", {{"point_id", "p2"}});
    std::set<std::string> asked;
    ListedPayloadMembers members(kRentalRuleMembers);
    std::set<std::string> outcomes;
    for (const Json& payload : rentalRulePayloads()) {
        SCOPED_TRACE(payload.dump());
        // The decoded payload's result is the yardstick for the two other readers, which have to
        // give the same text from the same context.
        const std::string decoded = contributionsText(rentalOf(payload, context));
        outcomes.insert(decoded);
        const RecordingMembers recording(payload);
        EXPECT_EQ(contributionsText(rentalContributions("r1", recording, context)), decoded);
        asked.insert(recording.asked.begin(), recording.asked.end());
        ASSERT_TRUE(members.read(payload.dump()));
        EXPECT_EQ(contributionsText(rentalContributions("r1", members, context)), decoded);
    }
    // The payloads take different roads.
    EXPECT_GE(outcomes.size(), 8u);
    expectTheListedMembersAlone(kRentalRuleMembers, asked, members);
}

// Cash payloads that take each of the rule's branches (a manual income and a
// part sale, a rental's and a repair's money, expenses, an encashment, an
// advance placed by its employee, by its shift and by its employee's name,
// a correction, no day, no amount, a cancelled and a deleted row), with
// members of other types than text and one the rule never reads.
std::vector<Json> cashRulePayloads() {
    // The advance appears three times, with its employee given by id, through a shift and by name,
    // because each way reads other members. The marks of a cancelled or deleted row are likewise
    // spread over several payloads, so that each of their members is asked for.
    return {
        Json::object(),
        {{"type", "income"},
         {"category", "Продажа запчастей"},
         {"payment_method", "Наличные"},
         {"amount", 12},
         {"date", "2026-03-02"},
         {"comment", "Касса"},
         {"actor_name", "Иван"},
         {"made_up_member", "Не читается"}},
        {{"type", "income"},
         {"amount", "12,50"},
         {"payment_type_display", "Карта"},
         {"created_at", "2026-03-02T10:00:00Z"},
         {"entity_type", "rentals"},
         {"entity_id", "r1"}},
        {{"type", "in"}, {"amount", 7}, {"entity_type", "repair_payment"}, {"entity_id", 5}, {"point_id", "p1"}},
        {{"type", "expense"},
         {"category", "Инкассация"},
         {"payment_method", "cash"},
         {"amount", 50},
         {"date", "2026-03-02"},
         {"employee_name", "Пётр"}},
        {{"type", "expense"},
         {"category", "Аванс"},
         {"amount", 100},
         {"date", "2026-03-02"},
         {"employee_id", "e1"},
         {"employee_local_id", nullptr},
         {"shift_employee_id", ""}},
        {{"type", "out"}, {"category", "Аванс"}, {"amount", 100}, {"date", "2026-03-02"}, {"shift_id", "s1"}},
        {{"type", "expense"},
         {"category", "Аванс"},
         {"amount", 100},
         {"date", "2026-03-02"},
         {"employee_name", "Иван"}},
        {{"type", "expense"}, {"category", "Коррекция кассы"}, {"amount", -30}, {"date", "2026-03-03"}},
        {{"type", "expense"}, {"amount", 5}, {"date", nullptr}, {"created_at", nullptr}},
        {{"type", "expense"}, {"amount", 0}, {"date", "2026-03-02"}},
        {{"type", "income"}, {"amount", 5}, {"date", "2026-03-02"}, {"status", "cancelled"}},
        {{"type", "income"}, {"amount", 5}, {"date", "2026-03-02"}, {"deleted_at", "2026-03-03"}},
        {{"type", "income"}, {"amount", 5}, {"date", "2026-03-02"}, {"is_deleted", true}, {"deleted", 1}},
        {{"type", "income"}, {"amount", 5}, {"date", "2026-03-02"}, {"local_state", "deleted"}},
        {{"type", "income"}, {"amount", 5}, {"date", "2026-03-02"}, {"sync_state", "x"}, {"operation", "removed"}},
    };
}

// The cash rule reads exactly the listed members of a row's payload (each of
// them for some payload, none beside them), the list refuses a member it
// does not name, and the listed read of a payload's text gives the
// contributions the decoded payload gives.
TEST(CashRuleMembers, TheRuleReadsTheListedMembersAlone) {
    const EmployeeShiftDirectory directory = buildEmployeeShiftDirectory(
        {sourceRow("e1", {{"name", "Иван"}, {"point_id", "p7"}})}, {sourceRow("s1", {{"employee_name", "иван"}})});
    // The stated return type keeps this a reference; a deduced one would hand back a copy, and a
    // reference to it would dangle. The directory is declared before the source and outlives it.
    const EmployeeShiftDirectorySource source = [&directory]() -> const EmployeeShiftDirectory& { return directory; };
    std::set<std::string> asked;
    ListedPayloadMembers members(kCashRuleMembers);
    std::set<std::string> outcomes;
    // The change time is no member of the payload, so it is passed beside it and set on the row as
    // well; the two ways of calling the rule must start from the same value.
    const std::optional<std::string_view> changedAt = "2026-03-04T10:00:00Z";
    for (const Json& payload : cashRulePayloads()) {
        SCOPED_TRACE(payload.dump());
        AnalyticsSourceRow row = sourceRow("co-1", payload);
        row.changedAt = std::string(*changedAt);
        // Adds the answer of isRepairCashPayload as 0 or 1. Repair money gives no contribution
        // here, and the flag keeps its text apart from that of other rows that give none.
        const std::string decoded = contributionsText(cashOperationContributions(row, directory)) +
                                    std::to_string(isRepairCashPayload(payload));
        outcomes.insert(decoded);
        const RecordingMembers recording(payload);
        EXPECT_EQ(contributionsText(cashOperationContributions("co-1", changedAt, recording, source)) +
                      std::to_string(isRepairCashPayload(recording)),
                  decoded);
        asked.insert(recording.asked.begin(), recording.asked.end());
        ASSERT_TRUE(members.read(payload.dump()));
        EXPECT_EQ(contributionsText(cashOperationContributions("co-1", changedAt, members, source)) +
                      std::to_string(isRepairCashPayload(members)),
                  decoded);
    }
    // Several of the sixteen payloads give nothing and fall together as one text, which is why the
    // bound lies well below their number.
    EXPECT_GE(outcomes.size(), 7u);
    expectTheListedMembersAlone(kCashRuleMembers, asked, members);
}

}  // namespace
}  // namespace nurv
