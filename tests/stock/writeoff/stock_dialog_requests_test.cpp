/*
 * Checks the state behind the part write-off and inventory move dialogs without showing a window.
 * An open function builds the state, the tests edit its fields or call the choose and pick
 * functions, and submit returns either a request or nothing with errorText set. One state is
 * carried through several steps, so what a step leaves behind is part of the next one's input.
 */
#include "stock/writeoff/stock_dialog_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

PartStockRecord partWith(std::int64_t quantity) {
    PartStockRecord part;
    part.id = 4;
    part.name = "Цепь";
    part.quantity = quantity;
    return part;
}

InventoryItemRecord bikeNamed(std::int64_t id, const std::string& name) {
    InventoryItemRecord bike;
    bike.id = id;
    bike.name = name;
    return bike;
}

TEST(PartWriteOffDialog, TheChecksRunInOrder) {
    // The quantity is prefilled with 1, or with 0 when there is nothing to write off.
    EXPECT_EQ(openPartWriteOffDialogState(partWith(0)).quantityInput, "0");
    PartWriteOffDialogState dialog = openPartWriteOffDialogState(partWith(3));
    EXPECT_EQ(dialog.quantityInput, "1");
    EXPECT_EQ(dialog.reasonKind, "Брак");
    struct Case {
        const char* quantity;
        const char* description;
        const char* reason;
        std::string error;
    };
    // Some rows break several rules at once to fix which one is reported. The first also lacks a
    // description and a bike, yet the quantity is named. 9223372036854775807 is above the stock of
    // 3 too, but the bound comes first; the 20-digit number does not fit 64 bits and must give the
    // same text, not a parsing error.
    const std::vector<Case> cases = {
        {"0", "", "Наш велосипед", "Укажите количество больше нуля."},
        {"4", "", "Брак", "Нельзя списать больше, чем есть на остатке (3)."},
        {"9223372036854775807", "", "Брак", "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000."},
        {"99999999999999999999", "", "Брак", "Количество не может быть больше 1\u00a0000\u00a0000\u00a0000."},
        {"2", " ", "Наш велосипед", "Опишите причину списания."},
        {"2", "Стёрлась", "Наш велосипед", "Выберите велосипед для списания."},
    };
    for (const Case& c : cases) {
        dialog.quantityInput = c.quantity;
        dialog.descriptionInput = c.description;
        dialog.reasonKind = c.reason;
        EXPECT_FALSE(submitPartWriteOff(dialog).has_value()) << c.quantity;
        EXPECT_EQ(dialog.errorText, c.error) << c.quantity;
    }
    // The last case left quantity 2 and a description in place, so the reason is all that changes:
    // "Брак" needs no bike.
    dialog.reasonKind = "Брак";
    const std::optional<PartWriteOffRequest> reject = submitPartWriteOff(dialog);
    ASSERT_TRUE(reject.has_value()) << dialog.errorText;
    EXPECT_EQ(reject->description, "Стёрлась");
    EXPECT_FALSE(reject->bike.has_value());
}

TEST(PartWriteOffDialog, TheBikeFollowsTheReasonChoice) {
    PartWriteOffDialogState dialog = openPartWriteOffDialogState(partWith(2));
    dialog.descriptionInput = "Поставили на прокатный";
    // The result tells the caller whether to open the bike picker.
    EXPECT_TRUE(choosePartWriteOffReason(dialog, "Наш велосипед")) << "the picker opens at once";
    pickPartWriteOffBike(dialog, bikeNamed(7, "Stels 7"));
    pickPartWriteOffBike(dialog, std::nullopt);  // closed without a choice
    ASSERT_TRUE(dialog.bike.has_value());
    EXPECT_EQ(dialog.bike->id, 7);
    const std::optional<PartWriteOffRequest> request = submitPartWriteOff(dialog);
    ASSERT_TRUE(request.has_value()) << dialog.errorText;
    EXPECT_EQ(request->reasonKind, "Наш велосипед");
    EXPECT_EQ(request->bike->id, 7);
    // Planted so that the next choice of a reason can be seen to clear it.
    dialog.errorText = "старая ошибка";
    EXPECT_FALSE(choosePartWriteOffReason(dialog, "Брак"));
    EXPECT_FALSE(dialog.bike.has_value()) << "back to «Брак» forgets the bike";
    EXPECT_EQ(dialog.errorText, "");
    EXPECT_TRUE(choosePartWriteOffReason(dialog, "Наш велосипед"));
    EXPECT_FALSE(dialog.bike.has_value()) << "the picker opens with no bike preselected";
}

TEST(InventoryMoveDialog, OtherPointsAndTheReasonCheck) {
    // Point 1 is where the item stands and point 2 has a blank server id, so only 3 and 4 are
    // offered, with the first of them preselected.
    const std::vector<RentalPoint> points = {
        {1, "Центр", std::string("5e5e5e5e-0000-4000-8000-000000000001")},
        {2, "Склад", std::string("  ")},
        {3, "Парк", std::string("5e5e5e5e-0000-4000-8000-000000000003")},
        {4, "Набережная", std::string("5e5e5e5e-0000-4000-8000-000000000004")},
    };
    InventoryMoveDialogState dialog = openInventoryMoveDialogState("Stels 7", points[0], points);
    ASSERT_EQ(dialog.otherPoints.size(), 2U);
    EXPECT_EQ(dialog.otherPoints[0].id, 3);
    EXPECT_EQ(dialog.targetPoint->id, 3);
    chooseInventoryMoveTarget(dialog, "5e5e5e5e-0000-4000-8000-000000000004");
    EXPECT_EQ(dialog.targetPoint->id, 4);
    dialog.reasonInput = "  ab ";
    EXPECT_FALSE(submitInventoryMove(dialog).has_value());
    EXPECT_EQ(dialog.errorText, "Укажите причину перемещения (не менее 3 символов).");
    // Choosing the target again clears the error even though the target stays the same.
    chooseInventoryMoveTarget(dialog, "5e5e5e5e-0000-4000-8000-000000000004");
    EXPECT_EQ(dialog.errorText, "");
    // Three letters remain after trimming, which is just enough, and the request carries the
    // trimmed text.
    dialog.reasonInput = " абв ";
    const std::optional<InventoryMoveRequest> request = submitInventoryMove(dialog);
    ASSERT_TRUE(request.has_value()) << dialog.errorText;
    EXPECT_EQ(request->targetPoint.id, 4);
    EXPECT_EQ(request->reason, "абв");
    EXPECT_EQ(request->comment, "");
}

}  // namespace
}  // namespace nurv
