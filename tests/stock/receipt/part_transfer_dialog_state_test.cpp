/*
 * Checks the state behind the dialog for receiving a part or moving it to another point, without
 * opening a window. Opening the state fills the defaults and the possible target points; picking a
 * part or editing the picker text updates the choice; submitting either returns a result or leaves
 * an error text in the state. The tests follow that path and also check the helpers that list
 * targets, compare points and search parts.
 */
#include "stock/receipt/part_transfer_dialog_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

// Keeps the order, so the comparisons below also check the order in which points are listed.
std::vector<std::int64_t> ids(const std::vector<RentalPoint>& points) {
    std::vector<std::int64_t> out;
    for (const RentalPoint& point : points) out.push_back(point.id);
    return out;
}

// Shared by the tests below. The first point can never be a target, since a target needs a server
// id, and the spaces around the third name test that names are compared trimmed.
const std::vector<RentalPoint> kPoints = {
    {1, "Центр", std::nullopt},  // no server id
    {2, "Парк", std::string("5e5e5e5e-0000-4000-8000-000000000002")},
    {3, " Набережная ", std::string("5e5e5e5e-0000-4000-8000-000000000003")},
};

// Takes the id and the name separately so that they can disagree or be missing, which is what the
// lookup of a part's own point has to cope with.
PartStockRecord partAt(std::optional<std::int64_t> pointId, const std::string& pointName) {
    PartStockRecord part;
    part.name = "Цепь";
    part.point_id = pointId;
    part.point_name = pointName;
    return part;
}

TEST(ReceiveMoveDialog, TheOpeningStateOfEachMode) {
    const PartTransferDialogState receipt =
        openPartTransferDialogState(PartTransferDialogKind::receipt, partAt(2, "Парк"), kPoints, {partAt(2, "Парк")});
    EXPECT_EQ(receipt.quantityInput, "1");
    EXPECT_EQ(receipt.reasonInput, "Поступление товара");
    EXPECT_EQ(receipt.commentInput, "");
    EXPECT_EQ(receipt.searchIndex.entries.size(), 1U);
    // The part is at point 2 and point 1 has no server id, which leaves 3. It is then preselected
    // as the target.
    EXPECT_EQ(ids(receipt.targetPoints), (std::vector<std::int64_t>{3}));
    ASSERT_TRUE(receipt.targetPoint.has_value());
    EXPECT_EQ(receipt.targetPoint->id, 3);
    const PartTransferDialogState transfer =
        openPartTransferDialogState(PartTransferDialogKind::transfer, std::nullopt, kPoints, {});
    // A move has no default reason, unlike a receipt, so the user has to give one. Without a part
    // there is no starting point, and the target list stays empty.
    EXPECT_EQ(transfer.reasonInput, "");
    EXPECT_TRUE(transfer.targetPoints.empty());
    EXPECT_FALSE(transfer.targetPoint.has_value());
}

TEST(ReceiveMoveDialog, TargetPointsByThePartsOwnPoint) {
    PartTransferDialogState dialog;
    dialog.points = kPoints;
    // A part of the point without a server id lists every other point with one.
    EXPECT_EQ(ids(receiveMoveTargetPoints(dialog, partAt(1, "Центр"))), (std::vector<std::int64_t>{2, 3}));
    // Found by its name when the id finds none.
    EXPECT_EQ(ids(receiveMoveTargetPoints(dialog, partAt(42, " набережная"))), (std::vector<std::int64_t>{2}));
    // If neither id nor name leads to a known point, nothing is offered, rather than every point.
    EXPECT_TRUE(receiveMoveTargetPoints(dialog, partAt(std::nullopt, "")).empty());
    EXPECT_TRUE(receiveMoveTargetPoints(dialog, partAt(std::nullopt, "Склад")).empty());
    EXPECT_TRUE(receiveMoveTargetPoints(dialog, std::nullopt).empty());
}

TEST(ReceiveMoveDialog, SamePoints) {
    // Equal server ids decide, after trimming, even though the local ids and names differ.
    EXPECT_TRUE(isSameReceiveMovePoint({1, "А", std::string("x")}, {2, "Б", std::string(" x ")}));
    // Different server ids mean different points, whatever the shared name suggests.
    EXPECT_FALSE(isSameReceiveMovePoint({1, "А", std::string("x")}, {2, "А", std::string("y")}));
    // One side has no server id, so the equal local ids decide.
    EXPECT_TRUE(isSameReceiveMovePoint({4, "А", std::nullopt}, {4, "Б", std::string("y")}));
    // No server ids and no matching local ids: the names decide, ignoring spaces and case.
    EXPECT_TRUE(isSameReceiveMovePoint({0, " Парк", std::nullopt}, {5, "парк ", std::nullopt}));
}

}  // namespace
}  // namespace nurv

