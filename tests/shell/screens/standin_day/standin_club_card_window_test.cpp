// The club card of a client added from the new booking form against the
// stand-in: with «Оформить клубную карту» ticked the save is followed by the
// «Клубная карта» dialog, which shows the code the stand-in has just issued
// (its PIN and its QR), not a code that no longer works.

#include "clients/screens/client_loyalty_wiring.h"

#include "standin_day_steps.h"
#include "support/qr_scan.h"

#include <QLabel>

namespace nurv::testing {
namespace {

class StandinClubCardTest : public StandinDayStepsTest {
protected:
    void moreDayServices() override { installClientLoyaltyScreens(*view); }

    // The stand-in's club card entries (one per phone).
    Json standinCabinets() const { return standinState().value("club_card_access", Json::object()); }
};

TEST_F(StandinClubCardTest, ANewClientsCardShowsTheCodeTheStandinHasJustIssued) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::bookings));
    ASSERT_TRUE(runWhileServed([this] { return bookingsScreen() != nullptr && !view->state().busy; }));
    click(bookingsScreen()->findChild<QWidget*>(QStringLiteral("bookings_new")));
    auto* form = shownAs<NewBookingDialog>(QStringLiteral("new-booking-form"));
    ASSERT_NE(form, nullptr) << view->state().statusMessage();
    ASSERT_NO_FATAL_FAILURE(addClientFromTheForm(form, true));

    // The dialog shows the issued code as soon as the stand-in answers.
    QLabel* pin = nullptr;
    ASSERT_TRUE(runWhileServed(
        [&] {
            pin = shownWidget<QLabel>(QStringLiteral("club-card-pin"));
            return pin != nullptr && pin->text() != QStringLiteral("------");
        },
        200))
        << view->state().statusMessage() << "\n"
        << ::testing::PrintToString(standin.requestLog());
    QWidget* dialog = shownWidget<QWidget>(QStringLiteral("club-card-dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("club-card-case")), nullptr)
        << dialog->findChild<QLabel*>(QStringLiteral("club-card-case-title"))->text().toStdString();
    auto* qr = dialog->findChild<QLabel*>(QStringLiteral("club-card-qr"));
    ASSERT_NE(qr, nullptr);
    EXPECT_FALSE(qr->pixmap().isNull());
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("club-card-time-left"))
                    ->text()
                    .endsWith(QStringLiteral(" · попыток: 5")))
        << dialog->findChild<QLabel*>(QStringLiteral("club-card-time-left"))->text().toStdString();

    // The code is the one the stand-in issued, asked for at once: a new
    // client has no status to read first.
    const std::vector<std::string> log = standin.requestLog();
    const auto issue = std::find(log.begin(), log.end(), "POST /api/integrations/club-card/access/issue");
    ASSERT_NE(issue, log.end()) << ::testing::PrintToString(log);
    EXPECT_EQ(std::find_if(log.begin(), issue,
                           [](const std::string& line) {
                               return line.starts_with("GET /api/integrations/club-card/access/status");
                           }),
              issue);
    const Json cabinets = standinCabinets();
    ASSERT_EQ(cabinets.size(), 1u) << cabinets.dump();
    const Json& entry = cabinets.begin().value();
    EXPECT_EQ(entry.value("status", ""), "pending_activation");
    EXPECT_EQ(entry.value("pin", ""), pin->text().toStdString());
    const std::string address = scanQrSvg(entry.value("qr_svg", ""));
    EXPECT_NE(address.find("/club-card/activate#token="), std::string::npos) << address;

    // Going on without the card leaves the new client in the booking form.
    click(dialog->findChild<QPushButton*>(QStringLiteral("club-card-continue")));
    ASSERT_TRUE(runWhileServed([] { return shownWidget<QWidget>(QStringLiteral("club-card-dialog")) == nullptr; }));
    ASSERT_TRUE(runWhileServed([&] { return form->state().client.has_value(); }, 200)) << view->state().statusMessage();
    EXPECT_EQ(form->state().client->last_name, "Белова");
    EXPECT_TRUE(form->state().client->has_card);
    // Closed as it stands (its own close asks before the chosen client goes).
    form->done(QDialog::Rejected);
    ASSERT_TRUE(runWhileServed([] { return shownWidget<QWidget>(QStringLiteral("new-booking-form")) == nullptr; }));
}

}  // namespace
}  // namespace nurv::testing
