#pragma once
// The one fixed style sheet of the exported workbooks (xl/styles.xml):
// three number formats, four Manrope fonts, seven fills, two borders and
// the thirteen cell formats that cells name by index.

#include <string>

namespace nurv {

const std::string& xlsxStyleSheetXml();

}  // namespace nurv
