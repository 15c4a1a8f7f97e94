/*
 * Builds the XML text of a spreadsheet workbook by plain string appending. plainSheet renders one
 * worksheet from a title, a description, a column table and ready cells, passing each filled row
 * through plainRow, while plainPackageParts makes the surrounding package parts that register
 * eight worksheets. Cell text is written as it stands, so it must be escaped beforehand:
 * plainTexts does that for titles and headers, and whoever builds the data cells does it for
 * those. The column tables defined here pair each header with a width by position.
 */
#include "plain_xlsx_writer.h"

#include "reports/export/xlsx_package.h"
#include "reports/export/xlsx_style_sheet.h"

#include <charconv>

namespace nurv::bench {

// Appends to out and replaces the five characters XML reserves. All five are ASCII, so the bytes
// of multi-byte UTF-8 letters pass through unchanged.
void plainEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
}

// Writes the shortest text that reads back as the same double and keeps a mark of a real number:
// 14 becomes "14.0", while 0.5 and 1e+30 stay as they are.
void plainReal(std::string& out, double value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    // to_chars adds no terminating zero, so the end pointer sets the length.
    out.append(text, end);
    if (std::string_view(text, static_cast<std::size_t>(end - text)).find_first_of(".e") == std::string_view::npos)
        out += ".0";
}

namespace {

// Maps a cell's base style to the one for striped rows: 4 to 11, 5 to 12, anything else to 10. The
// results are indexes into the style sheet part and must stay in step with it.
int plainStripedStyle(int style) { return style == 4 ? 11 : style == 5 ? 12 : 10; }

// Column letters for columns 1 to 40, made once; index 0 holds column 1. A row may therefore have
// at most 40 cells, and the widest table here has 30.
const std::vector<std::string>& plainLetters() {
    static const std::vector<std::string> letters = [] {
        std::vector<std::string> all;
        for (int i = 1; i <= 40; ++i) all.push_back(nurv::xlsxColumnLetters(i));
        return all;
    }();
    return letters;
}

// Appends one row with cells from column A onward, without gaps. Text and formulas are not escaped
// here.
void plainRow(std::string& xml, int row, const char* height, const std::vector<PlainCell>& cells,
              std::optional<int> rowStyle, bool striped) {
    const std::string number = std::to_string(row);
    xml += "<row r=\"";
    xml += number;
    xml += "\" ht=\"";
    xml += height;
    xml += "\" customHeight=\"1\">";
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const PlainCell& cell = cells[k];
        // A row style overrides everything; without one, striping remaps the cell's own style, and
        // an unstriped row uses it directly.
        const int style = rowStyle ? *rowStyle : striped ? plainStripedStyle(cell.style) : cell.style;
        xml += "<c r=\"";
        xml += plainLetters()[k];
        xml += number;
        xml += "\" s=\"";
        // The style attribute is left open on purpose of the branches below, each of which closes
        // its quote before adding more.
        xml += std::to_string(style);
        // The formula test comes first, so a cell with a formula is written as one even if it is
        // also marked as a number. Its text becomes the stored result, and the str type is needed
        // when that result is text, since a cell without a type is read as numeric.
        if (!cell.formula.empty()) {
            if (cell.textResult) xml += "\" t=\"str";
            xml += "\"><f>";
            xml += cell.formula;
            xml += "</f><v>";
            xml += cell.text;
            xml += "</v></c>";
        } else if (cell.number) {
            xml += "\"><v>";
            xml += cell.text;
            xml += "</v></c>";
        } else {
            // An inline string keeps the text in the sheet itself, so the package needs no shared
            // strings part. The space attribute preserves leading and trailing blanks.
            xml += "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">";
            xml += cell.text;
            xml += "</t></is></c>";
        }
    }
    xml += "</row>";
}

std::vector<PlainCell> plainTexts(const std::vector<std::string>& texts) {
    std::vector<PlainCell> cells;
    for (const std::string& text : texts) {
        PlainCell cell;
        plainEscaped(cell.text, text);
        cells.push_back(std::move(cell));
    }
    return cells;
}

}  // namespace

