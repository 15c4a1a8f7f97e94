// The repairs table's own column table fills a cell under every heading for
// each shape of its rows.

#include "repairs/screens/list/repairs_list_rows.h"
#include "support/list_table_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

// Puts five shapes of repair through the table's columns and expects a cell under every heading.
// repairOf fills in the client, bike, names and price, and the test varies status, payment, local
// state and closing time on top of it. The last shape is built without repairOf and has only an id
// and a status, so the columns must cope with absent names and dates.
RepairRecord repairOf(std::int64_t id, const char* status) {
    RepairRecord repair;
    repair.id = id;
    repair.status = status;
    repair.created_at = std::string("2026-03-10T10:00:00");
    repair.client_name = "Кузнецов Алексей";
    repair.client_phone = "+79990000000";
    repair.bike_name = "Stels Navigator";
    repair.admin_name = "Мастер";
    repair.point_name = "Центр";
    repair.service_names = "Настройка, Смазка цепи";
    repair.price = Money::fromKopecks(150000);
    return repair;
}

TEST(RepairsListColumns, EveryColumnGivesACellForEachShapeOfRow) {
    std::vector<std::pair<std::string, RepairRecord>> shapes;
    shapes.emplace_back("an open unpaid repair", repairOf(1, "in_progress"));
    RepairRecord ready = repairOf(2, "ready");
    ready.payment_status = "paid";
    ready.payment_type = "card";
    shapes.emplace_back("a ready paid repair", ready);
    RepairRecord queued = repairOf(3, "in_progress");
    // The status equals the first shape's; the local state alone makes this a different shape.
    queued.local_state = "pending";
    shapes.emplace_back("a repair saved here", queued);
    RepairRecord cancelled = repairOf(4, "cancelled");
    cancelled.closed_at = std::string("2026-03-10T11:00:00");
    shapes.emplace_back("a cancelled repair", cancelled);
    RepairRecord bare;
    bare.id = 5;
    bare.status = "issued";
    shapes.emplace_back("an issued repair with nothing else known", bare);
    // No catalogue price is supplied to any of the rows.
    const RepairCataloguePrices prices;
    for (const auto& [name, repair] : shapes)
        testing::expectEveryColumnGivesACell(repairListTable(), RepairTableRow{repair, prices}, name);
}

}  // namespace
}  // namespace nurv
