// What each login of the seed is offered on the rows of the rentals and the
// repairs, as a person finds it by a right click: an action its rights do
// not give is absent or disabled, and a click on a disabled one sends
// nothing to the server. The stand-in signs its catalogues, as in the demo:
// its register catalogue gives the seed's points no register, so the
// register's reprint and refund are offered to nobody there.

#include "standin_row_menu_steps.h"

#include <iostream>
#include <string>

namespace nurv::testing {
namespace {

class StandinRowActionsRightsTest : public StandinSignedRowMenusTest {
protected:
    std::size_t requestsTo(const std::string& path) const {
        std::size_t count = 0;
        for (const std::string& line : standin.requestLog())
            if (line.find(path) != std::string::npos) ++count;
        return count;
    }
};

// The rights of a desk login over the actions that need one.
struct RowRights {
    const char* login;
    const char* password;
    Offer deleteFinished;
    Offer reopenFinished;
    Offer annul;
    Offer clubCard;
    Offer repairDelete;
    Offer repairToWork;
};

class StandinRowActionsOfALoginTest : public StandinRowActionsRightsTest,
                                      public ::testing::WithParamInterface<RowRights> {};

// The deletion of a running rental is every employee's, of a finished one
// and of a finished repair an administrator's; putting a finished rental
// back to the running ones an administrator's; putting a finished repair
// back to work an administrator's; the annulment and the
// club card the super-administrator's; the register's reprint and refund
// nobody's at a point without a register.
TEST_P(StandinRowActionsOfALoginTest, IsOfferedTheRowActionsItsRightsGive) {
    const RowRights& c = GetParam();
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QString::fromLatin1(c.login), QString::fromLatin1(c.password), std::nullopt));
    ASSERT_TRUE(settled());
    // The register catalogue comes with the loads after the sign-in.
    ASSERT_TRUE(runWhileServed([this] { return view->state().workspace.registerCatalog.has_value(); }))
        << ::testing::PrintToString(standin.requestLog());
    const Menu running = rentalMenu(QStringLiteral("rentals_quick_active"), true);
    const Menu finished = rentalMenu(QStringLiteral("rentals_quick_closed"), false);
    const Menu repair = finishedRepairMenu();
    const std::string text = std::string(c.login) + ": running rental " + menuText(running) + "| finished rental " +
                             menuText(finished) + "| finished repair " + menuText(repair);
    RecordProperty("offered", text);
    std::cout << text << "\n";
    EXPECT_EQ(offerOf(running, "delete"), Offer::enabled);
    EXPECT_EQ(offerOf(finished, "delete"), c.deleteFinished);
    EXPECT_EQ(offerOf(finished, "reopen"), c.reopenFinished);
    EXPECT_EQ(offerOf(running, "reopen"), Offer::disabled);
    EXPECT_EQ(offerOf(running, "annul"), c.annul);
    EXPECT_EQ(offerOf(running, "club_card"), c.clubCard);
    EXPECT_EQ(offerOf(repair, "delete"), c.repairDelete);
    EXPECT_EQ(offerOf(repair, "status_in_progress"), c.repairToWork);
    for (const auto& [name, menu] : {std::pair{"running rental", &running}, std::pair{"finished rental", &finished},
                                     std::pair{"finished repair", &repair}}) {
        EXPECT_EQ(offerOf(*menu, "kassa_receipt"), Offer::absent) << name;
        EXPECT_EQ(offerOf(*menu, "kassa_refund"), Offer::absent) << name;
    }
    // The disabled entries clicked asked the server nothing.
    EXPECT_EQ(requestsTo("/api/operational-deletions/"), 0u) << ::testing::PrintToString(standin.requestLog());
}

// The partner's window is his cabinet: no rentals list of the desk, so no
// rental row of the organisation to put back to the running ones.
TEST_F(StandinRowActionsRightsTest, ThePartnerIsOfferedNoRentalRow) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(
        signInAs(QStringLiteral("partner"), QStringLiteral("velo-partner"), std::nullopt, [] { return true; }));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(view->state().loginRecord().has_value());
    EXPECT_EQ(view->state().loginRecord()->role, "partner");
    int lists = 0;
    for (QWidget* widget : QApplication::allWidgets()) lists += qobject_cast<RentalsScreen*>(widget) != nullptr;
    EXPECT_EQ(lists, 0);
}

INSTANTIATE_TEST_SUITE_P(DeskLogins, StandinRowActionsOfALoginTest,
                         ::testing::Values(RowRights{"kassir", "velo-kassa", Offer::disabled, Offer::disabled,
                                                     Offer::absent, Offer::absent, Offer::disabled, Offer::disabled},
                                           RowRights{"admin", "velo-admin", Offer::enabled, Offer::enabled,
                                                     Offer::absent, Offer::absent, Offer::enabled, Offer::enabled},
                                           RowRights{"super", "velo-super", Offer::enabled, Offer::enabled,
                                                     Offer::enabled, Offer::enabled, Offer::enabled, Offer::enabled}),
                         [](const ::testing::TestParamInfo<RowRights>& info) { return std::string(info.param.login); });

}  // namespace
}  // namespace nurv::testing
