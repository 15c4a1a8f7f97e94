#include "core/base/json.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(JsonTest, KeepsInsertionOrderAndIntegerRealDistinction) {
    Json value = Json::parse(R"({"b":1,"a":1.0,"c":"x"})");
    std::vector<std::string> keys;
    for (auto& [key, member] : value.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_TRUE(value["b"].is_number_integer());
    EXPECT_TRUE(value["a"].is_number_float());
    EXPECT_EQ(value.dump(), R"({"b":1,"a":1.0,"c":"x"})");
}

TEST(JsonTest, MemberReadersReturnNothingForOtherTypes) {
    const Json value = Json::parse(R"({"s":"t","i":5,"r":2.5,"b":true,"n":null,"big":18446744073709551615})");
    EXPECT_EQ(memberString(value, "s"), "t");
    EXPECT_EQ(memberString(value, "i"), std::nullopt);
    EXPECT_EQ(memberInteger(value, "i"), 5);
    EXPECT_EQ(memberInteger(value, "r"), std::nullopt);
    EXPECT_EQ(memberInteger(value, "big"), std::nullopt);
    EXPECT_EQ(memberNumber(value, "i"), 5.0);
    EXPECT_EQ(memberNumber(value, "r"), 2.5);
    EXPECT_EQ(memberBool(value, "b"), true);
    EXPECT_EQ(memberBool(value, "n"), std::nullopt);
    EXPECT_EQ(findMember(value, "missing"), nullptr);
    EXPECT_EQ(findMember(Json::array({1}), "s"), nullptr);
}

TEST(JsonTest, MemberTextGivesTheTextFormOfAnyValue) {
    const Json value = Json::parse(R"({"s":" t ","i":12,"r":12.0,"b":false,"n":null,"o":{"a":[1]}})");
    EXPECT_EQ(memberText(value, "s"), " t ");
    EXPECT_EQ(memberText(value, "i"), "12");
    EXPECT_EQ(memberText(value, "r"), "12.0");
    EXPECT_EQ(memberText(value, "b"), "false");
    EXPECT_EQ(memberText(value, "o"), R"({"a":[1]})");
    EXPECT_EQ(memberText(value, "n"), std::nullopt);
    EXPECT_EQ(memberText(value, "missing"), std::nullopt);
}

TEST(JsonTest, TryParseRefusesBrokenText) {
    EXPECT_TRUE(tryParseJson(R"({"a":[1,2]})").has_value());
    EXPECT_FALSE(tryParseJson("{broken").has_value());
    EXPECT_FALSE(tryParseJson("").has_value());
}

}  // namespace
}  // namespace nurv
