#include "shell/state/initial_workspace_load.h"

#include "core/base/errors.h"
#include "shell/state/app_shell_state.h"

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/fake_clock.h"

#include <string>
#include <vector>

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

QCoro::Task<int> importedRows(int count) { co_return count; }

QCoro::Task<int> failedImport() {
    co_await importedRows(0);
    throw StateError("Сервер недоступен, token=s3cr3t-value");
}

TEST(InitialWorkspaceLoadTest, EachLegacyImportIsLoggedAndAFailedOneListedWithoutItsSecret) {
    FakeClock clock;
    AppShellState shell{clock};
    shell.backend = BackendKind::legacy;
    shell.legacyApiKey = "api-key";
    std::vector<std::string> log;
    shell.session.appendDebugLog = [&log](const std::string& line) { log.push_back(line); };
    InitialLoadSteps steps;
    steps.imports = {{"точки", [] { return importedRows(3); }}, {"клиенты", [] { return failedImport(); }}};

    runTask(loadInitialWorkspaceLegacy(&shell, std::move(steps)));

    ASSERT_GE(log.size(), 3U);
    EXPECT_EQ(log[1], "load:точки ok count=3");
    EXPECT_TRUE(log[2].starts_with("load:клиенты error=Сервер недоступен")) << log[2];
    const std::string& summary = shell.session.statusNotice;
    EXPECT_TRUE(summary.starts_with("Загружено: точки 3, клиенты ошибка")) << summary;
    EXPECT_NE(summary.find("Ошибки: клиенты: Сервер недоступен"), std::string::npos) << summary;
    for (const std::string& text : log) EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
    EXPECT_EQ(summary.find("s3cr3t"), std::string::npos) << summary;
}

}  // namespace
}  // namespace nurv::testing
