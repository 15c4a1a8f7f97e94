// The new booking's prepayment against the shared table of typed amounts,
// typed key by key into the form's own field: «Создать бронь» answers the
// amount read, or the refusal stands under the field and nothing is
// answered (an amount the form cannot read is never a booking without a
// prepayment).

#include "bookings/screens/new_booking_dialog.h"
#include "rentals/screens/booking_form/booking_form_rules.h"
#include "rentals/screens/initial/booking_initial_state.h"

#include "category_registry_fixture.h"
#include "new_booking_form_fixture.h"
#include "support/fake_clock.h"
#include "support/typed_money_cases.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nurv {
namespace {

using Answer = std::shared_ptr<std::optional<std::optional<BookingFormResult>>>;

QCoro::Task<void> runForm(BookingFormState state, BookingFormContext context, BookingFormDialogs dialogs, Clock* clock,
                          Answer out) {
    *out = co_await openNewBookingDialog(QPointer<QWidget>(), std::move(state), std::move(context), std::move(dialogs),
                                         {}, clock);
}

// «Закрыть» of the question the form asks before it drops what was typed.
void answerCloseQuestion() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() != QStringLiteral("booking-form-close-question") || !top->isVisible()) continue;
        for (QPushButton* button : top->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Закрыть")) button->click();
    }
}

TEST(NewBookingPrepaymentFieldTest, ThePrepaymentIsReadOrRefusedUnderTheField) {
    testing::ScopedCategoryRegistry registry(testing::sampleRegistry());
    for (const testing::TypedMoneyCase& c : testing::typedMoneyCases()) {
        // An empty prepayment is no prepayment; anything else unreadable is refused.
        const bool accepted = c.kopecks.has_value() || c.empty();
        testing::FakeClock clock;
        ClientRecord client;
        client.id = 5;
        client.last_name = "Иванов";
        client.first_name = "Пётр";
        InventoryItemRecord bike;
        bike.id = 1;
        bike.name = "Stels Navigator";
        bike.category = "adult";
        bike.status = "free";
        bike.local_ref = "b0000000-0000-4000-8000-000000000001";
        NewBookingFormInputs inputs;
        inputs.clients = {client};
        inputs.client = client;
        inputs.bikes = {bike};
        inputs.start = clock.now();
        inputs.paymentMethod = "Наличные";
        inputs.employeeId = 3;
        Answer answer = std::make_shared<std::optional<std::optional<BookingFormResult>>>();
        static_cast<void>(runForm(initNewBookingForm(newBookingFormInitialState(inputs)), bookingFormContextOf(inputs),
                                  {}, &clock, answer));
        testing::settleNewBookingForm();
        NewBookingDialog* form = testing::shownNewBookingForm();
        ASSERT_NE(form, nullptr) << c.label();
        testing::typeAmount(form->findChild<QLineEdit*>(QStringLiteral("new-booking-prepayment")), c.typed);
        testing::settleNewBookingForm();
        auto* error = form->findChild<QLabel*>(QStringLiteral("new-booking-prepayment-error"));
        ASSERT_NE(error, nullptr);
        // The line under the field says it before anything is pressed.
        EXPECT_EQ(error->isVisible(), !accepted) << c.label();
        if (!accepted) {
            EXPECT_EQ(error->text().toStdString(), c.refusal()) << c.label();
        }
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("new-booking-create")), Qt::LeftButton);
        testing::settleNewBookingForm();
        if (accepted) {
            ASSERT_TRUE(answer->has_value() && answer->value().has_value()) << c.label();
            EXPECT_EQ(answer->value()->prepayment, Money::fromRoubles(c.kopecks ? c.roubles() : 0.0)) << c.label();
            continue;
        }
        EXPECT_FALSE(answer->has_value()) << c.label();
        EXPECT_TRUE(error->isVisible()) << c.label();
        form->reject();
        testing::settleNewBookingForm();
        answerCloseQuestion();
        testing::settleNewBookingForm();
        EXPECT_TRUE(answer->has_value() && !answer->value().has_value()) << c.label();
        EXPECT_EQ(testing::shownNewBookingForm(), nullptr) << c.label();
    }
}

}  // namespace
}  // namespace nurv
