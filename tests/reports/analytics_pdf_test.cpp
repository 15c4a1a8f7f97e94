#include "reports/export/analytics_pdf.h"
#include "core/async/background_worker_pool.h"
#include "reports/export/analytics_export_actions.h"
#include "reports/export/pdf_text_layer.h"
#include "reports_test_support.h"
#include "support/screenshot_path.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace nurv {
namespace {

using testing::programInstalled;
using testing::runProgram;

ReportSnapshot snapshot(double income, double expense, std::int64_t rentals = 0, double rentalRevenue = 0,
                        std::int64_t paidRepairs = 0, double repairPaid = 0) {
    ReportSnapshot s;
    s.income_total = income;
    s.expense_total = expense;
    s.rental_count = rentals;
    s.rental_revenue = rentalRevenue;
    s.paid_repair_count = paidRepairs;
    s.repair_paid = repairPaid;
    s.repair_count = paidRepairs + 1;
    s.period_title = "Март 2025";
    return s;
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

TEST(AnalyticsPdfMoney, WholeRoublesHalvesAwayFromZero) {
    const std::vector<std::pair<double, std::string>> table = {{1499.5, "1500 руб."}, {-1500, "-1500 руб."},
                                                               {0, "0 руб."},         {-0.4, "0 руб."},
                                                               {-2.5, "-3 руб."},     {1234567.49, "1234567 руб."}};
    for (const auto& [value, text] : table) EXPECT_EQ(analyticsPdfMoneyText(value), text) << value;
}

TEST(AnalyticsPdfDocument, BadPayloadsFail) {
    const QByteArray font = loadBuiltInAsset(kAnalyticsFontAsset);
    const Json fontBytes = Json::binary(std::vector<std::uint8_t>(font.begin(), font.end()));
    EXPECT_THROW(buildAnalyticsPdf(Json{{"rows", "x"}, {"fontBytes", fontBytes}}), std::exception);
    EXPECT_THROW(buildAnalyticsPdf(Json{{"rows", Json::array({1})}, {"fontBytes", fontBytes}}), std::exception);
    EXPECT_THROW(buildAnalyticsPdf(Json{{"rows", Json::array()}, {"fontBytes", Json::array({1, 2, 3})}}),
                 std::exception);
}

class AnalyticsPdfFile : public testing::TempDirTest {
protected:
    std::string writePdf(int points, const std::string& name, const std::string& pointName = "Точка ") {
        PointSnapshotList comparison;
        for (int i = 0; i < points; ++i)
            comparison.push_back({point(i + 1, pointName + std::to_string(i + 1)), snapshot(1000 + i, 2500)});
        const QByteArray font = loadBuiltInAsset(kAnalyticsFontAsset);
        const Json payload = {{"rows", analyticsPdfRows(comparison, snapshot(1499.5, 0))},
                              {"periodTitle", "Март 2025"},
                              {"pointName", ""},
                              {"fontBytes", Json::binary(std::vector<std::uint8_t>(font.begin(), font.end()))}};
        const QByteArray bytes = buildAnalyticsPdf(payload);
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
    EXPECT_NE(text->find("-1500 руб."), std::string::npos) << *text;
    EXPECT_NE(text->find("1500 руб."), std::string::npos) << *text;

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

}  // namespace
}  // namespace nurv
