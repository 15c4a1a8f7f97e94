#include "reports/export/analytics_pdf.h"
#include "core/async/background_worker_pool.h"
#include "core/base/errors.h"
#include "reports/export/analytics_export_actions.h"
#include "reports/export/financial_workbook.h"
#include "reports/export/pdf_text_layer.h"
#include "reports_test_support.h"
#include "support/async_test.h"
#include "support/screenshot_path.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QFontDatabase>

#include <cmath>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

namespace nurv {
namespace {

using testing::programInstalled;
using testing::runProgram;

ReportSnapshot snapshot(double income, double expense, std::int64_t rentals = 0, double rentalRevenue = 0,
                        std::int64_t paidRepairs = 0, double repairPaid = 0) {
    ReportSnapshot s;
    s.income_total = Money::fromRoubles(income);
    s.expense_total = Money::fromRoubles(expense);
    s.rental_count = rentals;
    s.rental_revenue = Money::fromRoubles(rentalRevenue);
    s.paid_repair_count = paidRepairs;
    s.repair_paid = Money::fromRoubles(repairPaid);
    s.repair_count = paidRepairs + 1;
    s.period_title = "Март 2025";
    return s;
}

// The document as the application builds it: on a worker pool's thread.
QByteArray builtOnWorker(const Json& payload) {
    BackgroundWorkerPool pool;
    const Json result = testing::runTask(
        pool.submitKeyedWorkerJob(analyticsPdfJob, BackgroundComputePriority::interactive, payload,
                                  workerJobKey("analytics-pdf-test", std::nullopt), "analytics-pdf-test")
            .wait());
    return workerJobBytes(result);
}

Json fontBytesValue() {
    const QByteArray font = loadBuiltInAsset(kAnalyticsFontAsset);
    return Json::binary(std::vector<std::uint8_t>(font.begin(), font.end()));
}

RentalPoint point(std::int64_t id, std::string name) {
    RentalPoint p;
    p.id = id;
    p.name = std::move(name);
    return p;
}

TEST(AnalyticsPdfRows, HeaderAllPointsThenPointsByProfit) {
    const PointSnapshotList comparison = {{point(1, "Лес"), snapshot(1000, 2500)},
                                          {point(2, "Центр"), snapshot(5000, 1000, 4, 3000, 1, 1000)},
                                          {point(3, "Парк"), snapshot(100, 0)}};
    const Json rows = analyticsPdfRows(comparison, snapshot(6100, 3500, 4, 3000, 1, 1000));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], Json::array({"Точка", "Выручка", "Расходы", "Прибыль", "Прокаты", "Средний чек", "Ремонты"}));
    EXPECT_EQ(rows[1][0], "Все точки");
    EXPECT_EQ(rows[1][3], 2600.0);
    EXPECT_EQ(rows[1][5], 800.0);  // (3000 + 1000) / (4 + 1)
    EXPECT_EQ(rows[2][0], "Центр");
    EXPECT_EQ(rows[3][0], "Парк");
    EXPECT_EQ(rows[4][0], "Лес");
    EXPECT_EQ(rows[4][3], -1500.0);
    EXPECT_EQ(rows[3][5], 0.0);  // no rentals and no paid repairs
    EXPECT_TRUE(rows[2][4].is_number_integer());
}

TEST(AnalyticsPdfRows, NoPointsGiveTheHeaderAndAllPoints) {
    EXPECT_EQ(analyticsPdfRows({}, snapshot(0, 0)).size(), 2u);
}

TEST(AnalyticsPdfMoney, KopecksAfterADecimalCommaAsOnScreen) {
    const std::vector<std::pair<double, std::string>> table = {{1499.5, "1\u00a0499,50\u00a0₽"},
                                                               {-1500, "-1\u00a0500\u00a0₽"},
                                                               {0, "0\u00a0₽"},
                                                               {-0.004, "0\u00a0₽"},
                                                               {5300, "5\u00a0300\u00a0₽"},
                                                               {1234567.49, "1\u00a0234\u00a0567,49\u00a0₽"}};
    for (const auto& [value, text] : table) EXPECT_EQ(analyticsPdfMoneyText(value), text) << value;
    // No number, or one past the bound of money: no amount of hundreds of
    // digits in the table.
    for (const double none : {std::nan(""), 1e300, -1e300}) EXPECT_EQ(analyticsPdfMoneyText(none), "—") << none;
}

