// The booking card: its status, payment, time, tariff and sync texts, the
// row's icon and tone, and the dialog with its close action.

#include "rentals/screens/card/booking_card_dialog.h"
#include "rentals/screens/card/rental_card_rules.h"

#include "local_time.h"
#include "ui/kit/data_list_view.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui_screenshots.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include "support/async_test.h"

namespace nurv {
namespace {

// The full booking that the tests start from. It is returned by value, so a test may change its
// copy without touching the others.
BookingRecord cardBooking() {
    BookingRecord b;
    // The id is negative, and the texts show it without the sign: -17 is printed as #17.
    b.id = -17;
    b.inventory_name = "Stels Navigator 500";
    b.point_name = "Набережная";
    b.customer_name = "Орлова Мария";
    b.customer_phone = "+7 916 555-12-40";
    b.status = "reserved";
    // The times are plain local texts without a zone. That is why the tests give the present
    // moment through localAt: 15:00 is an hour after this start, 9:00 is five hours before it.
    b.start_time = "2026-05-10T14:00:00";
    b.end_time = "2026-05-10T16:00:00";
    b.free_cancel_until = "2026-05-10T12:00:00";
    b.tariff_type = "hourly";
    b.hours = 2;
    b.days = 0;
    b.total_price = Money::fromRoubles(1200);
    b.prepayment_amount = Money::fromRoubles(300);
    b.payment_type = "card";
    b.payment_status = "partial";
    b.comment = "Нужен детский шлем";
    return b;
}

TEST(BookingCardTest, StatusPaymentAndCardLines) {
    struct Status {
        const char* status;
        const char* localState;
        const char* text;
    };
    // The status is trimmed and compared without regard to case, so " LATE " is read as late. An
    // unknown status is shown as it came, in lower case. A pending local state goes before the
    // status: the last row is reserved but reads «очередь».
    for (const Status& s : std::vector<Status>{{"reserved", "", "бронь"},
                                               {" LATE ", "", "опоздание"},
                                               {"payment_pending", "", "ожидает"},
                                               {"activated", "", "выдано"},
                                               {"canceled", "", "отмена"},
                                               {"no_show", "", "не явился"},
                                               {"", "", "статус не указан"},
                                               {"Перенесена", "", "перенесена"},
                                               {"reserved", "pending", "очередь"}}) {
        BookingRecord b;
        b.status = s.status;
        b.local_state = s.localState;
        EXPECT_EQ(bookingStatusText(b), s.text) << s.status;
    }
    const BookingRecord booking = cardBooking();
    EXPECT_EQ(bookingPaymentSummary(booking),
              "сумма 1\u00a0200\u00a0₽ · предоплата 300\u00a0₽ · Карта · частично");
    BookingRecord bare;
    // With the payment status emptied too, no part of the summary is left. The result is then an
    // empty text, while the time line below gives a dash.
    bare.payment_status.clear();
    EXPECT_EQ(bookingPaymentSummary(bare), "");
    EXPECT_EQ(bookingNumberText(booking), "Бронь #17");
    EXPECT_EQ(bookingCardTitle(booking), QStringLiteral("Карточка брони #17"));
    EXPECT_EQ(bookingCardTimeLine(booking), "старт 10.05 14:00 · до 10.05 16:00 · бесплатная отмена до 10.05 12:00");
    EXPECT_EQ(bookingCardTimeLine(bare), "-");
    EXPECT_EQ(bookingCardTariffLine(booking), "hourly · 2 ч");
    EXPECT_EQ(bookingCardSyncLine(booking), "синхронизировано");
    // A local state that is set is shown by its raw code after «очередь»; without one the booking
    // counts as synchronised.
    bare.local_state = "pending";
    EXPECT_EQ(bookingCardSyncLine(bare), "очередь: pending");
}

TEST(BookingCardTest, TheRowTakesItsToneFromCancelledBeforeLate) {
    const AppColors& colors = currentAppColors();
    const Instant now = testing::localAt(2026, 5, 10, 15, 0);
    BookingRecord booking = cardBooking();
    EXPECT_EQ(bookingCardRow(booking, now).accent, colors.danger);  // late: the start has passed
    booking.status = "cancelled";
    // The start is still an hour in the past, so this booking would also count as late. Testing
    // for late first would keep the danger colour here.
    EXPECT_EQ(bookingCardRow(booking, now).accent, colors.warning);
    booking.status = "reserved";
    // The same reserved booking seen at 9:00, before its start, is neither late nor cancelled and
    // takes the ordinary colour.
    EXPECT_EQ(bookingCardRow(booking, testing::localAt(2026, 5, 10, 9, 0)).accent, colors.primary);
    // A name of spaces alone counts as missing, so the first cell falls back to the booking's
    // number.
    booking.inventory_name = " ";
    booking.customer_name.clear();
    booking.customer_phone.clear();
    const DataListRow row = bookingCardRow(booking, now);
    // Stops the test here if a cell is missing, since the lines below index all three.
    ASSERT_EQ(row.cells.size(), 3u);
    EXPECT_EQ(row.cells[0].content.text, QStringLiteral("Бронь #17"));
    EXPECT_EQ(row.cells[1].content.text, QStringLiteral("-"));
    EXPECT_EQ(row.cells[1].content.subtitle, QStringLiteral("-"));
    EXPECT_EQ(row.cells[2].content.text, QStringLiteral("бронь"));
}

TEST(BookingCardTest, TheDialogShowsTheBookingAndCloseRunsTheCloseAction) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget window;
        window.resize(1000, 800);
        registerAppPalette(&window, dark);
        // Declared before the dialog, whose close action keeps a reference to it, so the counter
        // outlives the dialog.
        int closed = 0;
        // The dialog has the window as its parent but lives on the stack. It is declared after the
        // window and so is destroyed first, which takes it off the parent's list before the parent
        // deletes its children.
        BookingCardDialog dialog(
            cardBooking(), testing::localAt(2026, 5, 10, 9, 0), [&closed] { ++closed; }, &window);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Карточка брони #17"));
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("booking-card-comment-value"))->text(),
                  QStringLiteral("Нужен детский шлем"));
        EXPECT_EQ(dialog.findChild<DataListView*>(QStringLiteral("booking-card-list"))->listModel()->rowCount(), 1);
        dialog.adjustSize();
        dialog.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&dialog));
        EXPECT_TRUE(testing::saveScreenshot(
            dialog, dark ? QStringLiteral("booking_card_dark") : QStringLiteral("booking_card_light")));
        // click() runs the connected code before it returns, so the count and the hidden dialog
        // can be checked at once, without waiting for events.
        dialog.findChild<QPushButton*>(QStringLiteral("booking-card-close"))->click();
        EXPECT_EQ(closed, 1);
        EXPECT_FALSE(dialog.isVisible());
    }
    // The theme is shared by the whole process, so the light one is put back for the tests that
    // follow.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
