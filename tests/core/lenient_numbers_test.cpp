#include "core/lenient_numbers.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(LenientNumbers, ToDoubleLenient) {
    const std::vector<std::pair<Json, double>> cases = {
        {Json(5), 5.0},          {Json(2.25), 2.25},     {Json("1234,5"), 1234.5}, {Json("1500,75"), 1500.75},
        {Json(" 12.5 "), 12.5},  {Json("1 000"), 0.0},   {Json(true), 0.0},        {Json(), 0.0},
        {Json("abc"), 0.0},      {Json("inf"), 0.0},     {Json("nan"), 0.0},       {Json("-3"), -3.0},
        {Json("1e3"), 1000.0},   {Json(""), 0.0},
    };
    for (const auto& [value, expected] : cases) EXPECT_DOUBLE_EQ(toDoubleLenient(value), expected) << value.dump();
}

TEST(LenientNumbers, ToIntLenientUsesTheFallback) {
    EXPECT_EQ(toIntLenient(Json(7.9)), 7);
    EXPECT_EQ(toIntLenient(Json(-7.9)), -7);
    EXPECT_EQ(toIntLenient(Json("42")), 42);
    EXPECT_EQ(toIntLenient(Json("abc"), 1), 1);
    EXPECT_EQ(toIntLenient(Json(), 1), 1);
    EXPECT_EQ(toIntLenient(Json("4.5"), 9), 9);
    EXPECT_EQ(toIntLenient(Json(1e30), 3), 3);
}

}  // namespace
}  // namespace nurv