TEST(AnalyticsPdfDocument, BadPayloadsFail) {
    const Json fontBytes = fontBytesValue();
    EXPECT_THROW(builtOnWorker(Json{{"rows", "x"}, {"fontBytes", fontBytes}}), std::exception);
    EXPECT_THROW(builtOnWorker(Json{{"rows", Json::array({1})}, {"fontBytes", fontBytes}}), std::exception);
    EXPECT_THROW(builtOnWorker(Json{{"rows", Json::array()}, {"fontBytes", Json::array({1, 2, 3})}}), std::exception);
}

// A build on the event loop's thread would register the document's font
// there and leave the loop's font faces to be freed by the worker's next
// build (a crash at exit): it is refused, and registers nothing.
TEST(AnalyticsPdfDocument, IsRefusedOnTheEventLoopsThread) {
    const Json payload = {{"rows", Json::array()}, {"fontBytes", fontBytesValue()}};
    const int families = static_cast<int>(QFontDatabase::families().size());
    EXPECT_THROW(buildAnalyticsPdf(payload), StateError);
    EXPECT_EQ(static_cast<int>(QFontDatabase::families().size()), families);
    EXPECT_TRUE(builtOnWorker(payload).startsWith("%PDF-"));
}

class AnalyticsPdfFile : public testing::TempDirTest {
protected:
    std::string writePdf(int points, const std::string& name, const std::string& pointName = "Точка ") {
        PointSnapshotList comparison;
        for (int i = 0; i < points; ++i)
            comparison.push_back({point(i + 1, pointName + std::to_string(i + 1)), snapshot(1000 + i, 2500)});
        const Json payload = {{"rows", analyticsPdfRows(comparison, snapshot(1499.5, 0))},
                              {"periodTitle", "Март 2025"},
                              {"pointName", ""},
                              {"fontBytes", fontBytesValue()}};
        const QByteArray bytes = builtOnWorker(payload);
        const std::string path = tempPath(name).string();
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        EXPECT_TRUE(bytes.startsWith("%PDF-"));
        return path;
    }
};

