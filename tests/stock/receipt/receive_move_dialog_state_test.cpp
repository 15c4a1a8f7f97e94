/*
 * Checks how the receipt and move dialog fills itself on opening and which points it offers as a
 * target. A small fixed set of points, one of them without a server id, and a part placed at a
 * point go into the state functions, and the resulting points are compared by id. A target must
 * have a server id and must not be the part's own point. The last test pins down when two points
 * count as the same.
 */
#include "stock/receipt/receive_move_dialog_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

std::vector<std::int64_t> ids(const std::vector<RentalPoint>& points) {
    std::vector<std::int64_t> out;
    for (const RentalPoint& point : points) out.push_back(point.id);
    return out;
}

const std::vector<RentalPoint> kPoints = {
    {1, "Центр", std::nullopt},  // no server id
    {2, "Парк", std::string("5e5e5e5e-0000-4000-8000-000000000002")},
    {3, " Набережная ", std::string("5e5e5e5e-0000-4000-8000-000000000003")},
};

PartStockRecord partAt(std::optional<std::int64_t> pointId, const std::string& pointName) {
    PartStockRecord part;
    part.name = "Цепь";
    part.point_id = pointId;
    part.point_name = pointName;
    return part;
}

TEST(ReceiveMoveDialog, TheOpeningStateOfEachMode) {
    const ReceiveMoveDialogState receipt =
        openReceiveMoveDialogState(ReceiveMoveMode::receipt, partAt(2, "Парк"), kPoints, {partAt(2, "Парк")});
    EXPECT_EQ(receipt.quantityInput, "1");
    EXPECT_EQ(receipt.reasonInput, "Поступление товара");
    EXPECT_EQ(receipt.commentInput, "");
    EXPECT_EQ(receipt.searchIndex.entries.size(), 1U);
    // Point 1 drops out for want of a server id and point 2 as the part's own, so 3 is left and
    // comes preselected.
    EXPECT_EQ(ids(receipt.targetPoints), (std::vector<std::int64_t>{3}));
    ASSERT_TRUE(receipt.targetPoint.has_value());
    EXPECT_EQ(receipt.targetPoint->id, 3);
    const ReceiveMoveDialogState transfer =
        openReceiveMoveDialogState(ReceiveMoveMode::transfer, std::nullopt, kPoints, {});
    EXPECT_EQ(transfer.reasonInput, "");
    EXPECT_TRUE(transfer.targetPoints.empty());
    EXPECT_FALSE(transfer.targetPoint.has_value());
}

TEST(ReceiveMoveDialog, TargetPointsByThePartsOwnPoint) {
    ReceiveMoveDialogState dialog;
    dialog.points = kPoints;
    // A part of the point without a server id lists every other point with one.
    EXPECT_EQ(ids(receiveMoveTargetPoints(dialog, partAt(1, "Центр"))), (std::vector<std::int64_t>{2, 3}));
    // Found by its name when the id finds none.
    EXPECT_EQ(ids(receiveMoveTargetPoints(dialog, partAt(42, " набережная"))), (std::vector<std::int64_t>{2}));
    EXPECT_TRUE(receiveMoveTargetPoints(dialog, partAt(std::nullopt, "")).empty());
    EXPECT_TRUE(receiveMoveTargetPoints(dialog, partAt(std::nullopt, "Склад")).empty());
    EXPECT_TRUE(receiveMoveTargetPoints(dialog, std::nullopt).empty());
}

TEST(ReceiveMoveDialog, SamePoints) {
    EXPECT_TRUE(isSameReceiveMovePoint({1, "А", std::string("x")}, {2, "Б", std::string(" x ")}));
    EXPECT_FALSE(isSameReceiveMovePoint({1, "А", std::string("x")}, {2, "А", std::string("y")}));
    // With a server id on one side only, the equal local id 4 decides, whatever the names.
    EXPECT_TRUE(isSameReceiveMovePoint({4, "А", std::nullopt}, {4, "Б", std::string("y")}));
    // Neither side has a server id and 0 differs from 5, so the names decide, matched once trimmed
    // and case-folded, Cyrillic letters included.
    EXPECT_TRUE(isSameReceiveMovePoint({0, " Парк", std::nullopt}, {5, "парк ", std::nullopt}));
}

}  // namespace
}  // namespace nurv
