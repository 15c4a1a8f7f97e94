/*
 * Turns column flexes into integer shares, puts the widths stored in a layout scope in their
 * place, and converts shares into pixels. Resizing reads the present widths through the same path
 * before it writes a pair of neighbours back. The functions keep no state of their own, so a
 * header and rows that pass equal inputs get equal column edges. The largest width doubles as the
 * mark for nothing stored, which is what a reset writes.
 */
#include "ui/kit/windows_table_columns.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace nurv {

std::string windowsTableStorageKey(const std::optional<std::string>& explicitKey, const std::vector<int>& flexes) {
    std::string key;
    if (explicitKey && !explicitKey->empty()) {
        key = *explicitKey;
    } else {
        key = "table";
        // Flexes 3, 1, 2 give "table_3_1_2", so tables with equal flexes and no explicit key share
        // their stored widths.
        for (const int flex : flexes) key += "_" + std::to_string(flex);
    }
    if (key.size() > kTableStorageKeyLength) key.resize(kTableStorageKeyLength);
    return key;
}

std::string windowsTableColumnPanelId(const std::string& storageKey, int index) {
    return storageKey + "_c" + std::to_string(index);
}

std::vector<int> defaultColumnWidths(const std::vector<int>& flexes) {
    std::vector<int> widths;
    if (flexes.empty()) return widths;
    long long sum = 0;
    int smallest = std::max(flexes.front(), 1);
    int largest = smallest;
    for (const int flex : flexes) {
        sum += std::max(flex, 1);
        smallest = std::min(smallest, std::max(flex, 1));
        largest = std::max(largest, std::max(flex, 1));
    }
    // Large enough that the smallest share is 1000 (while the largest stays
    // within 10000): the widths keep the flexes' ratios, as the rows' cells
    // do (a share lifted to 1000 would widen its heading beside its cells).
    const long long perColumn = 1000LL * static_cast<long long>(flexes.size());
    // Flexes 1, 5, 8 have the sum 14: the smallest needs a total of 14000, the largest allows
    // 17500, so the total is 14000 and the widths are 1000, 5000, 8000. The first division rounds
    // up, or the smallest share could land just under 1000.
    const long long keepsRatios = std::min((1000LL * sum + smallest - 1) / smallest, 10000LL * sum / largest);
    const long long total = std::clamp(std::max(perColumn, keepsRatios), 10000LL, 1000000LL);
    for (const int flex : flexes) {
        const double share = static_cast<double>(std::max(flex, 1)) / static_cast<double>(sum) * total;
        widths.push_back(static_cast<int>(std::clamp(std::lround(share), 1000L, 10000L)));
    }
    // Flexes 1, 1, 1 round to 3333 each of 10000; the missing 1 goes to the last column, giving
    // 3333, 3333, 3334.
    long long rest = total - std::accumulate(widths.begin(), widths.end(), 0LL);
    for (auto width = widths.rbegin(); width != widths.rend() && rest != 0; ++width) {
        const long long step =
            rest > 0 ? std::min<long long>(rest, 10000 - *width) : -std::min<long long>(-rest, *width - 1000);
        *width += static_cast<int>(step);
        rest -= step;
    }
    return widths;
}

int tableColumnsMinimumWidth(const std::vector<int>& minimums, const std::vector<bool>& givesWay) {
    int width = 0;
    for (std::size_t i = 0; i < minimums.size(); ++i)
        if (i >= givesWay.size() || !givesWay[i]) width += std::max(0, minimums[i]);
    return width;
}

