/*
 * Writes the parts of a workbook as strings and packs them into one archive. buildXlsxPackage
 * checks the sheet names first, renders each sheet, then adds the parts that describe the package.
 * Those parts refer to each other by path and relationship id, so the numbering in the content
 * types, the workbook, its relationships and the archive entries has to change together. Cell
 * texts and sheet names pass through appendEscaped, which throws on broken UTF-8, so such data
 * gives no file at all. The code keeps no state between calls.
 */
#include "reports/export/xlsx_package.h"

#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "reports/export/xlsx_style_sheet.h"
#include "reports/export/zip_archive.h"

#include <QString>

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <set>

namespace nurv {

namespace {

constexpr char kXmlDeclaration[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr char kSpreadsheetNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves twice: as the namespace of the r:id attributes and as the beginning of the relationship
// types.
constexpr char kOfficeRelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr char kPackageRelNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";

// Escapes nothing, so text from outside has to go through escapeXml first, as workbookXml does.
// The 4 covers the blank, the equals sign and two quotes.
std::string attr(std::string_view name, std::string_view value) {
    std::string text;
    text.reserve(name.size() + value.size() + 4);
    text += ' ';
    text += name;
    text += "=\"";
    text += value;
    text += '"';
    return text;
}

int stripedStyleOf(int style);

// The counterpart of attr for cells and rows: it writes straight into the output, which saves a
// temporary string per attribute. The value is not escaped here either.
void appendAttr(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
}

// U+FFFE or U+FFFF (EF BF BE, EF BF BF) at `at`: no XML character.
bool isXmlNoncharacterAt(std::string_view value, std::size_t at) {
    // The bound covers all three bytes, so a sequence at the very end is still recognised and
    // nothing is read past it.
    return at + 2 < value.size() && value[at] == '\xEF' && value[at + 1] == '\xBF' &&
           (value[at + 2] == '\xBE' || value[at + 2] == '\xBF');
}

// The escaping of escapeXml, appended to `out` without a text of its own.
void appendEscaped(std::string& out, std::string_view value) {
    // A broken sequence would make the whole part unreadable.
    if (!isValidUtf8(value)) throw FormatError("Выгрузка не создана: в данных есть текст в неверной кодировке");
    for (std::size_t at = 0; at < value.size(); ++at) {
        if (isXmlNoncharacterAt(value, at)) {
            // Two bytes here and one by the loop skip the whole three-byte sequence.
            at += 2;
            continue;
        }
        const char c = value[at];
        // Each input character is handled once, so the ampersand of an entity written here is
        // never escaped again.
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
                // The break drops the control character. The cast matters where char is signed:
                // without it the bytes of Cyrillic letters would be negative, count as below 0x20
                // and vanish.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
                out += c;
        }
    }
}

// Picks one of three forms: a formula with its cached result, a number, or an inline text. The
// formula is tested first, so a formula with a numeric result doesn't end up as a plain number.
// The style is passed in because the row may override the cell's own.
void appendCell(std::string& out, const XlsxCell& cell, std::string_view reference, int style) {
    // Room for the longest int, "-2147483648" with 11 characters. to_chars writes no terminator,
    // so the view takes its length from the returned pointer.
    char styleText[12];
    const std::string_view styleView(
        styleText,
        static_cast<std::size_t>(std::to_chars(styleText, styleText + sizeof styleText, style).ptr - styleText));
    out += "<c";
    appendAttr(out, "r", reference);
    appendAttr(out, "s", styleView);
    if (cell.formula) {
        // Tells the reader that the cached result is text; without the type it would be read as a
        // number.
        if (cell.textResult) appendAttr(out, "t", "str");
        out += "><f>";
        appendEscaped(out, *cell.formula);
        out += "</f><v>";
        appendEscaped(out, jsonTextForm(cell.value));
        out += "</v></c>";
        return;
    }
    if (cell.value.is_number()) {
        out += "><v>";
        out += jsonTextForm(cell.value);
        out += "</v></c>";
        return;
    }
    // Everything that is neither formula nor number lands here, null included. Inline texts stay
    // within the sheet, so the package needs no shared strings part, and xml:space keeps blanks at
    // the ends of a text.
    appendAttr(out, "t", "inlineStr");
    out += "><is><t xml:space=\"preserve\">";
    // A text within the limit goes in as it is, without a copy.
    if (cell.value.is_string()) {
        const std::string& text = cell.value.get_ref<const std::string&>();
        // Compares bytes, which are never fewer than UTF-16 units, so a text that passes surely
        // fits. Longer ones are counted properly by xlsxCellText, and the cut comes before the
        // escaping so that it can't split an entity.
        if (text.size() <= kXlsxCellTextLimit)
            appendEscaped(out, text);
        else
            appendEscaped(out, xlsxCellText(text));
    } else {
        appendEscaped(out, xlsxCellText(jsonTextForm(cell.value)));
    }
    out += "</t></is></c>";
}

// The style a row kind gives a cell; none keeps the cell's own.
std::optional<int> rowStyleOf(XlsxRowKind kind, const XlsxCell& cell) {
    // Title, description and header rows ignore the cell's own style, striped rows translate it,
    // and plain rows keep it.
    switch (kind) {
        case XlsxRowKind::title:
            return kXlsxStyleTitle;
        case XlsxRowKind::description:
            return kXlsxStyleDescription;
        case XlsxRowKind::header:
            return kXlsxStyleHeader;
        case XlsxRowKind::stripedData:
            return stripedStyleOf(cell.style);
        case XlsxRowKind::plainData:
            break;
    }
    return std::nullopt;
}

void appendRow(std::string& out, int rowNumber, const std::vector<XlsxCell>& cells, XlsxRowKind kind,
               const std::vector<std::string>& letters) {
    const char* height = kind == XlsxRowKind::title         ? "30"
                         : kind == XlsxRowKind::description ? "48"
                         : kind == XlsxRowKind::header      ? "38"
                                                            : "20";
    const std::string number = std::to_string(rowNumber);
    out += "<row";
    appendAttr(out, "r", number);
    appendAttr(out, "ht", height);
    out += " customHeight=\"1\">";
    std::string reference;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const XlsxCell& cell = cells[k];
        // The letters are prepared for the header's width. A row with more cells than that gets
        // the rest computed: under three headers a fourth cell still becomes D.
        reference.assign(k < letters.size() ? letters[k] : xlsxColumnLetters(static_cast<int>(k) + 1));
        reference += number;
        appendCell(out, cell, reference, rowStyleOf(kind, cell).value_or(cell.style));
    }
    out += "</row>";
}

// Columns count from 1 and the vector from 0, so letters[0] is A.
std::vector<std::string> columnLettersUpTo(std::size_t count) {
    std::vector<std::string> letters;
    letters.reserve(count);
    for (std::size_t i = 1; i <= count; ++i) letters.push_back(xlsxColumnLetters(static_cast<int>(i)));
    return letters;
}

// Maps a cell style to its counterpart for striped rows; money becomes 11, share 12, and 8 and 9
// stay as they are. All others, plain included, become 10. The results are indexes into the cell
// formats of the style sheet, so they have to agree with what xlsxStyleSheetXml writes.
int stripedStyleOf(int style) {
    switch (style) {
        case kXlsxStyleMoney:
            return 11;
        case kXlsxStyleShare:
            return 12;
        case 8:
        case 9:
            return style;
        default:
            return 10;
    }
}

std::string contentTypesXml(std::size_t sheetCount) {
    std::string xml = kXmlDeclaration;
    xml +=
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
        R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
        R"(<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>)"
        R"(<Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>)";
    // Each sheet needs an entry of its own, because the default for xml only says that the part is
    // XML. The paths have to match the entry names in buildXlsxPackage.
    for (std::size_t i = 1; i <= sheetCount; ++i)
        xml += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i) +
               ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    xml += "</Types>";
    return xml;
}

