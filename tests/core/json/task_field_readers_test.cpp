#include "core/json/task_field_readers.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(TaskFieldReadersTest, ReadIntegerOrOne) {
    struct Case {
        std::optional<Json> value;
        std::int64_t expected;
    };
    const std::vector<Case> cases = {
        {Json(7), 7},       {Json(7.5), 8},     {Json(-7.5), -8}, {Json(7.4), 7},   {Json("12"), 12},
        {Json(" 12 "), 12}, {std::nullopt, 1},  {Json(""), 1},    {Json("2.5"), 1}, {Json(true), 1},
        {Json(nullptr), 1}, {Json::array(), 1}, {Json(-3), -3},   {Json(1e300), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readIntegerOrOne(c.value ? &*c.value : nullptr), c.expected) << (c.value ? c.value->dump() : "-");
    }
}

TEST(TaskFieldReadersTest, ReadDistinctTexts) {
    using Texts = std::vector<std::string>;
    struct Case {
        std::optional<Json> list;
        std::optional<Json> fallback;
        Texts expected;
    };
    const std::vector<Case> cases = {
        {Json::array({" a", "a", "", "b "}), Json("z"), {"a", "b"}},
        {Json::array({" a", "a", "", "b "}), std::nullopt, {"a", "b"}},
        {Json::array(), Json(" z "), {"z"}},
        {Json("a"), Json("z"), {"z"}},
        {Json::array({"  "}), std::nullopt, {}},
        {Json::array({1, 1.5, true, "1"}), std::nullopt, {"1", "1.5", "true"}},
        {std::nullopt, Json(42), {"42"}},
        {Json(5), Json(""), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readDistinctTexts(c.list ? &*c.list : nullptr, c.fallback ? &*c.fallback : nullptr), c.expected)
            << (c.list ? c.list->dump() : "-");
    }
}

}  // namespace
}  // namespace nurv
