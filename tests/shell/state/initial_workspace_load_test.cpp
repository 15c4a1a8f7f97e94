#include "shell/state/initial_workspace_load.h"

#include <gtest/gtest.h>

namespace nurv::testing {
namespace {

TEST(InitialWorkspaceLoadTest, ALoadCountIsItsNumberAndAFailedOneIsAnError) {
    const struct {
        int count;
        const char* shown;
    } cases[] = {{0, "0"}, {7, "7"}, {-1, "ошибка"}, {-5, "ошибка"}};
    for (const auto& c : cases) EXPECT_EQ(formatLoadCount(c.count), c.shown) << c.count;
}

TEST(InitialWorkspaceLoadTest, TheSummaryMarksFailedAndMissingCountsAndShowsTwoErrors) {
    EXPECT_EQ(legacyLoadSummary({3, -1, 2, 4, 5, 6, 7, 8, 9}, {"a", "b", "c"}),
              "Загружено: точки 3, клиенты ошибка, брони 2, прокат 4, ремонт 5, услуги 6, склад 7, сотрудники 8, "
              "пользователи 9, касса ошибка. Ошибки: a | b");
}

}  // namespace
}  // namespace nurv::testing
