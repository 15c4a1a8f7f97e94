#include "core/json/value_coercion.h"
#include "core/base/errors.h"
#include "core/json/loose_json.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(ValueCoercionTest, CoerceToIntegerReadsNumbersAndIntegerTexts) {
    const struct {
        Json value;
        std::int64_t expected;
    } cases[] = {
        {Json(12), 12},
        {Json(-7), -7},
        {Json(12.9), 12},
        {Json(-12.9), -12},
        {Json(0.0), 0},
        {Json("12"), 12},
        {Json("-12"), -12},
        {Json("+12"), 12},
        {Json(" 42 "), 42},
        {Json(std::int64_t{INT64_MAX}), INT64_MAX},
        {Json("-9223372036854775808"), INT64_MIN},
        {Json(-9.2233720368547758e18), INT64_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(coerceToInteger(c.value), c.expected) << c.value.dump();
        EXPECT_EQ(coerceToIntegerOrZero(c.value), c.expected) << c.value.dump();
    }
}

TEST(ValueCoercionTest, CoerceToIntegerFailsWhereTheOrZeroFormGivesZero) {
    const Json cases[] = {
        Json("12.9"),
        Json(""),
        Json("abc"),
        Json("1 2"),
        Json("+-1"),
        Json("--1"),
        Json("0x10"),
        Json(nullptr),
        Json(true),
        Json::array({1}),
        Json::object({{"a", 1}}),
        Json("9223372036854775808"),  // one past the 64-bit range
        Json(std::uint64_t{18446744073709551615ull}),
        Json(1e19),
        Json(-1e300),
    };
    for (const Json& value : cases) {
        EXPECT_THROW(coerceToInteger(value), FormatError) << value.dump();
        EXPECT_EQ(coerceToIntegerOrZero(value), 0) << value.dump();
    }
}

TEST(ValueCoercionTest, RowReadersTakeTheColumnOrTheFirstColumn) {
    const Json row = {{"count", "5"}, {"total", 7.5}, {"none", nullptr}};
    EXPECT_EQ(readRowInteger(row, "count"), 5);
    EXPECT_EQ(readRowInteger(row, "total"), 7);
    EXPECT_THROW(readRowInteger(row, "none"), FormatError);
    EXPECT_THROW(readRowInteger(row, "missing"), FormatError);

    EXPECT_EQ(firstColumnAsInteger({}), 0);
    EXPECT_EQ(firstColumnAsInteger({Json::object()}), 0);
    EXPECT_EQ(firstColumnAsInteger({Json{{"n", nullptr}}}), 0);
    EXPECT_EQ(firstColumnAsInteger({Json{{"n", 3}, {"m", 9}}, Json{{"n", 4}}}), 3);
    EXPECT_EQ(firstColumnAsInteger({Json{{"n", "12"}}}), 12);
    EXPECT_THROW(firstColumnAsInteger({Json{{"n", "x"}}}), FormatError);
}

TEST(ValueCoercionTest, RequireNonEmptyTextTrimsOrNamesTheMissingValue) {
    EXPECT_EQ(requireNonEmptyText("  token \n", "accessToken"), "token");
    EXPECT_EQ(requireNonEmptyText("\u00A0ключ\u00A0", "deviceKey"), "ключ");
    for (const char* blank : {"", "   ", "\t\n", "\u00A0"}) {
        try {
            requireNonEmptyText(blank, "deviceId");
            ADD_FAILURE() << "no error for \"" << blank << "\"";
        } catch (const ArgumentError& error) {
            EXPECT_STREQ(error.what(), "deviceId must not be empty");
        }
    }
}

TEST(LooseJsonTest, DecodeServerJsonObjectAcceptsOnlyObjects) {
    const Json object = Json::parse(R"({"b":1,"a":{"c":[1]}})");
    EXPECT_EQ(decodeServerJsonObject(object), object);
    for (const Json& value : {Json::array({1, 2}), Json("x"), Json(nullptr), Json(3)}) {
        try {
            decodeServerJsonObject(value);
            ADD_FAILURE() << value.dump();
        } catch (const FormatError& error) {
            EXPECT_STREQ(error.what(), "Некорректный ответ сервера");
        }
    }
}

TEST(LooseJsonTest, ObjectListAndMapFieldDropWhatIsNoObject) {
    const Json list = Json::parse(R"([{"a":1}, 2, "x", null, [1], {"b":2}])");
    EXPECT_EQ(jsonObjectList(list), (std::vector<Json>{Json{{"a", 1}}, Json{{"b", 2}}}));
    EXPECT_TRUE(jsonObjectList(Json{{"a", 1}}).empty());
    EXPECT_TRUE(jsonObjectList(Json(nullptr)).empty());

    const Json map = Json::parse(R"({"inner":{"x":1},"list":[1],"text":"t"})");
    EXPECT_EQ(jsonMapField(map, "inner"), (Json{{"x", 1}}));
    for (const char* key : {"list", "text", "missing"}) {
        const Json field = jsonMapField(map, key);
        EXPECT_TRUE(field.is_object() && field.empty()) << key;
    }
    EXPECT_TRUE(jsonMapField(Json::array(), "inner").is_object());
}

}  // namespace
}  // namespace nurv
