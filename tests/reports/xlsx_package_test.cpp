/*
 * Pins the exact XML text and zip layout of the spreadsheet export, working up from column letters
 * and escaping through cells, rows and sheets to a whole package. sheetWithColumns feeds the sheet
 * and package tests with uniform data, and cellText isolates the text of one rendered cell. The
 * package tests build the archive in memory and read it back with the shared zip helpers. Most
 * expectations are literal strings, so even a changed attribute order fails here. The tests share
 * no state, and times are passed in rather than taken from the clock.
 */
#include "reports/export/xlsx_package.h"
#include "core/base/errors.h"
#include "reports/export/xlsx_style_sheet.h"
#include "reports_test_support.h"

#include <zip.h>

#include <gtest/gtest.h>

namespace nurv {
namespace {

using testing::readZipEntries;
using testing::zipEntryText;

// Every data cell holds the text "v" and every column is 14 wide. Data starts at row 5, below the
// four top rows, so a sheet with 2 rows ends at row 6.
XlsxSheet sheetWithColumns(int columns, int rows) {
    XlsxSheet sheet{"Лист", "Заголовок", "Описание", {}, {}, {}};
    for (int c = 0; c < columns; ++c) {
        sheet.headers.push_back("H" + std::to_string(c + 1));
        sheet.widths.push_back(14);
    }
    for (int r = 0; r < rows; ++r) {
        std::vector<XlsxCell> cells;
        // An empty first field makes a value cell; a string there makes a formula cell whose
        // second field is the cached result.
        for (int c = 0; c < columns; ++c) cells.push_back(XlsxCell{std::nullopt, "v", kXlsxStylePlain, false});
        sheet.rows.push_back(cells);
    }
    return sheet;
}

TEST(XlsxColumnLetters, BijectiveBase26) {
    // There is no zero digit, so the entries sit on both sides of each change in length: 26 is Z,
    // 27 is 1*26+1 or AA, 702 is 26*26+26 or ZZ, and 703 is 676+26+1 or AAA.
    const std::vector<std::pair<int, std::string>> table = {
        {1, "A"}, {26, "Z"}, {27, "AA"}, {28, "AB"}, {30, "AD"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
    for (const auto& [n, letters] : table) EXPECT_EQ(xlsxColumnLetters(n), letters) << n;
}

TEST(XlsxEscape, FiveCharactersInOrderAndForbiddenControlsDropped) {
    EXPECT_EQ(escapeXml("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
    // Text that already looks escaped is escaped again, so the reader gets back the literal "&lt;"
    // and not "<".
    EXPECT_EQ(escapeXml("&lt;"), "&amp;lt;");
    // Tab, line feed and carriage return stay; the other controls would make
    // the part unreadable to every XML reader.
    EXPECT_EQ(escapeXml(std::string("a\x01"
                                    "b\tc\nd\re\x1f"
                                    "f\x0b",
                                    11)),
              "ab\tc\nd\ref");
    EXPECT_EQ(escapeXml("Касса ₽"), "Касса ₽");
    // U+FFFE and U+FFFF are no XML characters either; U+FFFD and U+EFBF's
    // neighbours stay.
    EXPECT_EQ(escapeXml("a\uFFFEb\uFFFFc\uFFFDd\uFFBFe"), "abc\uFFFDd\uFFBFe");
    // These are the first two bytes that U+FFFE and U+FFFF share; cut off there, the sequence is
    // malformed and must be refused, not dropped as one of those two.
    EXPECT_THROW(escapeXml("\xEF\xBF"), FormatError);
    const XlsxCell text{std::nullopt, "x\uFFFFy", kXlsxStylePlain, false};
    EXPECT_EQ(renderXlsxCell(text, "A1", std::nullopt).find("\uFFFF"), std::string::npos);
}

TEST(XlsxEscape, TextThatIsNotUtf8IsRefused) {
    // In order: a byte that never occurs in UTF-8, a lead byte without its continuation byte, an
    // encoded surrogate (U+D800), and a three-byte character cut after two bytes.
    for (const std::string& broken :
         {std::string("a\xff"), std::string("\xc3\x28"), std::string("\xed\xa0\x80"), std::string("Касса \xe2\x82")}) {
        EXPECT_THROW(escapeXml(broken), FormatError) << broken;
        EXPECT_THROW(renderXlsxCell(XlsxCell{std::nullopt, broken, kXlsxStylePlain, false}, "A5", std::nullopt),
                     FormatError);
    }
}

// The text between <t ...> and </t> of a rendered cell.
std::string cellText(const std::string& text) {
    const std::string xml = renderXlsxCell(XlsxCell{std::nullopt, text, kXlsxStylePlain, false}, "A5", std::nullopt);
    // The first ">" after "<t " closes the opening tag, because a ">" in the text itself is
    // escaped. The returned text stays escaped.
    const std::size_t open = xml.find('>', xml.find("<t ")) + 1;
    return xml.substr(open, xml.find("</t>") - open);
}

TEST(XlsxCellXml, TextLongerThanACellHoldsIsCutWithAMark) {
    const std::string limit(kXlsxCellTextLimit, 'a');
    EXPECT_TRUE(cellText(limit) == limit);
    // The mark counts towards the limit, so one more character than allowed costs two: limit - 1
    // letters remain, plus the mark.
    EXPECT_TRUE(cellText(limit + "b") == std::string(kXlsxCellTextLimit - 1, 'a') + "…");
    // Characters count as the spreadsheet programs count them: "Ж" one
    // unit in two bytes, "😀" two units that are never split.
    std::string cyrillic;
    for (std::size_t i = 0; i < kXlsxCellTextLimit; ++i) cyrillic += "Ж";
    EXPECT_TRUE(cellText(cyrillic) == cyrillic);
    std::string emoji;
    for (std::size_t i = 0; i < kXlsxCellTextLimit; ++i) emoji += "😀";
    std::string kept;
    // One unit is reserved for the mark and the rest is filled with whole pairs. With a limit of
    // 11, five emoji and the mark fit exactly; a leading "a" leaves room for only four. That loss
    // of one emoji depends on the limit being odd, and substr(4) below removes it, as an emoji
    // takes four bytes in UTF-8.
    for (std::size_t i = 0; i < (kXlsxCellTextLimit - 1) / 2; ++i) kept += "😀";
    EXPECT_TRUE(cellText(emoji) == kept + "…");
    // After "a" the last whole "😀" would pass the limit with the mark.
    EXPECT_TRUE(cellText("a" + emoji) == "a" + kept.substr(4) + "…");
}

TEST(XlsxNumbers, WholeRealsCarryPointZeroIntegersDoNot) {
    // The number type stored in the Json value decides the form, not the value: the real 14.0
    // keeps its ".0" while the integer 7 gets none.
    const std::vector<std::pair<Json, std::string>> table = {{Json(1500.0), "1500.0"}, {Json(123.45), "123.45"},
                                                             {Json(14.0), "14.0"},     {Json(1234.56), "1234.56"},
                                                             {Json(7), "7"},           {Json(-0.5), "-0.5"}};
    for (const auto& [value, text] : table) EXPECT_EQ(xlsxNumberText(value), text) << value.dump();
}

TEST(XlsxSheetXml, EmptySheetKeepsItsFourTopRowsAndFiltersTheHeaderAlone) {
    const std::string xml = renderXlsxSheet(sheetWithColumns(3, 0));
    EXPECT_NE(xml.find(R"(<dimension ref="A1:C4"/>)"), std::string::npos);
    // Without data rows the filter range shrinks to the header row instead of reaching into row 5.
    EXPECT_NE(xml.find(R"(<autoFilter ref="A4:C4"/>)"), std::string::npos);
    EXPECT_NE(xml.find(R"(<row r="3" ht="8" customHeight="1"/>)"), std::string::npos);
    EXPECT_NE(xml.find(R"(<row r="4" ht="38" customHeight="1">)"), std::string::npos);
    EXPECT_EQ(xml.find("<row r=\"5\""), std::string::npos);
    EXPECT_EQ(xml.find('\n'), std::string::npos);
}

TEST(XlsxSheetXml, ThirtyColumnsEndAtAdAndFilterComesBeforeMerges) {
    const std::string xml = renderXlsxSheet(sheetWithColumns(30, 2));
    EXPECT_NE(xml.find(R"(<dimension ref="A1:AD6"/>)"), std::string::npos);
    EXPECT_NE(xml.find(R"(<mergeCell ref="A1:AD1"/><mergeCell ref="A2:AD2"/>)"), std::string::npos);
    // The worksheet schema fixes the order of these elements: autoFilter, then mergeCells, then
    // pageMargins. Spreadsheet programs may reject a sheet that breaks it.
    const std::size_t filter = xml.find(R"(<autoFilter ref="A4:AD6"/>)");
    const std::size_t merges = xml.find(R"(<mergeCells count="2">)");
    // A missing element gives npos, the largest value, which would satisfy the order check below
    // if it were not ruled out first.
    ASSERT_NE(filter, std::string::npos);
    ASSERT_NE(merges, std::string::npos);
    EXPECT_LT(filter, merges);
    EXPECT_LT(merges, xml.find("<pageMargins"));
    EXPECT_NE(xml.find(R"(<col min="30" max="30" width="14.0" customWidth="1"/>)"), std::string::npos);
    EXPECT_NE(xml.find(R"(<pane ySplit="4" topLeftCell="A5" activePane="bottomLeft" state="frozen"/>)"),
              std::string::npos);
}

TEST(XlsxRowXml, StripedRowsRestyleCellsPlainRowsKeepThem) {
    // Striping turns money style 4 into 11, and both description 2 and plain 0 into 10. Style 8
    // has no striped counterpart and passes through. The null value still yields a cell with an
    // empty string, so its style is kept.
    const std::vector<XlsxCell> cells = {{std::nullopt, 12.5, kXlsxStyleMoney, false},
                                         {std::nullopt, 0.25, kXlsxStyleShare, false},
                                         {std::nullopt, "2025-03-05", kXlsxStyleDescription, false},
                                         {std::nullopt, "x", 8, false},
                                         {std::nullopt, Json(), kXlsxStylePlain, false}};
    const std::string striped = renderXlsxRow(5, cells, XlsxRowKind::stripedData);
    EXPECT_EQ(striped,
              R"(<row r="5" ht="20" customHeight="1"><c r="A5" s="11"><v>12.5</v></c><c r="B5" s="12"><v>0.25</v></c>)"
              R"(<c r="C5" s="10" t="inlineStr"><is><t xml:space="preserve">2025-03-05</t></is></c>)"
              R"(<c r="D5" s="8" t="inlineStr"><is><t xml:space="preserve">x</t></is></c>)"
              R"(<c r="E5" s="10" t="inlineStr"><is><t xml:space="preserve"></t></is></c></row>)");
    const std::string plain = renderXlsxRow(6, cells, XlsxRowKind::plainData);
    EXPECT_NE(plain.find(R"(<c r="A6" s="4"><v>12.5</v></c>)"), std::string::npos);
    EXPECT_NE(plain.find(R"(<c r="C6" s="2" t="inlineStr">)"), std::string::npos);
}

TEST(XlsxCellXml, FormulasEscapeQuotesAndCarryTheirCachedValue) {
    // The last field marks a text result: true writes t="str" around the cached value, false
    // leaves the type out so that it reads as a number.
    const XlsxCell text{R"(IF(A1="x","OK","ПРОВЕРИТЬ"))", "OK", kXlsxStylePlain, true};
    EXPECT_EQ(
        renderXlsxCell(text, "S5", std::nullopt),
        R"(<c r="S5" s="0" t="str"><f>IF(A1=&quot;x&quot;,&quot;OK&quot;,&quot;ПРОВЕРИТЬ&quot;)</f><v>OK</v></c>)");
    const XlsxCell number{"E5-(B5-C5-D5)", 0, kXlsxStyleMoney, false};
    EXPECT_EQ(renderXlsxCell(number, "Q5", std::nullopt), R"(<c r="Q5" s="4"><f>E5-(B5-C5-D5)</f><v>0</v></c>)");
}

TEST(XlsxPackage, PartsInOrderDeflatedWithModeAndLocalTime) {
    std::vector<XlsxSheet> sheets = {sheetWithColumns(2, 1), sheetWithColumns(2, 0)};
    sheets[1].name = "A&B";
    // Zip times count seconds in steps of two, so 10 seconds is stored as 5. The generation time
    // passed below is a second earlier, which keeps the two sources distinguishable.
    const Instant written = *Instant::fromLocalFields({2025, 3, 5, 9, 4, 10, 0});
    const QByteArray bytes = buildXlsxPackage(sheets, "2025-03-05T09:04:09.123", written);
    const auto entries = readZipEntries(bytes);
    const std::vector<std::string> order = {
        "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml",   "[Content_Types].xml", "_rels/.rels",
        "xl/workbook.xml",          "xl/_rels/workbook.xml.rels", "xl/styles.xml",       "docProps/core.xml",
        "docProps/app.xml"};
    // Must stop the test on a mismatch, since the loop indexes entries by the expected order.
    ASSERT_EQ(entries.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(entries[i].name, order[i]);
        EXPECT_EQ(entries[i].method, ZIP_CM_DEFLATE) << order[i];
        // The mask leaves only the permission bits, without the file type.
        EXPECT_EQ(entries[i].externalMode & 0777u, 0644u) << order[i];
        EXPECT_EQ(entries[i].dosTime, (9u << 11) | (4u << 5) | 5u);
        // The year is stored as an offset from 1980, so 2025 becomes 45 in the bits above month
        // and day.
        EXPECT_EQ(entries[i].dosDate, ((2025u - 1980u) << 9) | (3u << 5) | 5u);
    }
    EXPECT_EQ(zipEntryText(entries, "xl/styles.xml"), xlsxStyleSheetXml());
    const std::string workbook = zipEntryText(entries, "xl/workbook.xml");
    // Relationship ids are not sheet ids: the second sheet is rId3.
    EXPECT_NE(workbook.find(R"(<sheet name="A&amp;B" sheetId="2" r:id="rId3"/>)"), std::string::npos);
    // Makes spreadsheet programs recalculate on opening, so cached formula results do not have to
    // be final.
    EXPECT_NE(workbook.find(R"(<calcPr calcId="191029" fullCalcOnLoad="1" forceFullCalc="1"/>)"), std::string::npos);
    const std::string core = zipEntryText(entries, "docProps/core.xml");
    // Derived with the same conversion instead of a fixed hour, so the check holds in any local
    // time zone.
    const std::string created = Instant::parseIso8601("2025-03-05T09:04:09.123")->toUtc().toIso8601();
    EXPECT_NE(core.find(">" + created + "</dcterms:created>"), std::string::npos) << core;
    EXPECT_EQ(created.back(), 'Z');
}

TEST(XlsxPackage, SheetNamesFollowTheSpreadsheetRules) {
    const Instant now = *Instant::fromLocalFields({2025, 3, 5, 9, 4, 0, 0});
    // Takes the names by value because it moves them out; the caller's list stays intact for the
    // failure message.
    const auto build = [&](std::vector<std::string> names) {
        std::vector<XlsxSheet> sheets;
        for (std::string& name : names) {
            sheets.push_back(sheetWithColumns(1, 0));
            sheets.back().name = std::move(name);
        }
        return buildXlsxPackage(sheets, "", now);
    };
    // The limit of 31 counts characters, not bytes: the second name has 21 characters but 40
    // bytes. An apostrophe is refused only at either end.
    EXPECT_NO_THROW(build({"CAPEX и инвестиции", "Внесено задним числом", std::string(31, 'x'), "It's"}));
    // "history" is a name Excel reserves. The pair differs only in case, so duplicates must be
    // found by case folding that covers Cyrillic. The broken UTF-8 name is expected as
    // ArgumentError, whereas escapeXml reports FormatError.
    const std::vector<std::vector<std::string>> refused = {
        {""},
        {"   "},
        {std::string(32, 'x')},
        {"Я" + std::string(31, 'x')},
        {"a:b"},
        {"a/b"},
        {"a\\b"},
        {"a?"},
        {"a*"},
        {"[a]"},
        {"'a"},
        {"a'"},
        {"history"},
        {"Сводка", "сводка"},
        {"a\xff"},
    };
    for (const std::vector<std::string>& names : refused) EXPECT_THROW(build(names), ArgumentError) << names.back();
}

TEST(XlsxPackage, WithoutGenerationTimeTheWritingTimeIsTheCreationTime) {
    const Instant first = *Instant::fromLocalFields({2025, 3, 5, 9, 4, 0, 0});
    // A full minute apart, well beyond the two-second step of zip times, so the stored times must
    // differ.
    const Instant second = first + std::chrono::minutes(1);
    const auto a = readZipEntries(buildXlsxPackage({sheetWithColumns(1, 0)}, "", first));
    // An unreadable generation time falls back to the writing time just as an empty one does,
    // without an error.
    const auto b = readZipEntries(buildXlsxPackage({sheetWithColumns(1, 0)}, "not a time", second));
    EXPECT_NE(a[0].dosTime, b[0].dosTime);
    EXPECT_NE(zipEntryText(a, "docProps/core.xml"), zipEntryText(b, "docProps/core.xml"));
    EXPECT_NE(zipEntryText(b, "docProps/core.xml").find(second.toUtc().toIso8601()), std::string::npos);
}

}  // namespace
}  // namespace nurv