// The starting point for a reader: it leads from the package to the workbook and the two property
// parts. The targets are relative to the package root.
std::string packageRelsXml() {
    std::string xml = kXmlDeclaration;
    xml += std::string("<Relationships xmlns=\"") + kPackageRelNs + "\">" + "<Relationship Id=\"rId1\" Type=\"" +
           kOfficeRelNs + "/officeDocument\" Target=\"xl/workbook.xml\"/>" + "<Relationship Id=\"rId2\" Type=\"" +
           kPackageRelNs + "/metadata/core-properties\" Target=\"docProps/core.xml\"/>" +
           "<Relationship Id=\"rId3\" Type=\"" + kOfficeRelNs + "/extended-properties\" Target=\"docProps/app.xml\"/>" +
           "</Relationships>";
    return xml;
}

// The spreadsheet programs' rules for a sheet name: 1 to 31 characters,
// none of : \ / ? * [ ], no apostrophe at either end, not "History", and
// no two names alike regardless of case.
void requireSheetNames(const std::vector<XlsxSheet>& sheets) {
    std::set<QString> seen;
    for (const XlsxSheet& sheet : sheets) {
        // The conversion replaces broken bytes, so validity is tested on the original string. The
        // size counts UTF-16 units, which means that a character beyond the BMP takes two of the
        // 31.
        const QString name = QString::fromStdString(sheet.name);
        const bool valid = isValidUtf8(sheet.name) && !name.trimmed().isEmpty() && name.size() <= 31 &&
                           sheet.name.find_first_of(":\\/?*[]") == std::string::npos && !name.startsWith(u'\'') &&
                           !name.endsWith(u'\'') && name.compare(QStringLiteral("History"), Qt::CaseInsensitive) != 0;
        if (!valid) throw ArgumentError("invalid workbook sheet name: " + sheet.name);
        // Case folding works beyond ASCII, so "Итоги" and "ИТОГИ" count as the same name.
        if (!seen.insert(name.toCaseFolded()).second)
            throw ArgumentError("repeated workbook sheet name: " + sheet.name);
    }
}

