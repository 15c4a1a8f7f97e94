#pragma once
// The width arithmetic of the Windows data table: column widths are integer
// units of a ten-thousandth of a nominal table width, stored as panel
// overrides "<key>_c<i>" of the layout scope, so that they follow the
// section and breakpoint like every other panel size.

#include "ui/kit/layout_panel_scope.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr int kMinColumnWidth = 100;
inline constexpr int kMaxColumnWidth = 10000;
inline constexpr std::size_t kTableStorageKeyLength = 56;

// The explicit key when not empty, else "table_" + the flexes joined by "_";
// cut to 56 characters.
std::string windowsTableStorageKey(const std::optional<std::string>& explicitKey, const std::vector<int>& flexes);
// "<key>_c<index>".
std::string windowsTableColumnPanelId(const std::string& storageKey, int index);

// Flex shares of a total of 1000 per column, or more where the smallest share
// would fall below 1000 (10000..1000000), each 1000..10000,
// the rounding rest spread from the last column towards the first.
std::vector<int> defaultColumnWidths(const std::vector<int>& flexes);
// The defaults with every stored width (one that is not 10000) in place.
std::vector<int> storedColumnWidths(const LayoutPanelScope& scope, const std::string& storageKey,
                                    const std::vector<int>& flexes);
// Moves the border right of column `index` by `dx` pixels of a header whose
// columns share `availableWidth` pixels; the pair keeps its sum and both
// stay within 100..10000.
void resizeWindowsTableColumn(LayoutPanelScope& scope, int index, const std::string& storageKey,
                              const std::vector<int>& flexes, double availableWidth, double dx);
// The columns' widths in pixels for `width`: each its share of the width
// and none narrower than its minimum (0: none), the room the ones held at
// their minimum take coming from the others by their shares. Where the
// minimums together are wider than `width`, the columns that give way
// (`givesWay`, none when empty) take 0 px; together wider than `width` where
// the others' minimums still are (the table then scrolls sideways).
std::vector<int> tableColumnPixelWidths(const std::vector<int>& shares, const std::vector<int>& minimums, int width,
                                        const std::vector<bool>& givesWay = {});
// The narrowest the columns go together: the minimums of those that do not
// give way.
int tableColumnsMinimumWidth(const std::vector<int>& minimums, const std::vector<bool>& givesWay);
// Stores 10000 (no stored width) for every column.
void resetWindowsTableColumns(LayoutPanelScope& scope, const std::string& storageKey, int columnCount);

}  // namespace nurv
