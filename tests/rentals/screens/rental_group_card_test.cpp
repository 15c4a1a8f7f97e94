/*
 * Checks the rental group card from its texts up to the finished dialog. Payment status words are
 * tested with and without a catalogue table, then the title, headline and item blocks built from a
 * two-record group. The same group feeds the dialog tests, which click its buttons and save light
 * and dark screenshots. The label table and the dark mode are application-wide, so fixtures reset
 * them after each test that changes them.
 */
#include "rentals/screens/card/rental_group_card.h"
#include "rentals/screens/payment_status_label.h"
#include "ui/status_labels.h"
#include "ui/theme/app_colors.h"
#include "ui_screenshots.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include "support/async_test.h"

namespace nurv {
namespace {

// The second record is a copy of the first, so what isn't overwritten stays shared, including the
// deposit amount of 5000. Only its status "returned" keeps the deposit line out of the second
// item's text.
std::vector<RentalRecord> heldDepositGroup() {
    RentalRecord first;
    first.id = 1;
    first.client_name = "Иванов Пётр";
    first.client_phone = "+79161234567";
    first.point_name = "Центр";
    first.inventory_name = "Stels Navigator 500";
    first.end_time = "2026-05-01T09:00:00Z";  // 12:00 in Moscow
    first.payment_status = "paid";
    first.price = Money::fromRoubles(1200);
    first.deposit_status = "held";
    first.deposit_amount = Money::fromRoubles(5000);
    RentalRecord second = first;
    second.id = 2;
    second.inventory_name = "Шлем";
    second.end_time.reset();
    second.payment_status = "partial";
    second.price = Money::fromRoubles(150);
    second.deposit_status = "returned";
    return {first, second};
}

class PaymentStatusLabelTest : public ::testing::Test {
protected:
    void TearDown() override { setStatusLabelTable({}); }
};

TEST_F(PaymentStatusLabelTest, WordsAndCatalogueRenames) {
    // Known statuses match after trimming and lower-casing. An empty one gives the general word,
    // and an unknown one comes back in its cleaned form, so " Refunded " turns into "refunded".
    const std::pair<const char*, const char*> rows[] = {
        {"  PAID ", "оплачен"}, {"unpaid", "не оплачен"}, {"Partially_Paid", "частично"}, {"partial", "частично"},
        {"", "оплата"},         {"refunded", "refunded"}, {" Refunded ", "refunded"}};
    for (const auto& [status, expected] : rows) EXPECT_EQ(paymentStatusLabel(status), expected) << status;
    StatusLabelTable table;
    // The entry's own key is "settled"; "paid" reaches its label only through the list of aliases.
    // "unpaid" is not listed and keeps the built-in word even while the table is active.
    table.domains["payment"] = {{"settled", "Рассчитан", {"paid"}}};
    setStatusLabelTable(table);
    EXPECT_EQ(paymentStatusLabel("paid"), "оплачен");  // an inactive table is ignored
    table.active = true;
    setStatusLabelTable(table);
    EXPECT_EQ(paymentStatusLabel(" Paid "), "Рассчитан");
    EXPECT_EQ(paymentStatusLabel("unpaid"), "не оплачен");
}

TEST(RentalGroupCardTexts, BlocksOfTheRecords) {
    const std::vector<RentalRecord> records = heldDepositGroup();
    EXPECT_EQ(rentalGroupCardTitle(records[0]), QStringLiteral("Прокат · Иванов Пётр"));
    EXPECT_EQ(rentalGroupCardHeadline(records[0]), QStringLiteral("Центр · +79161234567"));
    // Amounts use non-breaking spaces between digit groups and before the rouble sign, so an
    // ordinary space in the expected text would not match.
    EXPECT_EQ(rentalGroupCardItemText(records[0]),
              QStringLiteral("Stels Navigator 500\nВозврат: 01.05 12:00\nоплачен · 1\u00A0200\u00A0₽\n"
                             "Залог: 5\u00A0000\u00A0₽"));
    EXPECT_EQ(rentalGroupCardItemText(records[1]),
              QStringLiteral("Шлем\nВозврат: не задан\nчастично · 150\u00A0₽"));
    // A stored local time stays local; text that is no time is shown as it is.
    RentalRecord local = records[1];
    // A time with Z is moved to Moscow, three hours ahead: 20:59 becomes 23:59 on the same day.
    // Without a zone 18:30 stays 18:30, and a blank text reads like a missing time.
    for (const auto& [stored, shown] : {std::pair<const char*, const char*>{"2026-05-01 18:30", "01.05 18:30"},
                                        {" 2026-12-31T20:59:00.000Z ", "31.12 23:59"},
                                        {"завтра", "завтра"},
                                        {"  ", "не задан"}}) {
        local.end_time = stored;
        EXPECT_TRUE(rentalGroupCardItemText(local).contains(QStringLiteral("Возврат: ") + QString::fromUtf8(shown)))
            << stored;
    }
}

class RentalGroupCardTest : public ::testing::Test {
protected:
    void TearDown() override { setAppDarkMode(false); }
};

TEST_F(RentalGroupCardTest, CloseAndEditAnswer) {
    RentalGroupCard card(heldDepositGroup(), true);
    card.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&card));
    EXPECT_EQ(card.width(), kRentalGroupCardWidth);
    auto* edit = card.findChild<QPushButton*>(QStringLiteral("rental-card-edit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("Изменить / продлить"));
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_EQ(card.result(), QDialog::Accepted);

    RentalGroupCard readOnly(heldDepositGroup(), false);
    readOnly.show();
    // Without the edit right the button is not created at all, rather than shown disabled.
    EXPECT_EQ(readOnly.findChild<QPushButton*>(QStringLiteral("rental-card-edit")), nullptr);
    QTest::mouseClick(readOnly.findChild<QPushButton*>(QStringLiteral("rental-card-close")), Qt::LeftButton);
    EXPECT_EQ(readOnly.result(), QDialog::Rejected);
}

TEST_F(RentalGroupCardTest, ScreenshotsWithAHeldDeposit) {
    for (const bool dark : {false, true}) {
        // The mode is set before the card is built, so its widgets are created under the theme
        // being captured.
        setAppDarkMode(dark);
        RentalGroupCard card(heldDepositGroup(), true);
        card.resize(kRentalGroupCardWidth, 420);
        card.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&card));
        // Item 0 is the record with the held deposit, the one whose text must contain the deposit
        // line.
        const auto* text = card.findChild<QLabel*>(QStringLiteral("rental-card-item-text-0"));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->text().contains(QStringLiteral("Залог: ")));
        EXPECT_TRUE(testing::saveScreenshot(
            card, dark ? QStringLiteral("rental_group_card_dark") : QStringLiteral("rental_group_card_light")));
    }
}

}  // namespace
}  // namespace nurv