std::string workbookXml(const std::vector<XlsxSheet>& sheets) {
    std::string xml = kXmlDeclaration;
    xml += std::string("<workbook xmlns=\"") + kSpreadsheetNs + "\" xmlns:r=\"" + kOfficeRelNs + "\">" +
           "<bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>";
    // Sheet ids start at 1 but relationship ids at 2, since rId1 belongs to the styles. The first
    // sheet has sheetId 1 and rId2, and workbookRelsXml has to give the same ids.
    for (std::size_t i = 0; i < sheets.size(); ++i)
        xml += "<sheet" + attr("name", escapeXml(sheets[i].name)) + attr("sheetId", std::to_string(i + 1)) +
               attr("r:id", "rId" + std::to_string(i + 2)) + "/>";
    // Asks the program to recalculate every formula on opening, so the cached results matter
    // mainly to readers that don't calculate.
    xml += R"(</sheets><calcPr calcId="191029" fullCalcOnLoad="1" forceFullCalc="1"/></workbook>)";
    return xml;
}

std::string workbookRelsXml(std::size_t sheetCount) {
    std::string xml = kXmlDeclaration;
    xml += std::string("<Relationships xmlns=\"") + kPackageRelNs + "\">" + "<Relationship Id=\"rId1\" Type=\"" +
           kOfficeRelNs + "/styles\" Target=\"styles.xml\"/>";
    // Here i starts at 1, so i + 1 gives the same id as i + 2 in workbookXml: sheet1.xml is rId2
    // in both.
    for (std::size_t i = 1; i <= sheetCount; ++i)
        xml += "<Relationship Id=\"rId" + std::to_string(i + 1) + "\" Type=\"" + kOfficeRelNs +
               "/worksheet\" Target=\"worksheets/sheet" + std::to_string(i) + ".xml\"/>";
    xml += "</Relationships>";
    return xml;
}

std::string corePropertiesXml(const Instant& created) {
    std::string xml = kXmlDeclaration;
    xml += R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties")"
           R"( xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/")"
           R"( xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">)"
           "<dc:title>NURV · Управленческий P&amp;L и Cash Flow</dc:title><dc:creator>NURV</dc:creator>"
           "<dcterms:created xsi:type=\"dcterms:W3CDTF\">";
    // Converted to UTC, so the stored time doesn't depend on the offset that the instant came
    // with.
    xml += escapeXml(created.toUtc().toIso8601());
    xml += "</dcterms:created></cp:coreProperties>";
    return xml;
}

