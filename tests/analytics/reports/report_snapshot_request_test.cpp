// The report snapshot request and its map form.

#include "analytics/reports/report_snapshot_request.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

// Checks the report request on both sides of its map form: source lists are built into a request,
// the request is written to a map, and a map is read back into a request. The first two tests
// build from records and pin key order, row widths and the values used for missing data. The last
// starts from a hand-made map with loosely typed values and shows which are converted, which are
// dropped and which make the reading fail.
TEST(ReportSnapshotRequestTest, WithoutAPointTheExpensesOfAllPointsAreThePointsOwn) {
    ReportSourceLists lists;
    CashOperationRecord expense;
    expense.id = 3;
    expense.amount = Money::fromKopecks(1000);
    lists.pointCashExpenses = {expense};
    lists.allCashExpenses = lists.pointCashExpenses;
    const Instant day = *Instant::parseIso8601("2025-03-05T00:00:00");
    const ReportSnapshotRequest request = buildReportSnapshotRequest(
        "k", day, day, std::nullopt, lists, Money::fromRoubles(12.5), 2, 1, "2025-03-05T09:00:00.000Z");
    const Json map = reportSnapshotRequestToMap(request);
    EXPECT_EQ(map["has_point"], false);
    EXPECT_EQ(map["point_id"], 0);
    EXPECT_EQ(map["point_name"], "");
    EXPECT_EQ(map["point_external_id"], "");
    EXPECT_EQ(map["date_from"], "2025-03-05T00:00:00.000");
    EXPECT_EQ(map["all_cash_expenses"], map["point_cash_expenses"]);
    EXPECT_EQ(map["point_cash_expenses"][0].size(), 17U);
    EXPECT_EQ(map["failed_operations"], 0);
    EXPECT_EQ(map["debug_delay_ms"], 0);
    std::vector<std::string> keys;
    // This relies on Json keeping insertion order: with sorted keys, "all_cash_expenses" would
    // come before "worker_key" and the check of the front key would fail.
    for (const auto& [key, value] : map.items()) keys.push_back(key);
    EXPECT_EQ(keys.size(), 23U);
    EXPECT_EQ(keys.front(), "worker_key");
    EXPECT_EQ(keys.back(), "debug_delay_ms");

    const ReportSnapshotRequest back = reportSnapshotRequestFromMap(map);
    EXPECT_EQ(back.date_from, day);
    EXPECT_DOUBLE_EQ(back.cash_closing_balance.roubles(), 12.5);
    EXPECT_EQ(back.pending_operations, 2);
    EXPECT_EQ(back.point_cash_expenses, map["point_cash_expenses"]);
}

TEST(ReportSnapshotRequestTest, APointWithoutExternalIdAndTheRowLayouts) {
    ReportSourceLists lists;
    RentalRecord rental;
    rental.id = 4;
    lists.rentals = {rental};
    InventoryItemRecord item;
    item.category = " Горные ";
    item.id = 9;
    lists.inventory = {item};
    const Instant day = *Instant::parseIso8601("2025-03-05T00:00:00");
    const Json map = reportSnapshotRequestToMap(
        buildReportSnapshotRequest("k", day, day, RentalPoint{5, "Центр", std::nullopt}, lists, Money(), 0, 0, ""));
    EXPECT_EQ(map["has_point"], true);
    EXPECT_EQ(map["point_id"], 5);
    // A point without an external id gives the same empty string as no point at all, so only
    // has_point tells the two apart.
    EXPECT_EQ(map["point_external_id"], "");
    EXPECT_EQ(map["rentals"][0].size(), 25U);
    // An unset value still takes its cell, as null, so the cells after it keep their positions in
    // the row.
    EXPECT_TRUE(map["rentals"][0][1].is_null());
    EXPECT_EQ(map["inventory"][0], Json::parse(R"(["", "Горные", 9])"));
}

TEST(ReportSnapshotRequestTest, TheWorkerReadsTheMapLenientlyButNeedsItsDates) {
    // Numbers are accepted as text, "100,5" with its decimal comma giving 100.5, but the text
    // "true" does not count as a true flag. Of the three rentals only the array [1] is kept.
    Json map = {{"has_point", "true"},
                {"point_id", "12"},
                {"date_from", "2025-03-05T00:00:00.000"},
                {"date_to", "2025-03-06T00:00:00.000"},
                {"rentals", Json::parse(R"([[1], "no row", {"a": 1}])")},
                {"cash_closing_balance", "100,5"}};
    const ReportSnapshotRequest request = reportSnapshotRequestFromMap(map);
    EXPECT_EQ(request.worker_key, "report-snapshot");
    EXPECT_FALSE(request.has_point);
    EXPECT_EQ(request.point_id, 12);
    EXPECT_EQ(request.rentals.size(), 1U);
    EXPECT_DOUBLE_EQ(request.cash_closing_balance.roubles(), 100.5);

    for (const Json& date : {Json(), Json(""), Json("05.03.2025")}) {
        // A fresh copy each time leaves date_from valid, so the error can come only from date_to
        // being null, empty or written day first.
        Json broken = map;
        broken["date_to"] = date;
        EXPECT_THROW(reportSnapshotRequestFromMap(broken), FormatError) << date.dump();
    }
}

}  // namespace
}  // namespace nurv::testing
