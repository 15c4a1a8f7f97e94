// A change of a rental made by the administrator in the window while the
// stand-in is frozen (SIGSTOP) and the cash section, mounted, would read the
// point's drawer from it: the change is stored and queued locally, so its
// flow ends (the dialog gone, the window no longer busy) and the list shows
// the change at once; the server's answer is not awaited. Once the stand-in
// goes on, the change is delivered.

#include "rentals/changes/screens/close_rental_dialog.h"
#include "ui/controls/lines_text_field.h"

#include "standin_admin_steps.h"

#include <QPushButton>

namespace nurv::testing {
namespace {

class StandinStoredChangeWindowTest;
using StoredChangeStep = void (StandinStoredChangeWindowTest::*)();

struct StoredChange {
    const char* name;
    // With the stand-in answering: what comes before, then the change up to
    // its last press (not pressed).
    StoredChangeStep before;
    StoredChangeStep prepare;
    // The last press, made while the stand-in is frozen.
    StoredChangeStep press;
    // The operation kinds the change may queue (one of them, once; a close
    // of a rental is queued as a return of all its bikes), and the rental's
    // status, on the desk at once and at the stand-in once delivered.
    const char* kinds;
    const char* deliveredStatus;
};

void PrintTo(const StoredChange& change, std::ostream* out) { *out << change.name; }

class StandinStoredChangeWindowTest : public StandinAdminStepsTest, public ::testing::WithParamInterface<StoredChange> {
public:
    void closeARunningRental() {
        ASSERT_NO_FATAL_FAILURE(toRentals());
        rental = runningRentalOf(1);
        ASSERT_FALSE(rental.empty());
        ASSERT_NO_FATAL_FAILURE(closeRentalAsProposed(rental));
    }
    void pickARunningRental() {
        ASSERT_NO_FATAL_FAILURE(toRentals());
        rental = runningRentalOf(1);
        ASSERT_FALSE(rental.empty());
    }
    // «Вернуть в действующие» chosen, its reason typed, not yet given.
    void reasonForTheReopen() {
        ASSERT_NO_FATAL_FAILURE(waitListed(rental));
        ASSERT_NO_FATAL_FAILURE(chooseRentalRowAction(rental, "reopen"));
        ASSERT_TRUE(runWhileServed([] { return shownWidget<QWidget>(QStringLiteral("textEntryDialog")) != nullptr; }))
            << shownWindows();
        reason = shownWidget<QWidget>(QStringLiteral("textEntryDialog"))
                     ->findChild<LinesTextField*>(QStringLiteral("textEntryField"));
        ASSERT_NE(reason, nullptr);
        reason->setText(QStringLiteral("Закрыли по ошибке"));
    }
    void giveTheReason() { QTest::keyClick(reason, Qt::Key_Return); }
    // «Закрыть прокат» chosen at what the dialog proposes, not yet submitted.
    void closeDialogReady() {
        ASSERT_NO_FATAL_FAILURE(waitListed(rental));
        ASSERT_NO_FATAL_FAILURE(chooseRentalRowAction(rental, "close"));
        auto* close = shownAs<CloseRentalDialog>(QStringLiteral("closeRentalDialog"));
        ASSERT_NE(close, nullptr) << shownWindows();
        submit = close->findChild<QPushButton*>(QStringLiteral("rental-close-submit"));
        ASSERT_NE(submit, nullptr);
        ASSERT_TRUE(runWhileServed([&] { return submit->isEnabled(); }, 100));
    }
    void submitTheClose() { click(submit); }

protected:
    // The operations of the change's kinds the desk has stored.
    int storedOfKinds(const std::string& kinds) {
        return std::stoi(
            one("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type='business_operations' AND "
                "json_extract(payload_json,'$.kind') IN (" +
                kinds + ")"));
    }
    // The rental's status in the desk's own cache.
    std::string localStatus() {
        return one(
            "SELECT COALESCE(json_extract(payload_json,'$.status'),'') FROM next_entity_cache WHERE "
            "entity_type='rentals' AND entity_id='" +
            rental + "'");
    }

    std::string rental;
    LinesTextField* reason = nullptr;
    QPushButton* submit = nullptr;
};

TEST_P(StandinStoredChangeWindowTest, TheFlowEndsOnceTheChangeIsStoredWhileTheServerHoldsItsAnswer) {
    const StoredChange& change = GetParam();
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openOwnShiftDelivered());
    ASSERT_NO_FATAL_FAILURE((this->*change.before)());
    ASSERT_NO_FATAL_FAILURE((this->*change.prepare)());
    ASSERT_TRUE(runWhileServed([this] { return !view->state().syncRunning; }));
    const int queued = storedOfKinds(change.kinds);

    ASSERT_TRUE(standin.pause());
    // Goes on even when an assertion below ends the test.
    const struct Resume {
        StandinProcess& process;
        ~Resume() { process.resume(); }
    } resume{standin};
    (this->*change.press)();
    // The clock moves with requests out to the frozen server by intent, and
    // a second only: short of every deadline, so nothing the flow waits for
    // may be an answer of the server. It stands while the workspace load is
    // between two of its steps.
    ClockDrive blink;
    blink.within = std::chrono::seconds(1);
    blink.standing = [this] { return othersInFlight() || workspaceLoadBetweenSteps(); };
    ASSERT_TRUE(runOnClockWithRequestsOut(
        clock,
        [&] {
            return storedOfKinds(change.kinds) == queued + 1 && !view->state().busy &&
                   shownWidget<QWidget>(QStringLiteral("closeRentalDialog")) == nullptr &&
                   shownWidget<QWidget>(QStringLiteral("textEntryDialog")) == nullptr &&
                   localStatus() == change.deliveredStatus;
        },
        blink))
        << change.name << ": queued " << storedOfKinds(change.kinds) - queued << ", busy " << view->state().busy
        << ", local status " << localStatus() << " | " << view->state().statusMessage() << shownWindows();
    ASSERT_TRUE(standin.resume());
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    EXPECT_EQ(standinPayload("rentals", rental).value("status", ""), change.deliveredStatus) << change.name;
}

using Changes = StandinStoredChangeWindowTest;
INSTANTIATE_TEST_SUITE_P(
    RentalChanges, StandinStoredChangeWindowTest,
    ::testing::Values(StoredChange{"Reopen", &Changes::closeARunningRental, &Changes::reasonForTheReopen,
                                   &Changes::giveTheReason, "'rental_reopen'", "active"},
                      StoredChange{"Close", &Changes::pickARunningRental, &Changes::closeDialogReady,
                                   &Changes::submitTheClose, "'rental_close','partial_rental_return'", "completed"}),
    [](const ::testing::TestParamInfo<StoredChange>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nurv::testing