// Checked with poppler's tools where poppler-utils is installed.
TEST_F(AnalyticsPdfFile, FontEmbeddedTitleFiguresAndHeaderOnEveryPage) {
    const std::string small = writePdf(3, "small.pdf");
    const std::string large = writePdf(80, "large.pdf");
    if (!programInstalled("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
    const std::optional<std::string> fonts = runProgram("pdffonts", {small});
    ASSERT_TRUE(fonts.has_value());
    EXPECT_NE(fonts->find("Manrope"), std::string::npos) << *fonts;
    EXPECT_NE(fonts->find(" yes "), std::string::npos) << *fonts;
    const std::optional<std::string> text = runProgram("pdftotext", {"-layout", small, "-"});
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("NURV · Аналитика"), std::string::npos) << *text;
    EXPECT_NE(text->find("Март 2025 · Все точки"), std::string::npos) << *text;
    // The money's no-break spaces read as blanks.
    EXPECT_NE(text->find("-1 500 ₽"), std::string::npos) << *text;
    EXPECT_NE(text->find("1 499,50 ₽"), std::string::npos) << *text;

    const std::optional<std::string> info = runProgram("pdfinfo", {large});
    ASSERT_TRUE(info.has_value());
    EXPECT_NE(info->find("595 x 842 pts (A4)"), std::string::npos) << *info;
    const std::size_t pagesAt = info->find("Pages:");
    ASSERT_NE(pagesAt, std::string::npos);
    const int pages = std::stoi(info->substr(pagesAt + 6));
    EXPECT_GE(pages, 2);
    for (int page = 1; page <= pages; ++page) {
        const std::optional<std::string> pageText =
            runProgram("pdftotext", {"-f", std::to_string(page), "-l", std::to_string(page), large, "-"});
        ASSERT_TRUE(pageText.has_value());
        EXPECT_NE(pageText->find("Средний чек"), std::string::npos) << "page " << page;
    }
    // Page 1 of each, for people to look at beside the screenshots.
    for (const auto& [pdf, name] :
         {std::pair{small, "analytics_pdf_3_points"}, std::pair{large, "analytics_pdf_80_points"}}) {
        const std::string png = testing::screenshotPath(QString::fromLatin1(name)).toStdString();
        const std::string prefix = png.substr(0, png.size() - 4);
        ASSERT_TRUE(
            runProgram("pdftoppm", {"-png", "-r", "70", "-f", "1", "-l", "1", "-singlefile", pdf, prefix}).has_value());
        EXPECT_TRUE(std::filesystem::exists(png));
    }
}

// Characters beyond the BMP in the points' names: each is drawn in an
// installed font that has it and stays in the text layer (Qt's writer left
// such glyphs without text). A character no installed font has cannot be
// drawn, and is left out of the check.
TEST_F(AnalyticsPdfFile, CharactersBeyondTheBmpKeepTheirTextInAnInstalledFont) {
    const std::vector<char32_t> wanted = {0x1F6B2, 0x20BB7, 0x1F600, 0x1D400};
    std::vector<std::string> covered;
    std::string name = "Прокат";
    for (const char32_t codePoint : wanted) {
        const std::string text = QString::fromUcs4(&codePoint, 1).toStdString();
        name += " " + text;
        if (installedFamilyWith(codePoint)) covered.push_back(text);
    }
    const std::string pdf = writePdf(2, "beyond_bmp.pdf", name + " ");
    if (!programInstalled("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
    if (covered.empty()) GTEST_SKIP() << "no installed font has any of the characters";
    const std::optional<std::string> text = runProgram("pdftotext", {pdf, "-"});
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("Прокат"), std::string::npos) << *text;
    for (const std::string& character : covered) EXPECT_NE(text->find(character), std::string::npos) << *text;
    const std::optional<std::string> fonts = runProgram("pdffonts", {pdf});
    ASSERT_TRUE(fonts.has_value());
    EXPECT_NE(fonts->find("Manrope"), std::string::npos) << *fonts;
    EXPECT_EQ(fonts->find("Error"), std::string::npos) << *fonts;
}

// The figures the screen shows for a selection, in the PDF: the P&L's when
// the period has one, the snapshots' otherwise; the first row named after
// the chosen point; the points only for all points.
struct ShownFiguresCase {
    const char* name;
    bool pnl;
    const char* point;                           // empty: all points
    std::vector<std::vector<std::string>> rows;  // label, revenue, expenses, profit, rentals
};

FinancialMonthRow pnlMonth(std::int64_t revenue, std::int64_t operating, std::int64_t payroll) {
    FinancialMonthRow m;
    m.revenue_minor = revenue;
    m.operating_expense_minor = operating;
    m.payroll_minor = payroll;
    m.operating_profit_minor = revenue - operating - payroll;
    return m;
}

FinancialPointRow pnlPoint(std::string name, std::int64_t revenue, std::int64_t operating, std::int64_t payroll) {
    FinancialPointRow p;
    p.point = std::move(name);
    p.revenue_minor = revenue;
    p.operating_expense_minor = operating;
    p.payroll_minor = payroll;
    p.operating_profit_minor = revenue - operating - payroll;
    p.row_type = "Точка";
    return p;
}

std::vector<std::string> rowTexts(const Json& row) {
    std::vector<std::string> texts = {row[0].get<std::string>()};
    for (std::size_t column = 1; column <= 3; ++column)
        texts.push_back(analyticsPdfMoneyText(row[column].get<double>()));
    texts.push_back(std::to_string(row[4].get<std::int64_t>()));
    return texts;
}

class AnalyticsPdfShownFigures : public testing::TempDirTest {};

TEST_F(AnalyticsPdfShownFigures, RowsAndTextLayerHoldTheScreensFiguresForTheSelection) {
    // Заречье's snapshot counts a manual income of 2 600 and a kept deposit
    // that its P&L does not take as revenue.
    const PointSnapshotList comparison = {{point(1, "Лес"), snapshot(1000, 2500, 1, 500)},
                                          {point(2, "Заречье"), snapshot(54500, 3000, 6, 30000, 2, 4000)}};
    const std::vector<ShownFiguresCase> cases = {
        {"all points, no P&L",
         false,
         "",
         {{"Все точки", "55\u00a0500\u00a0₽", "5\u00a0500\u00a0₽", "50\u00a0000\u00a0₽", "7"},
          {"Заречье", "54\u00a0500\u00a0₽", "3\u00a0000\u00a0₽", "51\u00a0500\u00a0₽", "6"},
          {"Лес", "1\u00a0000\u00a0₽", "2\u00a0500\u00a0₽", "-1\u00a0500\u00a0₽", "1"}}},
        {"one point, no P&L",
         false,
         "Заречье",
         {{"Заречье", "54\u00a0500\u00a0₽", "3\u00a0000\u00a0₽", "51\u00a0500\u00a0₽", "6"}}},
        {"all points, P&L",
         true,
         "",
         {{"Все точки", "52\u00a0900\u00a0₽", "5\u00a0600\u00a0₽", "47\u00a0300\u00a0₽", "7"},
          {"Заречье", "51\u00a0900\u00a0₽", "3\u00a0100\u00a0₽", "48\u00a0800\u00a0₽", "6"},
          {"Лес", "1\u00a0000\u00a0₽", "2\u00a0500\u00a0₽", "-1\u00a0500\u00a0₽", "1"}}},
        {"one point, P&L",
         true,
         "Заречье",
         {{"Заречье", "51\u00a0900\u00a0₽", "3\u00a0100\u00a0₽", "48\u00a0800\u00a0₽", "6"}}},
    };
    const Json font = fontBytesValue();
    const bool poppler = programInstalled("pdftotext");
    for (const ShownFiguresCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool one = std::string(c.point) != "";
        ReportSnapshot current = one ? comparison[1].second : snapshot(55500, 5500, 7, 30500, 2, 4000);
        current.point_name = c.point;
        FinancialWorkbookData pnl;
        pnl.point_name = c.point;
        if (one) {
            pnl.months = {pnlMonth(5190000, 200000, 110000)};
            pnl.points = {pnlPoint("Заречье", 5190000, 200000, 110000)};
        } else {
            pnl.months = {pnlMonth(4000000, 400000, 60000), pnlMonth(1290000, 100000, 0)};
            pnl.points = {pnlPoint("Лес", 100000, 250000, 0), pnlPoint("Заречье", 5190000, 200000, 110000)};
        }
        const Json rows = analyticsPdfRows(one ? PointSnapshotList{} : comparison, current, c.pnl ? &pnl : nullptr);
        ASSERT_EQ(rows.size(), c.rows.size() + 1);
        for (std::size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(rowTexts(rows[r + 1]), c.rows[r]) << r;
        if (!poppler) continue;

        const Json payload = {{"rows", rows}, {"periodTitle", "Сегодня"}, {"pointName", c.point}, {"fontBytes", font}};
        const std::string path = tempPath("shown.pdf").string();
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(builtOnWorker(payload));
        file.close();
        const std::optional<std::string> text = runProgram("pdftotext", {"-layout", path, "-"});
        ASSERT_TRUE(text.has_value());
        EXPECT_NE(text->find(std::string("Сегодня · ") + (one ? c.point : "Все точки")), std::string::npos) << *text;
        // Each data row is one line of the text layer, its cells in order
        // and two or more blanks apart.
        std::istringstream lines(*text);
        std::vector<std::vector<std::string>> found;
        const std::regex gap("\\s{2,}");
        for (std::string line; std::getline(lines, line);) {
            const std::string trimmed = std::regex_replace(line, std::regex("^\\s+|\\s+$"), "");
            const std::vector<std::string> cells(std::sregex_token_iterator(trimmed.begin(), trimmed.end(), gap, -1),
                                                 std::sregex_token_iterator());
            if (cells.size() == 7 && cells[0] != "Точка") found.push_back({cells.begin(), cells.begin() + 5});
        }
        // The text layer gives the money's no-break spaces as blanks, or
        // none between a short figure and "₽": money is compared without them.
        const auto moneyWithoutBlanks = [](std::vector<std::vector<std::string>> rows) {
            for (std::vector<std::string>& row : rows)
                for (std::string& cell : row)
                    if (cell.find("₽") != std::string::npos)
                        cell = std::regex_replace(cell, std::regex(" |\u00a0"), "");
            return rows;
        };
        EXPECT_EQ(moneyWithoutBlanks(found), moneyWithoutBlanks(c.rows)) << *text;
    }
}

}  // namespace
}  // namespace nurv
