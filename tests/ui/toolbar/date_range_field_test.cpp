// The date range filter's inputs start from the range's dates as
// DD.MM.YYYY, an absent date as the empty text.

#include "ui/toolbar/date_range_field.h"

#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace nurv {
namespace {

TEST(DateRangeFieldTest, InputsStartFromTheRangesDates) {
    EXPECT_EQ(dateRangeFieldText(std::nullopt), "");
    EXPECT_EQ(dateRangeFieldText(Instant::fromLocalFields({2026, 3, 7, 15, 30, 0, 0})), "07.03.2026");
    QWidget owner;
    DateRangeFieldState state;
    state.fromDate = Instant::fromLocalFields({2025, 12, 31, 0, 0, 0, 0});
    initDateRangeFieldControllers(state, &owner);
    ASSERT_NE(state.fromText, nullptr);
    ASSERT_NE(state.toText, nullptr);
    EXPECT_EQ(state.fromText->text(), QStringLiteral("31.12.2025"));
    EXPECT_EQ(state.toText->text(), QString());
    EXPECT_EQ(state.fromText->parent(), &owner);
}

}  // namespace
}  // namespace nurv
