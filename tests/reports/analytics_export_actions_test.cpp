#include "reports/export/analytics_export_actions.h"
#include "core/async/background_worker_pool.h"
#include "core/platform/save_file_dialog.h"
#include "core/records/financial_workbook_rows.h"
#include "reports/export/financial_workbook.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace nurv {
namespace {

using testing::runTask;

struct DialogAsk {
    std::string title;
    std::string name;
    std::string extension;
};

class FakeSaveFileDialog final : public SaveFileDialog {
public:
    std::optional<std::string> answer;
    bool fails = false;
    std::vector<DialogAsk> asked;
    std::optional<std::string> askSavePath(const std::string& title, const std::string& proposedName,
                                           const std::string& extension) override {
        asked.push_back({title, proposedName, extension});
        if (fails) throw std::runtime_error("dialog broke");
        return answer;
    }
};

struct Shown {
    std::string text;
    Duration duration{};
};

class AnalyticsExportActions : public testing::TempDirTest {
protected:
    FakeSaveFileDialog dialog;
    BackgroundWorkerPool pool;
    testing::FakeClock clock{*Instant::parseIso8601("2025-03-05T09:04:00")};
    std::vector<Shown> shown;
    std::string console;

    AnalyticsExportContext context() {
        AnalyticsExportContext c;
        c.dialog = &dialog;
        c.showMessage = [this](const std::string& text, Duration d) { shown.push_back({text, d}); };
        c.console = [this](const std::string& text) { console += text; };
        c.pool = &pool;
        c.clock = &clock;
        return c;
    }

    static FinancialWorkbookData data(std::string pointName) {
        FinancialWorkbookData d;
        d.date_from = QDate(2025, 3, 1);
        d.date_to = QDate(2025, 3, 31);
        d.point_name = std::move(pointName);
        d.generated_at = *Instant::parseIso8601("2025-03-05T09:04:00");
        return d;
    }

    static std::string fileText(const std::filesystem::path& path) {
        QFile file(QString::fromStdString(path.string()));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll().toStdString();
    }
};

TEST_F(AnalyticsExportActions, CancellingTheDialogWritesAndShowsNothing) {
    runTask(exportFinancialWorkbook(context(), data("Центр")));
    runTask(exportAnalyticsPdf({}, context(), ReportSnapshot{}));
    ASSERT_EQ(dialog.asked.size(), 2u);
    EXPECT_EQ(dialog.asked[0].title, "Сохранить подробные P&L и Cash Flow");
    EXPECT_EQ(dialog.asked[0].name, "NURV_PnL_CashFlow_2025-03-01_2025-03-31.xlsx");
    EXPECT_EQ(dialog.asked[0].extension, "xlsx");
    EXPECT_EQ(dialog.asked[1].title, "Сохранить аналитику в PDF");
    EXPECT_EQ(dialog.asked[1].name, "NURV_analytics_05.03.2025.pdf");
    EXPECT_EQ(dialog.asked[1].extension, "pdf");
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(console.empty());
    EXPECT_TRUE(std::filesystem::is_empty(tempDir()));
}

TEST_F(AnalyticsExportActions, TheWorkbookReplacesAnExistingFile) {
    const std::filesystem::path target = tempPath("book.xlsx");
    {
        QFile f(QString::fromStdString(target.string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    dialog.answer = target.string();
    runTask(exportFinancialWorkbook(context(), data("")));
    const std::string bytes = fileText(target);
    EXPECT_EQ(bytes.substr(0, 2), "PK");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Подробная выгрузка сохранена: " + target.string());
    EXPECT_EQ(shown[0].duration, std::chrono::seconds(4));
    EXPECT_TRUE(console.empty()) << console;
}

TEST_F(AnalyticsExportActions, AllPointsUseARequestKeyEndingInAColon) {
    EXPECT_EQ(financialWorkbookRequestKey(data("")), "2025-03-01:2025-03-31:");
    EXPECT_EQ(financialWorkbookRequestKey(data("Центр")), "2025-03-01:2025-03-31:Центр");
    EXPECT_EQ(financialWorkbookJobKey(financialWorkbookRequestKey(data("")), clock.now()),
              "financial-analytics-xlsx:2025-03-01:2025-03-31:");
}

TEST_F(AnalyticsExportActions, AReadOnlyTargetShowsTheFailureAndKeepsTheFile) {
    const std::filesystem::path target = tempPath("locked.xlsx");
    {
        QFile f(QString::fromStdString(target.string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    dialog.answer = target.string();
    runTask(exportFinancialWorkbook(context(), data("Центр")));
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(fileText(target), "keep");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Не удалось сохранить Excel. Попробуйте ещё раз.");
    EXPECT_EQ(shown[0].duration, std::chrono::seconds(4));
    EXPECT_EQ(console.rfind("Analytics Excel export failed: ", 0), 0u) << console;
    EXPECT_EQ(console.back(), '\n');
}

TEST_F(AnalyticsExportActions, AFolderAsTargetAndABrokenDialogFail) {
    dialog.answer = tempDir().string();
    runTask(exportAnalyticsPdf({}, context(), ReportSnapshot{}));
    dialog.fails = true;
    runTask(exportFinancialWorkbook(context(), data("")));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Не удалось сохранить PDF. Попробуйте ещё раз.");
    EXPECT_EQ(shown[1].text, "Не удалось сохранить Excel. Попробуйте ещё раз.");
    EXPECT_NE(console.find("Analytics PDF export failed: "), std::string::npos);
    EXPECT_NE(console.find("Analytics Excel export failed: dialog broke\n"), std::string::npos) << console;
}

TEST_F(AnalyticsExportActions, APdfWithoutPointNameIsForAllPointsAndAMissingFontWritesNothing) {
    const std::filesystem::path target = tempPath("a.pdf");
    dialog.answer = target.string();
    ReportSnapshot current;
    current.period_title = "Март 2025";
    runTask(exportAnalyticsPdf({}, context(), current));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "PDF сохранён: " + target.string());
    EXPECT_EQ(fileText(target).substr(0, 5), "%PDF-");

    const std::filesystem::path second = tempPath("b.pdf");
    dialog.answer = second.string();
    AnalyticsExportContext noFont = context();
    noFont.loadAsset = [](const std::string& path) -> QByteArray { throw std::runtime_error(path + " missing"); };
    runTask(exportAnalyticsPdf({}, noFont, current));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "Не удалось сохранить PDF. Попробуйте ещё раз.");
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_NE(console.find("assets/fonts/Manrope.ttf missing"), std::string::npos);
}

TEST_F(AnalyticsExportActions, AFailedBuildLeavesTheFileUntouched) {
    const std::filesystem::path target = tempPath("c.pdf");
    {
        QFile f(QString::fromStdString(target.string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    dialog.answer = target.string();
    AnalyticsExportContext badFont = context();
    badFont.loadAsset = [](const std::string&) { return QByteArray("not a font"); };
    runTask(exportAnalyticsPdf({}, badFont, ReportSnapshot{}));
    EXPECT_EQ(fileText(target), "old");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Не удалось сохранить PDF. Попробуйте ещё раз.");
}

}  // namespace
}  // namespace nurv