// Lays out title, description, spacer and headers in rows 1 to 4 and the data from row 5. The row
// pointers must be non-null and stay valid during the call.
std::string plainSheet(const std::string& title, const std::string& description, const PlainColumns& columns,
                       const std::vector<const std::vector<PlainCell>*>& rows) {
    // Needs between 1 and 40 headers, because the last one's index picks the column letters.
    const std::string last = plainLetters()[columns.headers.size() - 1];
    // Four fixed rows come before the data, so 10 rows end at row 14, and an empty list ends at
    // the header row 4.
    const std::string lastRow = std::to_string(rows.size() + 4);
    std::string xml;
    // Reserves room by row count up front, which saves repeated regrowth and copying of a long
    // string.
    xml.reserve(4096 + rows.size() * 2400);
    xml += kPlainXmlDeclaration;
    xml +=
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><dimension ref=\"A1:" + last +
        lastRow + "\"/>";
    // The frozen pane splits after row 4, so the headers stay in view and scrolling starts at A5.
    xml += R"(<sheetViews><sheetView workbookViewId="0" showGridLines="0">)"
           R"(<pane ySplit="4" topLeftCell="A5" activePane="bottomLeft" state="frozen"/>)"
           R"(<selection pane="bottomLeft" activeCell="A5" sqref="A5"/></sheetView></sheetViews>)"
           R"(<sheetFormatPr defaultRowHeight="18"/><cols>)";
    // Column numbers in the XML start at 1 while the widths start at 0. The widths list needs at
    // least as many entries as there are headers.
    for (std::size_t i = 1; i <= columns.headers.size(); ++i) {
        const std::string n = std::to_string(i);
        xml += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"";
        plainReal(xml, columns.widths[i - 1]);
        xml += "\" customWidth=\"1\"/>";
    }
    xml += "</cols><sheetData>";
    // Title and description are each a single cell in column A; the merges written after the data
    // stretch them to the last column.
    plainRow(xml, 1, "30", plainTexts({title}), 1, false);
    plainRow(xml, 2, "48", plainTexts({description}), 2, false);
    xml += R"(<row r="3" ht="8" customHeight="1"/>)";
    plainRow(xml, 4, "38", plainTexts(columns.headers), 3, false);
    // Index 0 is sheet row 5 and is striped, then every second row after it: 5, 7, 9.
    for (std::size_t j = 0; j < rows.size(); ++j)
        plainRow(xml, static_cast<int>(j) + 5, "20", *rows[j], std::nullopt, j % 2 == 0);
    // The sheet format fixes the order of these elements: the filter follows the data, then
    // merges, then margins. The filter range starts at row 4 so its buttons sit on the headers.
    xml += "</sheetData><autoFilter ref=\"A4:" + last + lastRow +
           "\"/><mergeCells count=\"2\"><mergeCell ref=\"A1:" + last + "1\"/><mergeCell ref=\"A2:" + last + "2\"/>";
    xml += R"(</mergeCells><pageMargins left="0.3" right="0.3" top="0.5" bottom="0.5" header="0.2" footer="0.2"/>)";
    xml += "</worksheet>";
    return xml;
}

// 19 headers and 19 widths, matched by position, so a column has to be added to or removed from
// both lists. The ampersand stands raw because plainTexts escapes headers.
const PlainColumns kPlainSummary{
    {"Месяц", "Выручка", "Опер. расходы", "Персонал", "Опер. прибыль", "Маржа", "CAPEX", "Внутренние движения",
     "Финансирование", "Движения владельцев", "Поступления", "Списания", "Чистый денежный поток", "Требуют проверки",
     "Внесено задним числом", "Возможные дубли", "Проверка P&L", "Проверка Cash Flow", "Статус"},
    {14, 15, 16, 15, 16, 11, 14, 20, 17, 20, 15, 15, 20, 18, 20, 18, 16, 20, 14}};
// 10 columns, so the sheet's ranges end at column J.
const PlainColumns kPlainPoints{{"Точка", "Выручка", "Опер. расходы", "Персонал", "Опер. прибыль", "CAPEX",
                                 "Чистый денежный поток", "Требуют проверки", "Тип строки", "Контроль"},
                                {28, 15, 17, 15, 17, 15, 21, 18, 24, 13}};
// 30 columns, reaching AD. The two widths of 52 belong to the comment and the check reasons, the
// 16th and 28th entries.
const PlainColumns kPlainOperations{{"ID",
                                     "Дата операции",
                                     "Дата создания записи",
                                     "Дата последнего изменения",
                                     "Тип доход/расход",
                                     "Сумма",
                                     "Денежный поток",
                                     "Влияние на P&L",
                                     "Финансовый класс",
                                     "Категория",
                                     "Подкатегория",
                                     "Точка",
                                     "Сотрудник",
                                     "Контрагент/получатель",
                                     "Способ оплаты",
                                     "Комментарий/описание",
                                     "Кто внёс операцию",
                                     "Источник данных",
                                     "Относится к периоду",
                                     "Основание периода",
                                     "Признак CAPEX",
                                     "Внутреннее движение",
                                     "Внесено задним числом",
                                     "Дней задержки",
                                     "Возможный дубль",
                                     "Группа дубля",
                                     "Статус проверки",
                                     "Причины проверки",
                                     "Удалена",
                                     "Ревизия"},
                                    {38, 15, 21, 21, 18, 15, 16, 16, 22, 22, 22, 22, 24, 26, 18,
                                     52, 24, 24, 17, 31, 15, 18, 20, 14, 18, 16, 20, 52, 12, 12}};

