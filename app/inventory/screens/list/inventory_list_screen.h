#pragma once
// The inventory section's list "Инвентарь склада": the toolbar (search,
// status, category, reset, add, open, delete, move, number and QR transfer,
// local history, refresh), the counter line, the table header and the rows
// with their menu. The screen owns only its filters; the units, rentals,
// counters, busy flag and actions come from the workspace on every refresh.

#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "inventory/screens/list/inventory_list_rules.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QFont;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace nurv {

class Clock;
class DataListView;
struct WindowsTableColumn;
class WindowsTableHeader;
class EmptyStatePlaceholder;
class UiPreferenceStore;

// What the workspace hands the list on every refresh.
struct InventoryListData {
    std::vector<InventoryItemRecord> units;
    std::vector<RentalRecord> rentals;
    std::optional<InventoryItemRecord> selected;
    long long totalCount = 0;
    long long availableCount = 0;
    long long unavailableCount = 0;
    InventoryListAbilities abilities;
};

// The workspace's operations; a control whose operation is empty is not
// offered.
struct InventoryListActions {
    std::function<InventoryListData()> read;
    InventoryRowHandlers row;
    std::function<void(const InventoryItemRecord&)> onSelect;
    // A status key applied at the first showing ("free", "repair"), or empty.
    std::string initialStatusFilter;
    // The signed-in user's view preferences; none: the filters live only as
    // long as the screen.
    UiPreferenceStore* preferences = nullptr;
    const Clock* clock = nullptr;
};

// The widest the category column grows for a long category name (a longer
// one is cut and shows whole in the cell's hover hint).
inline constexpr int kInventoryCategoryColumnMostWidth = 240;
// The table's columns, shared by the header and the rows: each no narrower
// than its heading's longest word, the category than the widest of its usual
// longest name («Электровелосипеды») and the `categories` shown, over the
// child seat line, in the list's `font` (up to the bound above).
std::vector<WindowsTableColumn> inventoryTableColumns(const std::vector<std::string>& categories, const QFont& font);

class InventoryListScreen final : public QWidget {
    Q_OBJECT
public:
    explicit InventoryListScreen(InventoryListActions actions, QWidget* parent = nullptr);

    // Reads the workspace again and rebuilds the rows, the counter line and
    // the category options, keeping the filters.
    void refresh();
    const InventoryListFilters& filters() const { return filters_; }
    const std::vector<InventoryItemRecord>& rows() const { return rows_; }
    DataListView* table() const { return table_; }

private:
    void restoreInventoryListFilters();
    void saveInventoryListFilters();
    void rebuildCategories();
    void selectRow(const InventoryItemRecord& unit);
    std::optional<InventoryItemRecord> selectedRow() const;

    InventoryListActions actions_;
    InventoryListData data_;
    InventoryListFilters filters_;
    std::vector<InventoryItemRecord> rows_;
    QLabel* counter_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* status_ = nullptr;
    QComboBox* category_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* move_ = nullptr;
    QPushButton* transfer_ = nullptr;
    QPushButton* history_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    DataListView* table_ = nullptr;
    WindowsTableHeader* header_ = nullptr;
    QWidget* placeholderBox_ = nullptr;
    EmptyStatePlaceholder* placeholder_ = nullptr;
};

}  // namespace nurv
