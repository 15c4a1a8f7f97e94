#pragma once
// The table of the repairs list: its twelve columns and the row of one
// repair (tint and accent by state, icon, the twelve cells, the menu).

#include "repairs/screens/list/repairs_list_config.h"
#include "repairs/screens/list/repairs_list_rules.h"
#include "ui/kit/data_list_row.h"
#include "ui/kit/list_table_columns.h"
#include "ui/kit/windows_table_header.h"

#include <functional>
#include <memory>
#include <vector>

namespace nurv {

inline constexpr const char* kRepairTableId = "workshop-repair-list";

// What one row of the repairs table shows: the repair and the catalogue
// prices its services and parts amounts are read with.
struct RepairTableRow {
    const RepairRecord& repair;
    const RepairCataloguePrices& prices;
};

// The repairs table: its twelve columns as data, their headings and the
// cells of every row.
ListTable<RepairTableRow>& repairListTable();
// The measured headings (the header's columns).
std::vector<WindowsTableColumn> repairTableColumns();

// The list's config at the moment a tap or a menu choice happens (none
// once the list is gone): a tap may rebuild the list before its menu opens.
using RepairsListConfigSource = std::function<std::shared_ptr<const RepairsListConfig>()>;

// The row of the repair, built from `config`; its taps and menu go to the
// config of `current`.
DataListRow buildRepairListRow(const RepairsListConfig& config, const RepairRecord& repair,
                               const RepairCataloguePrices& prices, const RepairsListConfigSource& current);

}  // namespace nurv
