/*
 * Exercises the helpers that turn raw source payloads into analytics facts: spotting deleted rows,
 * building client keys, spreading a rental total over its items, choosing the business date,
 * filling the contribution row and placing shifts at points. The helpers are plain functions over
 * JSON payloads, and the tests can be read in any order. Split amounts are whole kopecks, so
 * rounding leftovers must be handed out one by one, and several expected lists show who gets them.
 */
#include "cache/records/values/analytics_source_rows.h"
#include "core/database/analytics_fact_keys.h"
#include "core/json/lenient_values.h"
#include "core/words/record_status_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

AnalyticsSourceRow sourceRow(std::string id, Json payload) {
    AnalyticsSourceRow row;
    row.entityId = std::move(id);
    row.payload = std::move(payload);
    return row;
}

// Numbers the items by the current size of the list, which gives i0, i1 and so on, and keeps them
// in the order of the prices, on which the expected splits depend.
std::vector<AnalyticsSourceRow> pricedItems(std::initializer_list<Json> prices) {
    std::vector<AnalyticsSourceRow> items;
    for (const Json& price : prices) items.push_back(sourceRow("i" + std::to_string(items.size()), {{"price", price}}));
    return items;
}

TEST(AnalyticsSourceRows, DeletionMarksOfPayloads) {
    // Flags accept true, 1 and the Russian word for yes, in a different case too; 0 and the word
    // for no are not marks. A blank deleted_at counts as unset. A deletion flag or a deleting
    // operation is enough even beside an active status.
    const struct {
        Json payload;
        bool deleted;
    } cases[] = {
        {{{"status", "Удалён"}}, true},
        {{{"local_state", "pending_delete"}}, true},
        {{{"status", "undeleted_by_admin"}}, true},  // delete inside a longer word
        {{{"is_deleted", 0}, {"deleted", "нет"}}, false},
        {{{"deleted", "Да"}}, true},
        {{{"deleted", 1}}, true},
        {{{"deleted", true}}, true},
        {{{"deleted_at", "  "}}, false},
        {{{"deleted_at", "2026-01-01"}}, true},
        {{{"sync_state", "deleted"}}, true},
        {{{"local_state", "synced"}, {"sync_state", "deleted"}}, false},  // sync_state only without local_state
        {{{"sync_state", "deleted"}, {"local_state", "synced"}}, false},  // whatever the members' order
        {{{"local_state", nullptr}, {"sync_state", "deleted"}}, true},    // a null local_state is none
        {{{"is_deleted", true}, {"status", "active"}}, true},
        {{{"status", "active"}, {"operation", "pending_delete"}}, true},
        {{{"operation", " Removed "}}, true},
        {{{"operation", "upsert"}, {"status", "active"}}, false},
        {Json::object(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(isDeletedSourceRow(c.payload), c.deleted) << c.payload.dump();
    // This check trims and ignores case but compares the whole word, so "undeleted" does not
    // match, although a status containing "delete" does mark a payload above.
    EXPECT_TRUE(isCancelledOrDeletedWord(" Отменён "));
    EXPECT_FALSE(isCancelledOrDeletedWord("voided"));
    EXPECT_FALSE(isCancelledOrDeletedWord("undeleted"));
    // The operation must be exactly "delete" after trimming and lowering the case; "deleted" is
    // another word.
    EXPECT_TRUE(isDeleteOperation(Json(" DELETE ")));
    EXPECT_FALSE(isDeleteOperation(Json("deleted")));
    EXPECT_TRUE(isDailyTariffWord("сутки"));
    EXPECT_TRUE(isNightTariffWord("ночной"));
    EXPECT_FALSE(isNightTariffWord("Night"));  // the caller normalises
}

TEST(AnalyticsSourceRows, ClientKeysByIdPhoneAndName) {
    // The id comes first, so the phone beside it is ignored. It is trimmed before hashing, and the
    // number 42 below gives the same key as the text " 42 ", so one client does not split into
    // two.
    EXPECT_EQ(rentalClientKey({{"client_id", " 42 "}, {"client_phone", "89161234567"}}),
              "id:" + std::to_string(stablePositiveHash31("42")));
    EXPECT_EQ(rentalClientKey({{"client_id", 42}}), "id:" + std::to_string(stablePositiveHash31("42")));
    // A blank id passes on to the phone, which is reduced to one form: the leading 8 is replaced
    // by +7, and a number of ten digits gets +7 in front. Different spellings thus meet in one
    // key.
    EXPECT_EQ(rentalClientKey({{"client_id", "  "}, {"client_phone", " 8 (916) 123-45-67 "}}), "phone:+79161234567");
    EXPECT_EQ(rentalClientKey({{"phone", "9161234567"}}), "phone:+79161234567");
    // Names are the last resort; they are lowered in case and runs of spaces become one.
    EXPECT_EQ(rentalClientKey({{"customer_name", " Иван    Петров "}}), "name:иван петров");
    EXPECT_EQ(rentalClientKey({{"client_name", ""}, {"customer_name", "Анна"}}), "name:анна");
    // With nothing to identify the client the key is empty, not a hash of an empty value.
    EXPECT_EQ(rentalClientKey(Json::object()), "");
}

TEST(AnalyticsSourceRows, ItemRevenueSpreadsTheTotalByPrice) {
    // A total is shared in proportion to price: 12 roubles over prices 4 and 6 give 480 and 720.
    // If the total is zero or within a kopeck of the sum of prices, the prices themselves are
    // used. One rouble over seven equal items gives 14 kopecks each, and the 2 left over go to the
    // first two.
    const struct {
        Json total;
        std::vector<AnalyticsSourceRow> items;
        // One amount per item, in item order; without items, a single entry with the whole total.
        std::vector<std::int64_t> expected;
    } cases[] = {
        {"10,00", {}, {1000}},
        {10, pricedItems({0.01, 0.01, 0.01}), {334, 333, 333}},
        {10.01, pricedItems({4, 6}), {400, 600}},  // 1 kopeck apart
        {12, pricedItems({4, 6}), {480, 720}},
        {0, pricedItems({4, 6}), {400, 600}},
        {12, pricedItems({0, 0}), {0, 0}},
        {5, pricedItems({7}), {500}},
        {0, pricedItems({7}), {700}},
        {1, pricedItems({1, 1, 1, 1, 1, 1, 1}), {15, 15, 14, 14, 14, 14, 14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total.dump());
        const std::vector<std::int64_t> parts = rentalItemRevenueMinor({{"total_amount", c.total}}, c.items);
        EXPECT_EQ(parts, c.expected);
    }
}

TEST(AnalyticsSourceRows, LargestRemainderSplitsAddUpToTheAmount) {
    // Equal weights give 3 each, and the unit left over goes to the first. A negative amount is
    // split as its mirror image.
    EXPECT_EQ(allocateByLargestRemainder(10, {1, 1, 1}), (std::vector<std::int64_t>{4, 3, 3}));
    EXPECT_EQ(allocateByLargestRemainder(-10, {1, 1, 1}), (std::vector<std::int64_t>{-4, -3, -3}));
    // With no positive weight there is no proportion to follow, so the first place takes the whole
    // amount.
    EXPECT_EQ(allocateByLargestRemainder(10, {0, 0}), (std::vector<std::int64_t>{10, 0}));
    EXPECT_EQ(allocateByLargestRemainder(10, {-5, 0}), (std::vector<std::int64_t>{10, 0}));
    // A negative weight counts as zero. Weights 1 and 2 share 7 as 2.33 and 4.67; cut down they
    // make 6, and the missing unit goes to the larger remainder, giving 2 and 5.
    EXPECT_EQ(allocateByLargestRemainder(7, {-3, 1, 2}), (std::vector<std::int64_t>{0, 2, 5}));
    EXPECT_EQ(allocateByLargestRemainder(5, {}), (std::vector<std::int64_t>{}));
    // Products of such weights and amounts do not fit in 64 bits. The sum is widened as well, so
    // that the check itself cannot overflow.
    const std::vector<std::int64_t> big = allocateByLargestRemainder(INT64_MAX, {INT64_MAX, INT64_MAX, 1});
    EXPECT_EQ(static_cast<__int128>(big[0]) + big[1] + big[2], static_cast<__int128>(INT64_MAX));
}

TEST(AnalyticsSourceRows, BusinessDateOfARentalItem) {
    const Json rental = {{"start_time", "2026-05-01T10:00:00"},
                         {"actual_end_time", "2026-05-02T09:00:00"},
                         {"created_at", "2026-04-30T12:00:00Z"}};
    const Json item = {{"actual_end_time", "2026-05-03T11:00:00"}};
    // A daily rental is booked on the day it starts, even when end times are known.
    EXPECT_EQ(rentalItemBusinessDate(rental, "daily", &item), "2026-05-01");
    // For an hourly tariff the item's own end time comes before the rental's, so items returned on
    // different days count on different days.
    EXPECT_EQ(rentalItemBusinessDate(rental, "hourly", &item), "2026-05-03");
    EXPECT_EQ(rentalItemBusinessDate(rental, "hourly"), "2026-05-02");
    // A UTC offset is booked to the machine's local day (Moscow in the tests).
    EXPECT_EQ(rentalItemBusinessDate({{"closed_at", "2026-05-01T22:30:00Z"}}, ""), "2026-05-02");
    // Only the first non-empty candidate counts.
    EXPECT_EQ(rentalItemBusinessDate({{"closed_at", "вчера"}, {"start_time", "2026-05-01"}}, ""), std::nullopt);
    EXPECT_EQ(rentalItemBusinessDate({{"closed_at", "  "}, {"start_time", "2026-05-01"}}, ""), "2026-05-01");
}

TEST(AnalyticsSourceRows, ContributionRowsCarryOnlyFactColumns) {
    AnalyticsContribution contribution;
    contribution.sourceType = "rental";
    contribution.sourceId = "r1";
    contribution.factKey = "item:1";
    contribution.businessDate = "2026-05-01";
    // Fact names become column names in the row, so a name that is no known fact column must be
    // dropped, as the third one is.
    contribution.facts = {{"rental_revenue_minor", 1500}, {"rental_count", 1}, {"x; DROP TABLE y", 9}};
    const Json row = contributionRowValues(contribution, "2026-05-01T10:00:00.000Z");
    // Comparing the dumped text also tells 1 from 1.0, which comparing the Json values would treat
    // as equal. A point that was not set becomes an empty text, while a client key that was not
    // set becomes null.
    EXPECT_EQ(row.dump(), Json({{"source_type", "rental"},
                                {"source_id", "r1"},
                                {"fact_key", "item:1"},
                                {"business_date", "2026-05-01"},
                                {"point_id", ""},
                                {"client_key", nullptr},
                                {"rental_count", 1},
                                {"rental_revenue_minor", 1500},
                                {"projection_version", kAnalyticsProjectionVersion},
                                {"updated_at", "2026-05-01T10:00:00.000Z"}})
                              .dump());
    contribution.clientKey = "phone:+79161234567";
    EXPECT_EQ(contributionRowValues(contribution, "t")["client_key"], "phone:+79161234567");
    // The spelling with an underscore comes first, whichever was passed in, followed by the one
    // with a slash; a word with neither has no second form.
    EXPECT_EQ(entityTypeAliases(" cash/shifts "), (std::vector<std::string>{"cash_shifts", "cash/shifts"}));
    EXPECT_EQ(entityTypeAliases("cash_operations"), (std::vector<std::string>{"cash_operations", "cash/operations"}));
    EXPECT_EQ(entityTypeAliases("rentals"), (std::vector<std::string>{"rentals"}));
    // A blank full_name is ignored and the name is joined from its parts, with no double space for
    // the missing first name. A filled full_name wins over the parts.
    EXPECT_EQ(payloadPersonName({{"full_name", "  "}, {"last_name", "Петров"}, {"middle_name", " Ильич "}}),
              "Петров Ильич");
    EXPECT_EQ(payloadPersonName({{"full_name", " Анна Ли "}, {"last_name", "X"}}), "Анна Ли");
}

TEST(AnalyticsSourceRows, DirectoryPlacesShiftsByEmployeeKeysAndUniqueNames) {
    // The second and third employees have the same name once case and spaces are evened out, but
    // different points. The last one has no point.
    const std::vector<AnalyticsSourceRow> employees = {
        sourceRow("e1", {{"point_id", "p1"}, {"id", 7}, {"local_id", "loc-1"}, {"name", " Иван  Петров "}}),
        sourceRow("e2", {{"point_id", "p2"}, {"full_name", "Анна Ли"}}),
        sourceRow("e3", {{"point_id", "p3"}, {"name", "АННА   ЛИ"}}),
        sourceRow("e5", {{"point_id", "p5"}, {"first_name", "Олег"}, {"last_name", "Ким"}}),
        sourceRow("e4", {{"name", "Без точки"}, {"id", 99}}),
    };
    // The four shifts take different routes to a point: an employee's local id, a name alone, an
    // ambiguous name with an unknown id, and a point of their own.
    const std::vector<AnalyticsSourceRow> shifts = {
        sourceRow("s1", {{"employee_id", "loc-1"}, {"shift_id", "sh-1"}}),
        sourceRow("s2", {{"employee_name", "иван петров"}}),
        sourceRow("s3", {{"shift_employee_name", "Анна Ли"}, {"employee_id", "99"}}),
        sourceRow("s4", {{"point_id", "p9"}, {"employee_id", 7}, {"id", "sh-4"}}),
    };
    const EmployeeShiftDirectory directory = buildEmployeeShiftDirectory(employees, shifts);
    EXPECT_EQ(directory.pointByEmployeeKey.at("e1"), "p1");
    EXPECT_EQ(directory.pointByEmployeeKey.at("7"), "p1");
    // The hash of the row id is a key too, so a shift that holds the employee as that number still
    // finds the point.
    EXPECT_EQ(directory.pointByEmployeeKey.at(std::to_string(stablePositiveHash31("e1"))), "p1");
    EXPECT_FALSE(directory.pointByEmployeeKey.contains("99"));  // no point, no keys
    EXPECT_FALSE(directory.pointByEmployeeKey.contains("e4"));
    // Names built from parts put the last name first, hence "ким олег".
    EXPECT_EQ(directory.pointByUniqueEmployeeName,
              (std::map<std::string, std::string>{{"иван петров", "p1"}, {"ким олег", "p5"}}));  // Анна Ли: two points
    EXPECT_EQ(directory.shiftByKey.at("s1").pointId, "p1");
    // The shift is entered under its shift_id as well as its row id, so either one finds it.
    EXPECT_EQ(directory.shiftByKey.at("sh-1").pointId, "p1");
    EXPECT_EQ(directory.shiftByKey.at("s2").pointId, "p1");
    EXPECT_EQ(directory.shiftByKey.at("s2").employeeName, "иван петров");
    // Employee 99 has no point and the name fits two points, so the shift stays without one
    // instead of being placed by a guess.
    EXPECT_EQ(directory.shiftByKey.at("s3").pointId, "");
    // The employee key is kept even though it led to no point.
    EXPECT_EQ(directory.shiftByKey.at("s3").employeeKeys, (std::vector<std::string>{"99"}));
    EXPECT_EQ(directory.shiftByKey.at("sh-4").pointId, "p9");  // its own point first
}

}  // namespace
}  // namespace nurv
