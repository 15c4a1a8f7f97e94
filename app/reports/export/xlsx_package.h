#pragma once
// The spreadsheet writer of the exports: sheets of typed cells with one fixed
// layout (title, description, spacer, header with auto-filter and frozen
// pane, striped data rows) become the XML parts of an Office Open XML
// workbook packed into a deflated ZIP archive. Runs on plain values, so it
// can run in a pool worker.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <QByteArray>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// Cell formats of the style sheet.
inline constexpr int kXlsxStylePlain = 0;
inline constexpr int kXlsxStyleTitle = 1;
inline constexpr int kXlsxStyleDescription = 2;
inline constexpr int kXlsxStyleHeader = 3;
inline constexpr int kXlsxStyleMoney = 4;
inline constexpr int kXlsxStyleShare = 5;

struct XlsxCell {
    // Without the leading "=".
    std::optional<std::string> formula;
    // A text, a number or null; for a formula the cached result.
    Json value;
    int style = kXlsxStylePlain;
    // A formula that yields text.
    bool textResult = false;
};

struct XlsxSheet {
    std::string name;
    std::string title;
    std::string description;
    std::vector<std::string> headers;
    std::vector<std::vector<XlsxCell>> rows;
    std::vector<double> widths;
};

enum class XlsxRowKind { title, description, header, stripedData, plainData };

// The ZIP bytes of the workbook. `generatedAt` (ISO 8601, or empty) becomes
// the creation time, else `now`; the entries carry `now` as their local
// modification time (the system clock when none is given).
QByteArray buildXlsxPackage(const std::vector<XlsxSheet>& sheets, const std::string& generatedAt,
                            std::optional<Instant> now = std::nullopt);

std::string renderXlsxSheet(const XlsxSheet& sheet);
std::string renderXlsxRow(int rowNumber, const std::vector<XlsxCell>& cells, XlsxRowKind kind);
// `styleOverride` replaces the cell's own style when given.
std::string renderXlsxCell(const XlsxCell& cell, const std::string& reference, std::optional<int> styleOverride);

// The five XML special characters replaced ("&" first); characters that
// XML 1.0 forbids (controls other than tab, line feed and carriage return,
// and U+FFFE and U+FFFF) are dropped, since one of them would make the whole
// part unreadable. Text that is not UTF-8 raises a FormatError.
std::string escapeXml(std::string_view value);

// The most characters (UTF-16 units) a cell holds.
inline constexpr std::size_t kXlsxCellTextLimit = 32767;
inline constexpr std::string_view kXlsxCutMark = "…";

// A cell's text as the workbook stores it: a longer text is cut to
// kXlsxCellTextLimit - 1 units, never inside a character, and ends with
// kXlsxCutMark.
std::string xlsxCellText(std::string_view text);

// Bijective base 26: 1 is A, 27 is AA, 703 is AAA.
std::string xlsxColumnLetters(int n);

// A number as the workbook writes it: the shortest text that reads back,
// ".0" on whole reals, integers without a fraction.
std::string xlsxNumberText(const Json& number);

}  // namespace nurv