std::vector<int> tableColumnPixelWidths(const std::vector<int>& shares, const std::vector<int>& minimums, int width,
                                        const std::vector<bool>& givesWay) {
    const std::size_t count = shares.size();
    long long allMinimums = 0;
    for (std::size_t i = 0; i < count && i < minimums.size(); ++i) allMinimums += std::max(0, minimums[i]);
    std::vector<bool> gone(count, false);
    // The columns that give way go together, not one by one: minimums 100 and 200 in 250 pixels
    // drop the second column if it gives way, and the first takes all 250.
    for (std::size_t i = 0; i < count && i < givesWay.size(); ++i) gone[i] = givesWay[i] && allMinimums > width;
    const auto minimumOf = [&](std::size_t i) {
        return i < minimums.size() && !gone[i] ? std::max(0, minimums[i]) : 0;
    };
    std::vector<double> exact(count, 0.0);
    // A column that gave way is held at 0 px.
    std::vector<bool> held = gone;
    // Columns whose share falls below their minimum are held there, and the
    // rest shared anew, until every share holds its column.
    for (bool changed = true; changed;) {
        // Each pass either holds another column or ends the loop. Shares 1, 1, 2 in 200 pixels
        // with minimums 100, 0, 0 first come to 50, 50, 100; the first is held at 100, and the
        // next pass splits the other 100 into 33.3 and 66.7.
        changed = false;
        double room = width;
        long long total = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (held[i])
                room -= minimumOf(i);
            else
                total += std::max(1, shares[i]);
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (held[i]) {
                exact[i] = minimumOf(i);
                continue;
            }
            exact[i] = total > 0 ? std::max(0.0, room) * std::max(1, shares[i]) / static_cast<double>(total) : 0.0;
            if (exact[i] < minimumOf(i)) {
                held[i] = true;
                changed = true;
            }
        }
    }
    // Whole pixels, each edge rounded where its exact edge lies.
    std::vector<int> widths;
    double edge = 0.0;
    long long shown = 0;
    for (std::size_t i = 0; i < count; ++i) {
        edge += exact[i];
        // Rounding the running edge keeps errors from adding up: three columns of 33.33 end at 33,
        // 67 and 100, so they are 33, 34 and 33 wide.
        const long long end = std::max(shown, static_cast<long long>(std::lround(edge)));
        widths.push_back(gone[i] ? 0 : std::max(minimumOf(i), static_cast<int>(end - shown)));
        shown += widths.back();
    }
    return widths;
}

std::vector<int> storedColumnWidths(const LayoutPanelScope& scope, const std::string& storageKey,
                                    const std::vector<int>& flexes) {
    std::vector<int> widths = defaultColumnWidths(flexes);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const std::optional<int> stored = scope.findPanelWidth(windowsTableColumnPanelId(storageKey, int(i)));
        if (stored && *stored != kMaxColumnWidth) widths[i] = *stored;
    }
    return widths;
}

void resizeWindowsTableColumn(LayoutPanelScope& scope, int index, const std::string& storageKey,
                              const std::vector<int>& flexes, double availableWidth, double dx) {
    const std::vector<int> widths = storedColumnWidths(scope, storageKey, flexes);
    // The last column has no right neighbour to trade width with, so its border does not move.
    if (index < 0 || static_cast<std::size_t>(index) + 1 >= widths.size()) return;
    const long long sum = std::accumulate(widths.begin(), widths.end(), 0LL);
    // Written as a negated comparison so that a NaN width returns here too.
    if (!(availableWidth > 0) || sum <= 0) return;
    // Pixels become share units: 5 pixels of 500 with a sum of 10000 are 100 units.
    const long long delta = std::llround(dx / availableWidth * static_cast<double>(sum));
    const long long pair = static_cast<long long>(widths[index]) + widths[index + 1];
    // With more than ten columns a pair may pass 10000; both widths stay in
    // the range a panel override accepts.
    long long left = std::clamp<long long>(widths[index] + delta, kMinColumnWidth, pair - kMinColumnWidth);
    left = std::clamp<long long>(left, kMinColumnWidth, kMaxColumnWidth);
    const long long right = std::clamp<long long>(pair - left, kMinColumnWidth, kMaxColumnWidth);
    scope.savePanelWidth(windowsTableColumnPanelId(storageKey, index), index, static_cast<int>(left));
    scope.savePanelWidth(windowsTableColumnPanelId(storageKey, index + 1), index + 1, static_cast<int>(right));
}

void resetWindowsTableColumns(LayoutPanelScope& scope, const std::string& storageKey, int columnCount) {
    for (int i = 0; i < columnCount; ++i)
        scope.savePanelWidth(windowsTableColumnPanelId(storageKey, i), i, kMaxColumnWidth);
}

}  // namespace nurv
