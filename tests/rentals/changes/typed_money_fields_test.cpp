// The close dialog's «Сумма» against the shared table of typed texts, typed
// key by key into the dialog's own field: the amount the close submits, or
// the refusal under the field with the close held back.

#include "rentals/changes/screens/close_rental_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <string>

#include "change_dialog_shots.h"
#include "support/typed_money_cases.h"

namespace nurv::testing {
namespace {

// One rental of a single item. The payment status decides whether money was already taken, and so
// whether a lower closing sum could leave something to refund.
RentalRecord closedItem(const char* paymentStatus, double price) {
    RentalRecord r;
    r.id = 41;
    r.group_id = "r-41";
    r.client_name = "Смирнова Ольга";
    r.inventory_name = "Stels Navigator 500";
    r.price = price;
    r.payment_status = paymentStatus;
    r.payment_type = "cash";
    r.start_time = "2026-05-10T10:00:00";
    return r;
}

CloseRentalDialogInput closeInput(const char* paymentStatus, double price) {
    return closeRentalDialogInput(groupRentalItemsForClose({closedItem(paymentStatus, price)}, {}), 0, 0, {});
}

// The custom basis is clicked before the text is typed, so that the typed text and not another
// basis sets the amount.
void typeCloseAmount(CloseRentalDialog& dialog, const QString& typed) {
    changeDialogPart<QRadioButton>(dialog, "rental-close-basis-custom")->click();
    typeAmount(changeDialogPart<QLineEdit>(dialog, "rental-close-amount"), typed);
}

TEST(CloseTypedMoneyFieldsTest, TheCloseAmount) {
    for (const TypedMoneyCase& c : typedMoneyCases()) {
        // A new dialog for each case, so no text, refusal or result carries over from the one
        // before.
        CloseRentalDialog dialog(closeInput("unpaid", 1500));
        dialog.show();
        typeCloseAmount(dialog, c.typed);
        auto* submit = changeDialogPart<QPushButton>(dialog, "rental-close-submit");
        auto* refusal = changeDialogPart<QLabel>(dialog, "rental-close-amount-error");
        // A case with kopecks is a readable amount and must close. One without them must be
        // refused.
        if (c.kopecks) {
            EXPECT_FALSE(refusal->isVisible()) << c.label();
            ASSERT_TRUE(submit->isEnabled()) << c.label();
            submit->click();
            // Ends the test if there is no result, as the next line dereferences it.
            ASSERT_TRUE(dialog.closeResult()) << c.label();
            EXPECT_EQ(dialog.closeResult()->amount, c.roubles()) << c.label();
            continue;
        }
        EXPECT_TRUE(refusal->isVisible()) << c.label();
        EXPECT_EQ(refusal->text().toStdString(), c.empty() ? std::string("Введите сумму.") : kUnreadableAmountText)
            << c.label();
        EXPECT_FALSE(submit->isEnabled()) << c.label();
        // Clicking a disabled button does nothing in Qt, so this confirms that the refused text
        // gives no result by that way either.
        submit->click();
        EXPECT_FALSE(dialog.closeResult()) << c.label();
    }
}

// A paid 1 500 ₽ rental closed at a typed "1 500" closes at 1 500 with
// nothing to refund.
TEST(CloseTypedMoneyFieldsTest, AGroupedAmountOfAPaidRentalRefundsNothing) {
    CloseRentalDialog dialog(closeInput("paid", 1500));
    dialog.show();
    typeCloseAmount(dialog, QStringLiteral("1 500"));
    auto* submit = changeDialogPart<QPushButton>(dialog, "rental-close-submit");
    ASSERT_TRUE(submit->isEnabled());
    submit->click();
    ASSERT_TRUE(dialog.closeResult());
    // A reading that stopped at the blank would give 1 rouble and leave 1499 to pay back. Read
    // whole, 1500 of 1500 paid leaves no difference, hence no refund method.
    EXPECT_EQ(dialog.closeResult()->amount, 1500);
    EXPECT_EQ(dialog.closeResult()->refundMethod, std::nullopt);
}

}  // namespace
}  // namespace nurv::testing
