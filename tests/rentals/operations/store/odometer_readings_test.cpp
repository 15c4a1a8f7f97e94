/*
 * Checks how kilometres become text with two decimals and how a rental's readings are validated
 * and written onto its item rows. Each test seeds items, wraps readings in an operation and runs
 * validateOdometerReadings inside a transaction. Accepted readings end up in odometer_start_km and
 * odometer_end_km of the item, so later calls in a test meet what earlier ones stored. Refusals
 * are StateError and are compared by their text.
 */
#include "rentals/operations/store/odometer_readings.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <string>

#include "operations_fixture.h"

namespace nurv {
namespace {

const char* const kKm = "Укажи неотрицательный пробег с точностью до 0,01 км.";

// Returns either the normalised text or the refusal text, so one table can hold both.
std::string normalized(const Json& value) {
    try {
        return normalizeOdometerKm(value);
    } catch (const StateError& error) {
        return error.what();
    }
}

// A comma or a point may separate the decimals, and outer spaces and leading zeros are dropped.
// Ten whole digits pass and eleven do not. A separator needs digits on both sides, so "12." and
// ".5" are refused, as are a third decimal and an exponent.
TEST(NormalizeOdometerKmTest, Table) {
    const std::pair<Json, std::string> cases[] = {
        {"12,5", "12.50"}, {" 7 ", "7.00"},      {0, "0.00"},     {"9999999999.99", "9999999999.99"},
        {12.25, "12.25"},  {"007.1", "7.10"},    {"12.345", kKm}, {-1, kKm},
        {"1e3", kKm},      {"12345678901", kKm}, {nullptr, kKm},  {"", kKm},
        {"12.", kKm},      {".5", kKm},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(normalized(input), expected) << input.dump();
}

class OdometerReadingsTest : public testing::OperationsDatabaseTest {
protected:
    void seedItem(const std::string& id, const std::string& status, const Json& extra = Json::object(),
                  const std::string& rental = "rental-1") {
        Json payload = Json::object({{"id", id}, {"rental_id", rental}, {"status", status}});
        // The extra members are copied last, so they can also replace the id, rental or status set
        // above.
        for (const auto& item : extra.items()) payload[item.key()] = item.value();
        seedRow("rental_items", id, payload);
    }
    std::string validate(const Json& readings, const std::string& rental = "rental-1") {
        const Json operation = Json::object({{"rental_id", rental}, {"odometer_readings", readings}});
        try {
            // The catch stands outside the transaction, so a refusal passes through the
            // transaction as an exception before it becomes text.
            db().transaction([&] { validateOdometerReadings(db(), operation); });
        } catch (const StateError& error) {
            return error.what();
        }
        return "ok";
    }
    static Json reading(const std::string& item, const Json& start = nullptr, const Json& end = nullptr) {
        Json r = Json::object({{"item_id", item}});
        // A null argument leaves the member out instead of writing null, so reading("i1", nullptr,
        // "10") holds an end and no start.
        if (!start.is_null()) r["start_km"] = start;
        if (!end.is_null()) r["end_km"] = end;
        return r;
    }
};

TEST_F(OdometerReadingsTest, NoReadingsChangeNothing) {
    seedItem("i1", "active");
    // One item is seeded, so this query without a condition reads its row. Comparing raw text also
    // catches a rewrite that keeps the same values.
    const std::string before = db().queryValue("SELECT payload_json FROM next_entity_cache").get<std::string>();
    db().transaction([&] { validateOdometerReadings(db(), Json::object({{"rental_id", "rental-1"}})); });
    EXPECT_EQ(validate(Json::array()), "ok");
    EXPECT_EQ(db().queryValue("SELECT payload_json FROM next_entity_cache").get<std::string>(), before);
}

TEST_F(OdometerReadingsTest, AStartOnHandoverIsStoredWithANullEnd) {
    seedItem("i1", "active");
    EXPECT_EQ(validate(Json::array({reading("i1", "12,5")})), "ok");
    const Json item = payloadOf("rental_items", "i1");
    EXPECT_EQ(item["odometer_start_km"], "12.50");
    // The end must be present and null; an absent member would not do.
    ASSERT_TRUE(item.contains("odometer_end_km"));
    EXPECT_TRUE(item["odometer_end_km"].is_null());
}

// The calls build on each other: the refusals must leave the stored start of 100.00 as it is for
// the next call to be judged against.
TEST_F(OdometerReadingsTest, CloseRules) {
    seedItem("i1", "completed", Json::object({{"odometer_start_km", "100.00"}}));
    EXPECT_EQ(validate(Json::array({reading("i1", "101", "150")})), "Сохранённое показание нельзя переписать.");
    EXPECT_EQ(validate(Json::array({reading("i1", nullptr, "99.99")})),
              "Показание возврата не может быть меньше показания выдачи.");
    // The number 100 normalises to "100.00", equal to the stored start, so repeating it is no
    // overwrite. An end equal to the start is accepted too: no distance was ridden.
    EXPECT_EQ(validate(Json::array({reading("i1", 100, "100")})), "ok");
    const Json item = payloadOf("rental_items", "i1");
    EXPECT_EQ(item["odometer_start_km"], "100.00");
    EXPECT_EQ(item["odometer_end_km"], "100.00");
    // The end is now stored as 100.00, so a different end is refused even though 100.5 is above
    // the start.
    EXPECT_EQ(validate(Json::array({reading("i1", nullptr, "100.5")})), "Сохранённое показание нельзя переписать.");
}

TEST_F(OdometerReadingsTest, RefusalsTable) {
    seedItem("active", "active", Json::object({{"odometer_start_km", "5.00"}}));
    // This item has no start, and a return reading of 10 alone is refused with the same text as an
    // end below the start.
    seedItem("fresh", "returned");
    seedItem("cancelled", "cancelled");
    seedItem("other", "active", Json::object(), "rental-2");
    seedRow("rental_items", "deleted", Json::object({{"rental_id", "rental-1"}, {"status", "active"}}), 1, "delete");
    Json many = Json::array();
    // 101 readings are one too many. None of these items exists, yet the list itself is refused,
    // so its size is checked before any item is looked up.
    for (int i = 0; i < 101; ++i) many.push_back(reading("x" + std::to_string(i), "1"));
    const std::pair<Json, std::string> cases[] = {
        {"not a list", "Некорректный список одометров."},
        {many, "Некорректный список одометров."},
        {Json::array({1}), "Некорректное показание одометра."},
        {Json::array({reading("active", "5"), reading("active", "5")}), "Повтор предмета в показаниях."},
        {Json::array({reading("missing", "1")}), "Не найдена позиция проката для одометра."},
        {Json::array({reading("other", "1")}), "Одометр относится к другому прокату."},
        {Json::array({reading("cancelled", "1")}), "Нельзя дописывать пробег отменённой позиции."},
        {Json::array({reading("active", "5", "6")}), "Показание возврата допустимо только при возврате позиции."},
        {Json::array({reading("fresh", nullptr, "10")}), "Показание возврата не может быть меньше показания выдачи."},
        {Json::array({reading("active", "abc")}), kKm},
    };
    for (const auto& [readings, expected] : cases) EXPECT_EQ(validate(readings), expected) << readings.dump();
    // A deleted row still counts as the item, so its rental is checked.
    EXPECT_EQ(validate(Json::array({reading("deleted", "1")})), "ok");
}

TEST_F(OdometerReadingsTest, AHundredReadingsPassAndAFailureChangesNoRow) {
    Json readings = Json::array();
    for (int i = 0; i < 100; ++i) {
        seedItem("i" + std::to_string(i), "active");
        // The index is passed as a number, so item i99 gets 99 and stores "99.00".
        readings.push_back(reading("i" + std::to_string(i), i));
    }
    EXPECT_EQ(validate(readings), "ok");
    EXPECT_EQ(payloadOf("rental_items", "i99")["odometer_start_km"], "99.00");

    seedItem("j1", "active");
    seedItem("j2", "active");
    EXPECT_EQ(validate(Json::array({reading("j1", "1"), reading("j2", "-1")})), kKm);
    // The first reading is valid and the second is not, so j1 must come out without a start: the
    // list is stored whole or not at all.
    EXPECT_FALSE(payloadOf("rental_items", "j1").contains("odometer_start_km"));
}

}  // namespace
}  // namespace nurv
