#pragma once
// The rows of the rentals list: one table row per rental with its tint,
// leading icon, cells, taps and menu, and the row of an occupied bike while
// no rental records exist.

#include "core/base/instant.h"
#include "rentals/operations/rules/rental_cash_index.h"
#include "rentals/screens/list/rentals_screen_config.h"
#include "ui/kit/data_list_row.h"
#include "ui/kit/list_table_columns.h"
#include "ui/kit/windows_table_header.h"

#include <memory>
#include <vector>

namespace nurv {

inline constexpr const char* kRentalTableId = "table_1_3_4_2_2_2_2_2_2";

// What one row of the rentals table shows: a rental group with the cash
// index and the moment it is read at, or a bike that is out while no rental
// record exists (`busyBike`, its other cells dashes). Exactly one of
// `group` and `busyBike` is set; the pointers live while the row is built.
struct RentalTableRow {
    const RentalGroup* group = nullptr;
    const RentalCashIndex* cash = nullptr;
    Instant now;
    const InventoryItemRecord* busyBike = nullptr;
};

// The rentals table: its nine columns as data, their headings and the cells
// of every row.
ListTable<RentalTableRow>& rentalListTable();
// The measured headings (the header's columns).
std::vector<WindowsTableColumn> rentalTableColumns();

enum class RentalRowTint { overdue, unpaid, savedLocally, finished, running };
RentalRowTint rentalRowTint(const RentalGroup& group, const Instant& now);
struct RentalTintColors {
    QColor background;
    QColor selected;
    QColor border;
};
RentalTintColors rentalTintColors(RentalRowTint tint);

// "HH:MM" over "DD.MM" of a stored time; "--:--" and "--.--" when it does
// not read.
CellContent rentalDateCellContent(const std::optional<std::string>& text);
// The payment state word of the record: "Частично оплачен", "Оплачен" or
// "Не оплачен".
QString rentalPaymentStateText(const RentalRecord& record);

// A rental whose cash deposit is held takes the taller row, for the deposit
// line under its status.
bool rentalListRowIsTall(const RentalGroup& group);
inline constexpr double kRentalTallRowHeight = 64;

// The row's callbacks share the config.
DataListRow buildRentalListRow(const std::shared_ptr<const RentalsScreenConfig>& config, const RentalGroup& group,
                               const RentalCashIndex& cash, const Instant& now);
DataListRow buildBusyBikeRow(const InventoryItemRecord& bike);

}  // namespace nurv