std::string appPropertiesXml() {
    std::string xml = kXmlDeclaration;
    xml += R"(<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties")"
           R"( xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">)"
           "<Application>NURV</Application><AppVersion>2.0</AppVersion></Properties>";
    return xml;
}

}  // namespace

std::string escapeXml(std::string_view value) {
    std::string text;
    // An eighth more is a guess for the entities; a text with more of them only makes the string
    // grow.
    text.reserve(value.size() + value.size() / 8);
    appendEscaped(text, value);
    return text;
}

std::string xlsxCellText(std::string_view text) {
    if (text.size() <= kXlsxCellTextLimit) return std::string(text);
    // Counted in UTF-16 units, as the spreadsheet programs count; the cut
    // never splits a character and leaves one unit for the mark.
    std::size_t units = 0;
    // The last character boundary that still leaves room for the mark. It trails behind the
    // position, because whether a cut is needed shows only once the limit is passed.
    std::size_t cut = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte gives the length of a UTF-8 sequence. Four bytes mean a character beyond
        // the BMP, which takes two UTF-16 units.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += length == 4 ? 2 : 1;
        // With 32765 letters, a 🚲 and one more letter the count reaches 32768. The cut still
        // stands at 32765, as the 🚲 ended at 32767, so it is dropped whole and the mark follows
        // the letters.
        if (units > kXlsxCellTextLimit) return std::string(text.substr(0, cut)) + std::string(kXlsxCutMark);
        at += length;
        if (units <= kXlsxCellTextLimit - 1) cut = at;
    }
    // Reached by texts that are long in bytes only: 20000 Cyrillic letters take 40000 bytes but
    // 20000 units.
    return std::string(text);
}

std::string xlsxColumnLetters(int n) {
    std::string letters;
    while (n > 0) {
        // There is no digit for zero, hence the n - 1 in both steps. For 28 the first pass gives B
        // and leaves 1, the second puts A in front: AB. Zero and negative numbers give an empty
        // text.
        const int digit = (n - 1) % 26;
        letters.insert(letters.begin(), static_cast<char>('A' + digit));
        n = (n - 1) / 26;
    }
    return letters;
}

std::string xlsxNumberText(const Json& number) { return jsonTextForm(number); }

std::string renderXlsxCell(const XlsxCell& cell, const std::string& reference, std::optional<int> styleOverride) {
    std::string xml;
    appendCell(xml, cell, reference, styleOverride.value_or(cell.style));
    return xml;
}

// Computes the letters for its own cells, which is fine for single rows; renderXlsxSheet calls
// appendRow for the data rows, so that they share one list.
std::string renderXlsxRow(int rowNumber, const std::vector<XlsxCell>& cells, XlsxRowKind kind) {
    std::string xml;
    appendRow(xml, rowNumber, cells, kind, columnLettersUpTo(cells.size()));
    return xml;
}

