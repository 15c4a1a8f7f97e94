#include "reports/export/csv_encoding.h"
#include "core/async/background_worker_pool.h"
#include "reports/export/csv_export_rows.h"
#include "reports/export/financial_workbook.h"
#include "reports_test_support.h"
#include "support/async_test.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace nurv {
namespace {

// One value as the export's file holds it: a file of one row of one value,
// without the byte order mark.
std::string csvCellText(const Json& value) {
    const std::string bytes = encodeCsvRows(Json::array({Json::array({value})}));
    return bytes.substr(3);
}

TEST(CsvValues, QuotingAndTheFormulaGuard) {
    const std::vector<std::pair<Json, std::string>> table = {
        {"plain comment", "plain comment"},
        {"a;b", "\"a;b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"bare\rreturn", "\"bare\rreturn\""},  // a bare CR is quoted too
        {"=1+1", "'=1+1"},
        {"+7 999", "'+7 999"},
        {"-5", "'-5"},
        {"@cmd", "'@cmd"},
        {"\tx", "'\tx"},
        {"\r=1", "\"'\r=1\""},
        {"a=b", "a=b"},
        {Json(1500.0), "1500.0"},
        {Json(-1500.25), "-1500.25"},
        {Json(-7), "-7"},
        {Json(), ""},
        {Json(true), "true"}};
    for (const auto& [value, text] : table) EXPECT_EQ(csvCellText(value), text) << value.dump();
}

TEST(CsvRows, BomSemicolonsAndCrLfWithoutATrailingLineEnd) {
    const Json rows = Json::array({Json::array({"id", "comment"}), Json::array({1, "a;b"}), Json::array({2, nullptr})});
    EXPECT_EQ(encodeCsvRows(rows), "\xEF\xBB\xBFid;comment\r\n1;\"a;b\"\r\n2;");
    EXPECT_EQ(encodeCsvRows(Json::array({Json::array({"id", "fio"})})), "\xEF\xBB\xBFid;fio");
    EXPECT_EQ(encodeCsvRows(Json::array()), "\xEF\xBB\xBF");
}

TEST(CsvRows, TheJobIsNeverSharedAndGivesTheBytes) {
    BackgroundWorkerPool pool;
    const Json rows = Json::array({Json::array({"id"}), Json::array({1})});
    Completion<Json> first = startCsvEncodeJob(pool, rows);
    Completion<Json> second = startCsvEncodeJob(pool, rows);
    EXPECT_FALSE(first.sameAs(second));
    const Json result = testing::runTask(first.wait());
    EXPECT_EQ(workerJobBytes(result).toStdString(), "\xEF\xBB\xBFid\r\n1");
    static_cast<void>(testing::runTask(second.wait()));
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

class CsvFile : public testing::TempDirTest {};

// Where LibreOffice and openpyxl are installed: the file opens with the
// comment's ";" inside one cell and the guarded "=1+1" as text.
TEST_F(CsvFile, ASpreadsheetReadsGuardedFormulasAsText) {
    if (!testing::programInstalled("soffice") || !testing::programInstalled(testing::systemPython()))
        GTEST_SKIP() << "libreoffice-calc-nogui or python3 is not installed";
    const std::string path = tempPath("nurv_clients.csv").string();
    {
        const std::string bytes = encodeCsvRows(Json::array(
            {Json::array({"id", "comment", "formula", "amount"}), Json::array({1, "один; два", "=1+1", 1500.0})}));
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    const std::string outDir = tempPath("xlsx").string();
    ASSERT_TRUE(
        testing::runOfficeConversion(tempPath("lo-profile").string(),
                                     {"--infilter=CSV:59,34,76", "--convert-to", "xlsx", "--outdir", outDir, path})
            .has_value());
    const char* script = R"PY(
import sys
try:
    import openpyxl
except ImportError:
    print("SKIP"); sys.exit(0)
ws = openpyxl.load_workbook(sys.argv[1]).active
print(repr(ws["B2"].value), repr(ws["C2"].value), ws["C2"].data_type, repr(ws["D2"].value))
)PY";
    const std::optional<std::string> out =
        testing::runProgram(testing::systemPython(), {"-c", script, outDir + "/nurv_clients.xlsx"});
    ASSERT_TRUE(out.has_value());
    if (out->rfind("SKIP", 0) == 0) GTEST_SKIP() << "python3-openpyxl is not installed";
    EXPECT_NE(out->find("'один; два'"), std::string::npos) << *out;
    EXPECT_NE(out->find(" s "), std::string::npos) << *out;  // a text cell, not a formula
    EXPECT_NE(out->find("1500"), std::string::npos) << *out;
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

TEST(CsvExportRows, ClientsWithTheirNamePartsAndCard) {
    ClientRecord only;
    only.id = 7;
    only.first_name = "  Анна ";
    only.phone = "+7 900 000-00-00";
    ClientRecord full;
    full.id = 8;
    full.last_name = "Петров";
    full.first_name = "Пётр";
    full.middle_name = "Петрович";
    full.has_card = true;
    full.address = "ул. Ленина; 5";
    const Json rows = clientsCsvRows({only, full});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][1], "Анна");
    EXPECT_EQ(rows[1][3], "no");
    EXPECT_EQ(rows[2][1], "Петров Пётр Петрович");
    EXPECT_EQ(rows[2][3], "yes");
    EXPECT_EQ(encodeCsvRows(rows),
              "\xEF\xBB\xBFid;fio;phone;card;passport;address;created_at\r\n7;Анна;'+7 900 000-00-00;no;;;\r\n"
              "8;Петров Пётр Петрович;;yes;;\"ул. Ленина; 5\";");
    EXPECT_EQ(encodeCsvRows(clientsCsvRows({})), "\xEF\xBB\xBFid;fio;phone;card;passport;address;created_at");
}

TEST(CsvExportRows, InventoryPricesAreRealNumbers) {
    InventoryItemRecord bike;
    bike.id = 3;
    bike.name = "Stels";
    bike.category = "bike";
    bike.point_name = "Центр";
    bike.status = "free";
    bike.price = Money::fromKopecks(150000);
    const Json rows = inventoryCsvRows({bike});
    EXPECT_EQ(csvCellText(rows[1][5]), "1500.0");
    EXPECT_EQ(rows[0].size(), 7u);
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

TEST(CsvExportRows, ExpenseEmployeesByIdThenStoredNameThenNumber) {
    EmployeeRecord anna;
    anna.id = 4;
    anna.name = " Анна ";
    CashOperationRecord known;
    known.employee_id = 4;
    CashOperationRecord unknownId;
    unknownId.employee_id = 9;
    unknownId.shift_employee_name = "Иван";
    // The name stored on the expense is its own actor's, not the shift's.
    CashOperationRecord noId;
    noId.actor_name = "Иван";
    noId.shift_employee_name = "Пётр";
    EXPECT_EQ(expenseEmployeeName(known, {anna}), "Анна");
    EXPECT_EQ(expenseEmployeeName(unknownId, {anna}), "Сотрудник #9");
    EXPECT_EQ(expenseEmployeeName(noId, {anna}), "Иван");
    known.amount = Money::fromKopecks(150000);
    known.comment = "касса \"вечер\"";
    const Json rows = expensesCsvRows({known}, {anna});
    EXPECT_EQ(encodeCsvRows(rows).substr(encodeCsvRows(rows).find("\r\n") + 2),
              "0;;;1500.0;Наличные;;Анна;\"касса \"\"вечер\"\"\"");
    EXPECT_EQ(encodeCsvRows(incomesCsvRows({})),
              "\xEF\xBB\xBFid;date;category;amount;payment_type;point;actor;comment");
    EXPECT_EQ(servicesCsvRows({})[0].size(), 5u);
    EXPECT_EQ(partsCsvRows({})[0].size(), 8u);
}

}  // namespace
}  // namespace nurv