// Returns the package parts other than the worksheets. Sheets 1 to 8 are declared here under
// xl/worksheets, so the caller has to add sheet1.xml to sheet8.xml for the package to be complete.
// createdUtc is inserted unchanged and must already be a W3CDTF time.
std::vector<nurv::ZipEntry> plainPackageParts(const std::string& createdUtc) {
    const std::string office = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string package = "http://schemas.openxmlformats.org/package/2006/relationships";
    std::string types = kPlainXmlDeclaration;
    types +=
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
        R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
        R"(<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>)"
        R"(<Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>)";
    std::string workbook = std::string(kPlainXmlDeclaration) +
                           "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" +
                           office + "\"><bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>";
    // The styles part takes rId1, which is why the sheets' ids below start at rId2.
    std::string rels = std::string(kPlainXmlDeclaration) + "<Relationships xmlns=\"" + package +
                       "\"><Relationship Id=\"rId1\" Type=\"" + office + "/styles\" Target=\"styles.xml\"/>";
    // The order here is the tab order and fixes which sheet number carries which name.
    const char* names[] = {"Сводка",          "По точкам",          "Все операции",        "Внесено задним числом",
                           "Возможные дубли", "CAPEX и инвестиции", "Внутренние движения", "Требуют проверки"};
    // Keeps three parts in step for each sheet: i = 3 declares sheet3.xml, names the third tab
    // with sheetId 3, and links both through rId4. A mismatch between workbook and relationships
    // would leave a tab without its sheet.
    for (int i = 1; i <= 8; ++i) {
        const std::string n = std::to_string(i);
        const std::string id = std::to_string(i + 1);
        types += "<Override PartName=\"/xl/worksheets/sheet" + n +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        workbook += "<sheet name=\"" + std::string(names[i - 1]) + "\" sheetId=\"" + n + "\" r:id=\"rId" + id + "\"/>";
        rels += "<Relationship Id=\"rId" + id + "\" Type=\"" + office + "/worksheet\" Target=\"worksheets/sheet" + n +
                ".xml\"/>";
    }
    types += "</Types>";
    // Asks the spreadsheet program to recalculate all formulas on opening, so the stored results
    // are replaced by fresh ones.
    workbook += R"(</sheets><calcPr calcId="191029" fullCalcOnLoad="1" forceFullCalc="1"/></workbook>)";
    rels += "</Relationships>";
    // Relationship ids are local to their own file, so rId1 can be used again here. These targets
    // are relative to the package root, those of the workbook to the xl folder.
    const std::string root = std::string(kPlainXmlDeclaration) + "<Relationships xmlns=\"" + package +
                             "\"><Relationship Id=\"rId1\" Type=\"" + office +
                             "/officeDocument\" Target=\"xl/workbook.xml\"/><Relationship Id=\"rId2\" Type=\"" +
                             package +
                             "/metadata/core-properties\" Target=\"docProps/core.xml\"/><Relationship Id=\"rId3\" "
                             "Type=\"" +
                             office + "/extended-properties\" Target=\"docProps/app.xml\"/></Relationships>";
    // The title bypasses plainEscaped, so its ampersand is written already escaped.
    const std::string core =
        std::string(kPlainXmlDeclaration) +
        R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties")"
        R"( xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/")"
        R"( xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">)"
        "<dc:title>NURV · Управленческий P&amp;L и Cash Flow</dc:title><dc:creator>NURV</dc:creator>"
        "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" +
        createdUtc + "</dcterms:created></cp:coreProperties>";
    const std::string app =
        std::string(kPlainXmlDeclaration) +
        R"(<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties")"
        R"( xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">)"
        "<Application>NURV</Application><AppVersion>2.0</AppVersion></Properties>";
    // The names are paths inside the archive and must match the part names and targets written
    // above.
    return {{"[Content_Types].xml", types},
            {"_rels/.rels", root},
            {"xl/workbook.xml", workbook},
            {"xl/_rels/workbook.xml.rels", rels},
            {"xl/styles.xml", nurv::xlsxStyleSheetXml()},
            {"docProps/core.xml", core},
            {"docProps/app.xml", app}};
}

}  // namespace nurv::bench