std::string renderXlsxSheet(const XlsxSheet& sheet) {
    const int columns = static_cast<int>(sheet.headers.size());
    // A sheet without headers still needs valid ranges, so they fall back to column A.
    const std::string last = xlsxColumnLetters(columns < 1 ? 1 : columns);
    // Four rows stand above the data: ten data rows end at row 14, and with three headers the
    // sheet covers A1:C14. Without data the last row is the header itself.
    const std::string lastRow = std::to_string(sheet.rows.size() + 4);
    std::string xml;
    // About 80 bytes a cell with its reference, style and inline text: a
    // season's operations sheet is then written without growing.
    xml.reserve(4096 + sheet.rows.size() * (64 + sheet.headers.size() * 96));
    xml += kXmlDeclaration;
    xml += std::string("<worksheet xmlns=\"") + kSpreadsheetNs + "\">";
    xml += "<dimension" + attr("ref", "A1:" + last + lastRow) + "/>";
    // The split after row 4 and the cell A5 follow from the four fixed rows; a change to that
    // layout has to change these numbers, the filter range and the first data row as well.
    xml += R"(<sheetViews><sheetView workbookViewId="0" showGridLines="0">)"
           R"(<pane ySplit="4" topLeftCell="A5" activePane="bottomLeft" state="frozen"/>)"
           R"(<selection pane="bottomLeft" activeCell="A5" sqref="A5"/></sheetView></sheetViews>)"
           R"(<sheetFormatPr defaultRowHeight="18"/><cols>)";
    for (int i = 1; i <= columns; ++i) {
        // Columns without a width of their own get 10, so the list of widths may be shorter than
        // the headers.
        const double width = static_cast<std::size_t>(i - 1) < sheet.widths.size() ? sheet.widths[i - 1] : 10.0;
        xml += "<col" + attr("min", std::to_string(i)) + attr("max", std::to_string(i)) +
               attr("width", xlsxNumberText(Json(width))) + attr("customWidth", "1") + "/>";
    }
    xml += "</cols><sheetData>";
    // The plain style is only a placeholder, as the row kind puts its own in its place; the same
    // holds for the description and the headers.
    xml += renderXlsxRow(1, {XlsxCell{std::nullopt, sheet.title, kXlsxStylePlain, false}}, XlsxRowKind::title);
    xml +=
        renderXlsxRow(2, {XlsxCell{std::nullopt, sheet.description, kXlsxStylePlain, false}}, XlsxRowKind::description);
    xml += R"(<row r="3" ht="8" customHeight="1"/>)";
    std::vector<XlsxCell> headerCells;
    headerCells.reserve(sheet.headers.size());
    for (const std::string& header : sheet.headers)
        headerCells.push_back(XlsxCell{std::nullopt, header, kXlsxStylePlain, false});
    xml += renderXlsxRow(4, headerCells, XlsxRowKind::header);
    const std::vector<std::string> letters = columnLettersUpTo(sheet.headers.size());
    // Index 0 is row 5. Stripes start with the first data row, so odd row numbers are striped and
    // even ones plain.
    for (std::size_t j = 0; j < sheet.rows.size(); ++j)
        appendRow(xml, static_cast<int>(j) + 5, sheet.rows[j],
                  j % 2 == 0 ? XlsxRowKind::stripedData : XlsxRowKind::plainData, letters);
    xml += "</sheetData>";
    // The schema puts the filter before the merges; strict readers refuse
    // the other order.
    xml += "<autoFilter" + attr("ref", "A4:" + last + lastRow) + "/>";
    xml += R"(<mergeCells count="2">)";
    xml += "<mergeCell" + attr("ref", "A1:" + last + "1") + "/><mergeCell" + attr("ref", "A2:" + last + "2") + "/>";
    xml += R"(</mergeCells><pageMargins left="0.3" right="0.3" top="0.5" bottom="0.5" header="0.2" footer="0.2"/>)";
    xml += "</worksheet>";
    return xml;
}

QByteArray buildXlsxPackage(const std::vector<XlsxSheet>& sheets, const std::string& generatedAt,
                            std::optional<Instant> now) {
    // Runs before anything is rendered, so a bad name fails early and leaves no half-built
    // package.
    requireSheetNames(sheets);
    const Instant writtenAt = now ? *now : Clock::system().now();
    const std::optional<Instant> parsed = Instant::parseIso8601(generatedAt);
    // An empty or unreadable generatedAt is no error; the creation time is then the time of
    // writing.
    const Instant created = parsed ? *parsed : writtenAt;

    std::vector<ZipEntry> entries;
    // The 7 stands for the fixed parts added after the sheets.
    entries.reserve(sheets.size() + 7);
    for (std::size_t i = 0; i < sheets.size(); ++i)
        entries.push_back({"xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", renderXlsxSheet(sheets[i])});
    entries.push_back({"[Content_Types].xml", contentTypesXml(sheets.size())});
    entries.push_back({"_rels/.rels", packageRelsXml()});
    entries.push_back({"xl/workbook.xml", workbookXml(sheets)});
    entries.push_back({"xl/_rels/workbook.xml.rels", workbookRelsXml(sheets.size())});
    entries.push_back({"xl/styles.xml", xlsxStyleSheetXml()});
    entries.push_back({"docProps/core.xml", corePropertiesXml(created)});
    entries.push_back({"docProps/app.xml", appPropertiesXml()});
    // The entries carry the time of writing even when the document properties name an earlier
    // creation time.
    return buildDeflatedZipArchive(entries, writtenAt);
}

}  // namespace nurv
