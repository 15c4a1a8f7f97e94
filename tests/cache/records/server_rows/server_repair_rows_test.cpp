/*
 * Checks the readers that turn server JSON rows into repair, service, stock part and client
 * records, and the function that cuts a price audit block off a repair's description. That
 * function is tested alone first and then through parseRepairRow, which applies it while reading.
 * Number rules differ between records: stock parts round numeric texts, while the client reader
 * takes whole numbers, digit texts and true but gives 0 for a real number. A change to one rule
 * therefore should not be carried over to the others unchecked.
 */
#include "cache/records/server_rows/server_repair_rows.h"
#include "cache/records/projections/repair_projection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

// The block counts only when its heading starts a line below some other text, and is followed by
// "|" or by the end of the text. Letter case and spaces before the heading do not matter.
TEST(RepairPriceAuditTest, RemovesOnlyATrailingAuditBlock) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // The cut runs from the heading to the end, so "Ещё строка" after the block goes too, as do
    // the blank lines before it. A heading on the first line, in mid-sentence or followed by the
    // word "проведён" is ordinary text and stays. The result is trimmed, so blank input becomes
    // empty.
    const Case cases[] = {
        {"Замена цепи\nАудит ручной цены ремонта | было 1000 | стало 800", "Замена цепи"},
        {"  Замена цепи\r\n\r\n  аудит ручной цены ремонта|1000→800  ", "Замена цепи"},
        {"Замена цепи\nАУДИТ РУЧНОЙ ЦЕНЫ РЕМОНТА", "Замена цепи"},
        {"Шум\nАудит ручной цены ремонта | 1 | 2\nЕщё строка", "Шум"},
        {"Шум\nАудит ручной цены ремонта проведён", "Шум\nАудит ручной цены ремонта проведён"},
        {"Аудит ручной цены ремонта | 1 | 2", "Аудит ручной цены ремонта | 1 | 2"},
        {"Шум, Аудит ручной цены ремонта | 1", "Шум, Аудит ручной цены ремонта | 1"},
        {"А\nпросто строка\nАудит ручной цены ремонта | x", "А\nпросто строка"},
        {"   ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(stripRepairPriceAudit(c.text), c.expected) << c.text;
}

TEST(ServerRepairRowsTest, RepairRowDefaultsAndRules) {
    const RepairRecord bare = parseRepairRow(Json::object());
    EXPECT_EQ(bare.id, 0);
    EXPECT_EQ(bare.revision, 1);
    EXPECT_EQ(bare.payment_status, "unpaid");
    EXPECT_EQ(bare.status, "pending");
    EXPECT_EQ(bare.client_id, std::nullopt);
    EXPECT_EQ(bare.created_at, std::nullopt);
    EXPECT_FALSE(bare.amount_split_explicit);
    // An unreadable revision falls back to 1, the same as a missing one.
    EXPECT_EQ(parseRepairRow({{"revision", "x"}}).revision, 1);

    const RepairRecord r = parseRepairRow({{"id", "15"},
                                           {"client_id", " "},
                                           {"point_id", 3.9},
                                           {"employee_id", "7"},
                                           {"service_ids", "4,4,9"},
                                           {"description", "Скрип\nАудит ручной цены ремонта | 1 | 2"},
                                           {"price", "1500,5"},
                                           {"paid_amount", 200},
                                           {"status", "done"},
                                           {"closed_at", "2026-05-01T10:00:00Z"},
                                           {"local_repair_id", "rep-1"},
                                           {"revision", 4},
                                           {"reopen_count", "2"},
                                           {"warranty_source_revision", 3},
                                           {"warranty_opened_at", "2026-05-02"}});
    EXPECT_EQ(r.id, 15);
    EXPECT_EQ(r.client_id, std::nullopt);
    // The JSON number 3.9 is cut to 3, not rounded to 4.
    EXPECT_EQ(r.point_id, 3);
    EXPECT_EQ(r.employee_id, 7);
    // The list is kept as sent: the repeated 4 is not merged, so a service that occurs twice stays
    // twice.
    EXPECT_EQ(r.service_ids, "4,4,9");
    // Only the text above the audit line reaches the record, which shows that the parser strips
    // the description itself.
    EXPECT_EQ(r.description, "Скрип");
    // "1500,5" is 1500.5 roubles, hence 150050 kopecks.
    EXPECT_EQ(r.price, Money::fromKopecks(150050));
    EXPECT_EQ(r.paid_amount, Money::fromKopecks(20000));
    EXPECT_EQ(r.status, "done");
    EXPECT_EQ(r.closed_at, "2026-05-01T10:00:00Z");
    EXPECT_EQ(r.local_repair_id, "rep-1");
    EXPECT_EQ(r.revision, 4);
    EXPECT_EQ(r.reopen_count, 2);
}

TEST(ServerRepairRowsTest, SplitIsExplicitByFlagOrByAShare) {
    struct Case {
        Json row;
        bool explicitSplit;
    };
    // A share counts only when above zero: "0,5" does, -100 does not. The marker takes "yes" and 1
    // but not "да", the same outcomes as for the table row reader.
    const Case cases[] = {
        {{{"labor_amount", 500}}, true},
        {{{"parts_amount", "0,5"}}, true},
        {{{"amount_split_explicit", "yes"}}, true},
        {{{"amount_split_explicit", "да"}}, false},
        {{{"amount_split_explicit", 1}}, true},
        {{{"amount_split_explicit", false}, {"labor_amount", -100}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(parseRepairRow(c.row).amount_split_explicit, c.explicitSplit) << c.row.dump();
}

TEST(ServerRepairRowsTest, ServiceRow) {
    EXPECT_EQ(parseServiceRow({{"laborMinutes", 30}}).labor_minutes, 30);
    // The snake_case key wins when both are present, and its 12.7 is cut to 12.
    EXPECT_EQ(parseServiceRow({{"labor_minutes", 12.7}, {"laborMinutes", 30}}).labor_minutes, 12);
    // An unreadable value is still present, so it gives 0.
    EXPECT_EQ(parseServiceRow({{"labor_minutes", "x"}}).labor_minutes, 0);
    const ServiceRecord s =
        parseServiceRow({{"id", "8"}, {"name", "Осмотр"}, {"price", "450,5"}, {"category", 5}, {"local_ref", "svc-1"}});
    EXPECT_EQ(s.id, 8);
    EXPECT_EQ(s.price, Money::fromKopecks(45050));
    // A number in a text field becomes its digits.
    EXPECT_EQ(s.category, "5");
    EXPECT_EQ(s.local_ref, "svc-1");
    EXPECT_EQ(s.created_at, std::nullopt);
    EXPECT_EQ(s.description, "");
}

TEST(ServerRepairRowsTest, PartRowRoundsItsNumbers) {
    // Texts are rounded to the nearest whole number with halves going away from zero, so "2,6"
    // gives 3 and "-2.5" gives -3. The JSON number 2.6 is cut to 2 instead, so the kind of the
    // value decides.
    const std::vector<std::pair<Json, std::int64_t>> quantities = {{"2,6", 3},   {2.6, 2},   {" ", 0},
                                                                   {"-2.5", -3}, {"abc", 0}, {nullptr, 0}};
    for (const auto& [value, quantity] : quantities) {
        EXPECT_EQ(parsePartStockRow({{"quantity", value}}).quantity, quantity) << value.dump();
    }
    // Blank and null mean no point at all, while letters give 0, which is a present value. "4,5"
    // rounds up to 5.
    const std::vector<std::pair<Json, std::optional<std::int64_t>>> points = {
        {" ", std::nullopt}, {nullptr, std::nullopt}, {"4,5", 5}, {"x", 0}, {2, 2}};
    for (const auto& [value, pointId] : points) {
        EXPECT_EQ(parsePartStockRow({{"point_id", value}}).point_id, pointId) << value.dump();
    }
    EXPECT_EQ(parsePartStockRow({{"price", 350}}).selling_price, Money::fromKopecks(35000));
    // price only stands in for a missing selling_price, so 400 wins over 350 here.
    EXPECT_EQ(parsePartStockRow({{"price", 350}, {"selling_price", "400"}}).selling_price, Money::fromKopecks(40000));
    const PartStockRecord p = parsePartStockRow({{"id", "12,5"}, {"stock_revision", "3"}, {"local_state", "pending"}});
    // The id follows the same rounding as the quantity, so "12,5" becomes 13.
    EXPECT_EQ(p.id, 13);
    EXPECT_EQ(p.stock_revision, 3);
    EXPECT_EQ(p.local_state, "pending");
}

TEST(ServerRepairRowsTest, ClientNumbersAndFlags) {
    struct Case {
        Json value;
        std::int64_t number;
        bool flag;
    };
    // In each case the flag is true exactly when the number is 1. "42" is therefore a valid number
    // but a false flag, and the word "true" is neither, unlike the JSON value true. Real numbers
    // give 0 even when whole, as 1.0 and 5.0 show.
    const Case cases[] = {
        {"1", 1, true},    {true, 1, true},   {1, 1, true},    {"true", 0, false},  {1.0, 0, false},
        {false, 0, false}, {"42", 42, false}, {5.0, 0, false}, {nullptr, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(coerceClientInteger(c.value), c.number) << c.value.dump();
        EXPECT_EQ(parseClientRow({{"has_card", c.value}}).has_card, c.flag) << c.value.dump();
        EXPECT_EQ(parseClientRow({{"is_blacklisted", c.value}}).is_blacklisted, c.flag) << c.value.dump();
    }
    EXPECT_EQ(parseClientRow({{"id", "42"}}).id, 42);
    EXPECT_EQ(parseClientRow(Json::object()).id, 0);
}

TEST(ServerRepairRowsTest, ClientRowFields) {
    // The photo is looked up in the order photo_url, url, thumb_url, and stays absent when none is
    // sent.
    EXPECT_EQ(parseClientRow({{"thumb_url", "t.jpg"}}).photo_url, "t.jpg");
    EXPECT_EQ(parseClientRow({{"url", "u.jpg"}, {"thumb_url", "t.jpg"}}).photo_url, "u.jpg");
    EXPECT_EQ(parseClientRow({{"photo_url", "p.jpg"}, {"url", "u.jpg"}}).photo_url, "p.jpg");
    EXPECT_EQ(parseClientRow(Json::object()).photo_url, std::nullopt);

    const ClientRecord c = parseClientRow({{"last_name", "Иванова"},
                                           {"first_name", "Анна"},
                                           {"phone", "8 916"},
                                           {"phone_normalized", "+7916"},
                                           {"passport", 4510},
                                           {"registration_point_id", 3},
                                           {"balance", "100,5"},
                                           {"debt_balance", 20},
                                           {"blacklist_reason", "долг"},
                                           {"local_client_id", "cl-1"},
                                           {"local_state", "pending_create"}});
    EXPECT_EQ(c.last_name, "Иванова");
    EXPECT_EQ(c.first_name, "Анна");
    // A missing middle name becomes an empty text, while a missing address below stays absent, so
    // callers must tell the two kinds of field apart.
    EXPECT_EQ(c.middle_name, "");
    EXPECT_EQ(c.phone, "8 916");
    EXPECT_EQ(c.phone_normalized, "+7916");
    EXPECT_EQ(c.passport, "4510");
    EXPECT_EQ(c.address, std::nullopt);
    // Unlike the client's own id, the registration point is held as text, so the number 3 becomes
    // "3".
    EXPECT_EQ(c.registration_point_id, "3");
    EXPECT_EQ(c.balance.roubles(), 100.5);
    // A balance that was not sent reads as zero.
    EXPECT_EQ(c.bonus_balance.roubles(), 0.0);
    EXPECT_EQ(c.debt_balance.roubles(), 20.0);
    EXPECT_EQ(c.blacklist_reason, "долг");
    EXPECT_EQ(c.local_client_id, "cl-1");
    EXPECT_EQ(c.local_state, "pending_create");
}

}  // namespace
}  // namespace nurv
