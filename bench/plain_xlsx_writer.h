#pragma once
// The plain side's spreadsheet pieces, shared by the workbook benches: XML
// appended to std::string with the same escaping, number forms, row and
// sheet layout and package parts as the workbook writer, without its cell
// values, style lookups or per-cell strings.

#include "reports/export/zip_archive.h"

#include <string>
#include <string_view>
#include <vector>

namespace nurv::bench {

inline constexpr const char* kPlainXmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

void plainEscaped(std::string& out, std::string_view text);

// A real as the cells write it: the shortest form that reads back, with a
// fraction (".0" for a whole number).
void plainReal(std::string& out, double value);

// One row's cell, written once: escaped text or the number's text, `style`
// marking where the striped style goes; a formula (escaped, without "=")
// keeps its cached result in `text`.
struct PlainCell {
    std::string text;
    bool number = false;
    int style = 0;
    std::string formula;
    bool textResult = false;
};

struct PlainColumns {
    std::vector<std::string> headers;
    std::vector<int> widths;
};

extern const PlainColumns kPlainSummary;
extern const PlainColumns kPlainPoints;
extern const PlainColumns kPlainOperations;

// One sheet's XML: title, description, spacer and header rows, then the
// rows striped from the first, with widths, frozen pane, filter and merges.
std::string plainSheet(const std::string& title, const std::string& description, const PlainColumns& columns,
                       const std::vector<const std::vector<PlainCell>*>& rows);

// The package's other parts of the eight sheets; `createdUtc` is the
// creation time as the core properties write it.
std::vector<ZipEntry> plainPackageParts(const std::string& createdUtc);

}  // namespace nurv::bench
