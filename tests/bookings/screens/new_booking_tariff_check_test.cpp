// The new booking form while the tariff rules refuse its bikes: the check
// stands in place of the form with the refusal, and «Закрыть» ends the
// form without a booking.

#include "bookings/screens/new_booking_dialog.h"
#include "rentals/operations/rules/booking_tariff_rules.h"
#include "rentals/screens/booking_form/booking_form_rules.h"
#include "rentals/screens/initial/booking_initial_state.h"
#include "rentals/screens/selection/tariff_check_dialog.h"
#include "ui/theme/app_colors.h"

#include "category_registry_fixture.h"
#include "new_booking_form_fixture.h"
#include "support/fake_clock.h"
#include "ui/ui_screenshots.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace nurv {
namespace {

// Opens the real form with bikes that have no usable tariff, reads the refusal shown in it, takes
// a screenshot and closes it, once in the light and once in the dark theme for each case. This
// coroutine waits for the form and puts its answer into `out`, which it shares with the test. The
// outer optional stays empty while the form is open; the inner one is empty when the form ended
// without a booking. Since the answer arrives through the event loop, the test has to settle
// events after opening and after clicking, before it looks at the result.
QCoro::Task<void> runForm(BookingFormState state, BookingFormContext context, Clock* clock,
                          std::shared_ptr<std::optional<std::optional<BookingFormResult>>> out) {
    *out = co_await openNewBookingDialog(QPointer<QWidget>(), std::move(state), std::move(context), {}, {}, clock);
}

// The id completes the last group of the reference, so it must be a single digit to keep the
// UUID's length.
InventoryItemRecord itemOf(std::int64_t id, const std::string& name, const std::string& category) {
    InventoryItemRecord item;
    item.id = id;
    item.name = name;
    item.category = category;
    item.status = "free";
    item.local_ref = "b0000000-0000-4000-8000-00000000000" + std::to_string(id);
    return item;
}

TEST(NewBookingTariffCheckTest, ARefusedSelectionShowsTheCheckInPlaceOfTheForm) {
    struct Case {
        const char* what;
        // Empty means that no category registry is loaded at all, which is the first case's reason
        // for refusal.
        std::optional<InventoryCategoryCatalog> registry;
        InventoryItemRecord item;
        std::string message;
        QString shot;
    };
    const Case cases[] = {
        {"no tariffs loaded", std::nullopt, itemOf(1, "Шлем", testing::kHelmetCategory), kCategoryWithoutTariffMessage,
         QStringLiteral("new_booking_tariff_check")},
        {"an extra without its main item", testing::sampleRegistry(), itemOf(2, "Шлем", testing::kHelmetCategory),
         "Сначала выбери основной инвентарь категории «Прокат взрослый», затем его допоборудование.",
         QStringLiteral("new_booking_tariff_check_extra")},
    };
    for (const Case& c : cases) {
        // Put in place before the form opens, because the bikes are checked against it, and kept
        // for both themes of the case.
        testing::ScopedCategoryRegistry registry(c.registry);
        for (const bool dark : {false, true}) {
            // The form takes the theme's colours when it opens.
            setAppDarkMode(dark);
            testing::FakeClock clock;
            NewBookingFormInputs inputs;
            inputs.bikes = {c.item};
            inputs.start = clock.now();
            auto result = std::make_shared<std::optional<std::optional<BookingFormResult>>>();
            // The task is dropped on purpose: awaiting it would block the test that has to press
            // the button. The coroutine goes on by itself, and `clock` must outlive it because
            // only a pointer is passed.
            static_cast<void>(runForm(initNewBookingForm(newBookingFormInitialState(inputs)),
                                      bookingFormContextOf(inputs), &clock, result));
            testing::settleNewBookingForm();
            NewBookingDialog* form = testing::shownNewBookingForm();
            ASSERT_NE(form, nullptr) << c.what;
            auto* title = form->findChild<QLabel*>(QStringLiteral("tariffCheckTitle"));
            auto* message = form->findChild<QLabel*>(QStringLiteral("tariffCheckMessage"));
            // Both labels are looked up by object name and are null if the check was not built, so
            // the test stops here before using them.
            ASSERT_NE(title, nullptr) << c.what;
            ASSERT_NE(message, nullptr) << c.what;
            EXPECT_TRUE(title->isVisible()) << c.what;
            EXPECT_EQ(title->text(), QString::fromUtf8(kTariffCheckTitle)) << c.what;
            EXPECT_EQ(message->text().toStdString(), c.message) << c.what;
            EXPECT_TRUE(
                testing::saveScreenshot(*form, c.shot + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
            QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("tariffCheckClose")), Qt::LeftButton);
            testing::settleNewBookingForm();
            // This must hold before value() is read below, as an empty outer optional would make
            // it throw.
            ASSERT_TRUE(result->has_value()) << c.what;
            EXPECT_FALSE(result->value().has_value()) << c.what;
            // The next round finds its form by searching for a visible one, so a form left open
            // here could be mistaken for it.
            EXPECT_EQ(testing::shownNewBookingForm(), nullptr) << c.what;
        }
    }
    // The theme is shared by the whole application and the last round leaves it dark, so it is set
    // back for the tests that follow.
    setAppDarkMode(false);
}

}  // namespace
}  // namespace nurv
