// The rentals table's own column table fills a cell under every heading for
// each shape of its rows, with the colour roles on the lines they tint.

#include "local_time.h"
#include "rentals/screens/list/rental_list_rows.h"
#include "support/fake_clock.h"
#include "support/list_table_cells.h"
#include "ui/theme/app_colors.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::localAt;

// The clock of the test stands at noon on the same day, so the end decides the shape: 18:00 is
// still running, 11:00 is overdue. The group id "r-" plus the id is what a cash operation refers
// to.
RentalRecord rentalOf(std::int64_t id, const char* end, const char* paymentStatus) {
    RentalRecord r;
    r.id = id;
    r.group_id = "r-" + std::to_string(id);
    r.client_name = "Клиент " + std::to_string(id);
    r.client_phone = "+79990000000";
    r.point_name = "Центр";
    r.start_time = std::string("2026-05-10T10:00:00");
    r.end_time = std::string(end);
    r.price = Money::fromRoubles(1200);
    r.payment_type = "cash";
    r.payment_status = paymentStatus;
    return r;
}

// One row to draw together with the colours it should get. An empty role means the cell must carry
// no colour of its own, which is checked as strictly as a set one.
struct RentalShape {
    std::string name;
    RentalRecord record;
    std::vector<CashOperationRecord> cash;
    // The expected colour roles: the status's title, the amount's subtitle
    // and the payment's title.
    std::optional<AppColorRole> status;
    std::optional<AppColorRole> surcharge;
    std::optional<AppColorRole> payment;
};

std::vector<RentalShape> rentalShapes() {
    std::vector<RentalShape> shapes;
    shapes.push_back({"a running paid rental",
                      rentalOf(1, "2026-05-10T18:00:00", "paid"),
                      {},
                      std::nullopt,
                      std::nullopt,
                      &AppColors::success});
    // Due at 11:00 and not closed by noon, so the status is tinted as danger, while the payment
    // stays a success because the rental itself is paid.
    RentalRecord held = rentalOf(2, "2026-05-10T11:00:00", "paid");
    held.deposit_status = "held";
    held.deposit_amount = Money::fromRoubles(3000);
    held.deposit_method = "cash";
    held.has_card = true;
    shapes.push_back(
        {"an overdue rental holding a cash deposit", held, {}, &AppColors::danger, std::nullopt, &AppColors::success});
    CashOperationRecord surcharge;
    surcharge.id = 30;
    surcharge.category = "Доплата за прокат";
    surcharge.amount = Money::fromKopecks(50000);
    surcharge.entity_type = "rental";
    // Ties the operation to the third rental through its group id; with another id the amount
    // would get no tinted subtitle.
    surcharge.entity_id = "r-3";
    shapes.push_back({"an unpaid rental with a surcharge",
                      rentalOf(3, "2026-05-10T18:00:00", "unpaid"),
                      {surcharge},
                      std::nullopt,
                      &AppColors::warning,
                      &AppColors::danger});
    RentalRecord partial = rentalOf(4, "2026-05-10T18:00:00", "partial");
    // Marks the record as not yet sent. The status is still expected without a tint, so only the
    // partial payment brings a colour.
    partial.local_state = "pending";
    shapes.push_back({"a partly paid rental saved here", partial, {}, std::nullopt, std::nullopt, &AppColors::warning});
    RentalRecord finished = rentalOf(5, "2026-05-10T11:00:00", "paid");
    finished.status = "closed";
    finished.closed_at = std::string("2026-05-10T11:05:00");
    finished.client_name.clear();
    finished.point_name.clear();
    // The end is removed as well as the client and the point, so the row has to fill those cells
    // without them. Being closed, it gets no overdue tint.
    finished.end_time.reset();
    shapes.push_back({"a finished rental without client, point or end",
                      finished,
                      {},
                      std::nullopt,
                      std::nullopt,
                      &AppColors::success});
    return shapes;
}

// Looks a column up by key, so the tests do not depend on the order of columns. An unknown key is
// recorded as a failure and 0 is returned, since a function with a result cannot use a fatal
// assertion.
std::size_t columnOf(const std::string& key) {
    const auto& columns = rentalListTable().columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].key.toStdString() == key) return i;
    ADD_FAILURE() << "no column " << key;
    return 0;
}

TEST(RentalListColumns, EveryColumnGivesACellForEachShapeOfRow) {
    const testing::FakeClock clock(localAt(2026, 5, 10, 12, 0));
    for (const RentalShape& shape : rentalShapes()) {
        const RentalGroup group{{shape.record}};
        RentalCashIndex cash;
        // The index is filled before the row is made. The row keeps only pointers, so the group
        // and the index must outlive it, which the loop body ensures.
        cash.update(shape.cash);
        const RentalTableRow row{&group, &cash, clock.now(), nullptr};
        testing::expectEveryColumnGivesACell(rentalListTable(), row, shape.name);

        const std::vector<DataListCell> cells = rentalListTable().cells(row);
        // Fatal on purpose: the cells are indexed by column position below, which is valid only
        // while both have the same length.
        ASSERT_EQ(cells.size(), rentalListTable().columns().size());
        const AppColors& colors = currentAppColors();
        // A role is a pointer to a member of the theme's colours, so it is resolved against the
        // current theme here, and no role becomes no colour.
        const auto colourOf = [&](std::optional<AppColorRole> role) {
            return role ? std::optional<QColor>(colors.*(*role)) : std::nullopt;
        };
        EXPECT_EQ(cells[columnOf("status")].content.color, colourOf(shape.status)) << shape.name;
        EXPECT_EQ(cells[columnOf("sum")].content.subtitleColor, colourOf(shape.surcharge)) << shape.name;
        // The surcharge tints the subtitle alone; the amount above it stays plain in each shape.
        EXPECT_EQ(cells[columnOf("sum")].content.color, std::nullopt) << shape.name;
        EXPECT_EQ(cells[columnOf("payment")].content.color, colourOf(shape.payment)) << shape.name;
    }
    InventoryItemRecord bike;
    bike.id = 7;
    // The other kind of row: a bike that is busy with no rental behind it, so group and cash are
    // null and the cells must not touch them.
    const RentalTableRow busy{nullptr, nullptr, clock.now(), &bike};
    testing::expectEveryColumnGivesACell(rentalListTable(), busy, "a busy bike without a name or point");
    const std::vector<DataListCell> cells = rentalListTable().cells(busy);
    ASSERT_EQ(cells.size(), rentalListTable().columns().size());
    // Without a name the bike is called by its id, so the cell is never blank.
    EXPECT_EQ(cells[columnOf("bike")].content.text, QStringLiteral("Велосипед #7"));
    EXPECT_EQ(cells[columnOf("status")].content.text, QStringLiteral("нет проката"));
    EXPECT_EQ(cells[columnOf("payment")].content.color, std::nullopt);
}

}  // namespace
}  // namespace nurv