namespace nurv {
namespace {

// Sits at point 2, so among kPoints its single target is point 3. The SKU is built from the id,
// which lets a search single out one part.
PartStockRecord stockPart(std::int64_t id, const std::string& name, std::int64_t quantity) {
    PartStockRecord part;
    part.id = id;
    part.name = name;
    part.sku = "SK-" + std::to_string(id);
    part.point_id = 2;
    part.point_name = "Парк";
    part.quantity = quantity;
    return part;
}

TEST(PartTransferDialog, ThePickersTextsAndMatches) {
    PartStockRecord tube = stockPart(1, " Камера 26 ", 3);
    EXPECT_EQ(partPickerDisplayText(tube), "Камера 26 · SK-1 · Парк");
    // stockPart sets nothing that reads «Колёса», so that piece comes from a default.
    EXPECT_EQ(partPickerMatchDetails(tube), "SK-1 · Колёса · Парк · остаток 3");
    tube.name = "";
    tube.sku = "";
    // An empty name gets a placeholder, while an empty SKU is left out together with its
    // separator.
    EXPECT_EQ(partPickerDisplayText(tube), "Без названия · Парк");
    std::vector<PartStockRecord> parts;
    for (int i = 1; i <= 15; ++i) parts.push_back(stockPart(i, "Спица " + std::to_string(i), 1));
    PartTransferDialogState dialog =
        openPartTransferDialogState(PartTransferDialogKind::receipt, std::nullopt, kPoints, parts);
    const std::vector<const PartStockRecord*> first = partPickerMatches(dialog);
    ASSERT_EQ(first.size(), 12U) << "an empty text offers the first 12 in list order";
    EXPECT_EQ(first[0]->id, 1);
    EXPECT_EQ(first[11]->id, 12);
    // Part 14 lies beyond the first 12, so finding it shows that the text is matched against the
    // whole list before the limit applies.
    editPartPickerText(dialog, "SK-14");
    ASSERT_EQ(partPickerMatches(dialog).size(), 1U);
    EXPECT_EQ(partPickerMatches(dialog)[0]->id, 14);
}

TEST(PartTransferDialog, AnExtraLetterDropsTheChoiceAndTheChecksRunInOrder) {
    const std::vector<PartStockRecord> parts = {stockPart(1, "Цепь", 3)};
    PartTransferDialogState dialog =
        openPartTransferDialogState(PartTransferDialogKind::transfer, std::nullopt, kPoints, parts);
    EXPECT_FALSE(submitPartTransferDialog(dialog).has_value());
    EXPECT_EQ(dialog.errorText, "Выберите запчасть из списка.");
    // Choosing a part clears the old error and preselects the first target.
    choosePartTransferPart(dialog, parts[0]);
    EXPECT_EQ(dialog.errorText, "");
    ASSERT_TRUE(dialog.targetPoint.has_value());
    EXPECT_EQ(dialog.targetPoint->id, 3);
    // Once the text no longer matches the chosen part, the choice and its target are dropped.
    // Otherwise the dialog could submit a part other than the one displayed.
    editPartPickerText(dialog, dialog.pickerText + "ь");
    EXPECT_FALSE(dialog.selectedPart.has_value());
    EXPECT_FALSE(dialog.targetPoint.has_value());
    EXPECT_FALSE(submitPartTransferDialog(dialog).has_value());
    EXPECT_EQ(dialog.errorText, "Выберите запчасть из списка.");

    choosePartTransferPart(dialog, parts[0]);
    struct Case {
        const char* quantity;
        const char* reason;
        std::string error;
    };
    // The first four rows have a good reason, so the quantity is what fails. The fourth asks for 5
    // of the 3 in stock. In the last, " ab  " is two characters after trimming, one short.
    const std::vector<Case> cases = {
        {"0", "Переезд", "Укажите количество больше нуля."},
        {"", "Переезд", "Укажите количество больше нуля."},
        {"2a", "Переезд", "Укажите количество целым числом больше нуля."},
        {"5", "Переезд", "Количество должно быть от 1 до 3."},
        {"3", " ab  ", "Укажите причину (не менее 3 символов)."},
    };
    for (const Case& c : cases) {
        dialog.quantityInput = c.quantity;
        dialog.reasonInput = c.reason;
        EXPECT_FALSE(submitPartTransferDialog(dialog).has_value()) << c.quantity;
        EXPECT_EQ(dialog.errorText, c.error) << c.quantity;
    }
    // Three letters after trimming are enough. The quantity is still "3" from the last case, so
    // moving the entire stock is allowed.
    dialog.reasonInput = " абв ";
    dialog.commentInput = "  ";
    const std::optional<PartTransferDialogResult> result = submitPartTransferDialog(dialog);
    ASSERT_TRUE(result.has_value()) << dialog.errorText;
    EXPECT_EQ(result->quantity, 3);
    EXPECT_EQ(result->reason, "абв");
    EXPECT_EQ(result->comment, "");
    EXPECT_EQ(result->targetPoint->id, 3);

    // No point but the part's own has a server id: no target.
    const std::vector<RentalPoint> lonely = {{2, "Парк", std::string("5e5e5e5e-0000-4000-8000-000000000002")},
                                             {3, "Склад", std::nullopt}};
    PartTransferDialogState noTarget =
        openPartTransferDialogState(PartTransferDialogKind::transfer, parts[0], lonely, parts);
    // Filled in so that the missing target is what stops the submit and not the reason.
    noTarget.reasonInput = "Переезд";
    EXPECT_FALSE(submitPartTransferDialog(noTarget).has_value());
    EXPECT_EQ(noTarget.errorText, "Выберите доступную точку назначения.");
    // A receipt needs no target.
    PartTransferDialogState receipt =
        openPartTransferDialogState(PartTransferDialogKind::receipt, parts[0], lonely, parts);
    EXPECT_EQ(receipt.pickerText, "Цепь · SK-1 · Парк");
    // More than the 3 in stock, which would stop a move but not a receipt.
    receipt.quantityInput = "5";
    ASSERT_TRUE(submitPartTransferDialog(receipt).has_value()) << receipt.errorText;
}

// A receipt or a move above what a stock may hold is refused in the dialog,
// the largest whole number and a run of digits beyond it alike.
TEST(PartTransferDialog, QuantitiesAboveTheBoundAreRefused) {
    // The second part is 5 below the bound, so a receipt of 5 fits exactly and 6 does not.
    const std::vector<PartStockRecord> parts = {stockPart(1, "Цепь", 3), stockPart(2, "Спица", kMaxStockQuantity - 5)};
    struct Case {
        PartTransferDialogKind kind;
        // Index into the parts above.
        std::size_t part;
        const char* quantity;
        std::string error;  // empty: accepted
    };
    const auto receipt = PartTransferDialogKind::receipt;
    // With 3 in stock, 999,999,997 reaches the bound exactly and passes; 999,999,998 is a valid
    // quantity but makes 1,000,000,001, so the message is about the stock. The 23-digit number and
    // the one just below the 64-bit minimum do not fit an integer, yet get the same messages as
    // other too-large or negative numbers. The move is refused for the bound, not for exceeding
    // its stock of 3.
    const std::vector<Case> cases = {
        {receipt, 0, "9223372036854775807", "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000."},
        {receipt, 0, "99999999999999999999999", "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000."},
        {receipt, 0, "1000000001", "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000."},
        {receipt, 0, "999999997", ""},
        {receipt, 0, "999999998", "Остаток не может быть больше 1\u00a0000\u00a0000\u00a0000."},
        {receipt, 1, "5", ""},
        {receipt, 1, "6", "Остаток не может быть больше 1\u00a0000\u00a0000\u00a0000."},
        {receipt, 0, "-9223372036854775809", "Укажите количество больше нуля."},
        {PartTransferDialogKind::transfer, 0, "9223372036854775807",
         "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000."},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so an error from one cannot pass for the result of the next.
        PartTransferDialogState dialog = openPartTransferDialogState(c.kind, parts[c.part], kPoints, parts);
        dialog.quantityInput = c.quantity;
        dialog.reasonInput = "Поставка";
        const std::optional<PartTransferDialogResult> result = submitPartTransferDialog(dialog);
        // A result and an error text exclude each other: an accepted case must also leave the
        // error empty.
        EXPECT_EQ(result.has_value(), c.error.empty()) << c.quantity;
        EXPECT_EQ(dialog.errorText, c.error) << c.quantity;
    }
}

}  // namespace
}  // namespace nurv
