#pragma once
// The administrator's steps at the first point through the window against
// the stand-in, beside the day's: a rental closed at what the close proposes
// and reopened with «Вернуть в действующие», the own shift opened and
// delivered, the stand-in's drawer, and the shift's cash rows compared on
// both sides after a step.

#include "standin_full_day_fixture.h"

namespace nurv::testing {

class StandinAdminStepsTest : public StandinFullDayTest {
public:
    // The administrator's own shift of the day opened in the cash section and
    // delivered by a manual sync: the push that follows the opening may wait
    // for the periodic one while the sign-in's work still runs.
    void openOwnShiftDelivered() {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
        ASSERT_TRUE(runWhileServed([this] {
            return drawerText().endsWith(QStringLiteral("₽")) && !view->state().busy;
        })) << shownWindows();
        ASSERT_NO_FATAL_FAILURE(openShiftAlone());
        ASSERT_TRUE(runWhileServed([this] { return !cash->flows().cashShiftTransitionInProgress(); }));
        ASSERT_NO_FATAL_FAILURE(syncEverything());
        ASSERT_EQ(standinRows("cash_shifts", "status", "open").size(), 1u) << shownWindows();
    }
    void toRentals() {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::rental));
        ASSERT_TRUE(runWhileServed([this] { return rentalsScreen() != nullptr && !view->state().busy; }));
    }
    // «Закрыть прокат» of the rental at what the dialog proposes (a reopened
    // one asks its reason); delivered.
    void closeRentalAsProposed(const std::string& rentalId) {
        ASSERT_NO_FATAL_FAILURE(waitListed(rentalId));
        ASSERT_NO_FATAL_FAILURE(chooseRentalRowAction(rentalId, "close"));
        auto* close = shownAs<CloseRentalDialog>(QStringLiteral("closeRentalDialog"));
        ASSERT_NE(close, nullptr) << shownWindows();
        auto* submit = close->findChild<QPushButton*>(QStringLiteral("rental-close-submit"));
        ASSERT_TRUE(runWhileServed([&] { return submit->isEnabled(); }, 100));
        const int queued = closesQueued();
        click(submit);
        ASSERT_TRUE(runWhileServed([&] {
            answerReason(QStringLiteral("Клиент вернул велосипед"));
            return closesQueued() == queued + 1;
        })) << shownWindows();
        ASSERT_NO_FATAL_FAILURE(syncEverything());
        ASSERT_EQ(standinPayload("rentals", rentalId).value("status", ""), "completed") << shownWindows();
    }
    // «Вернуть в действующие» with its reason, queued.
    void reopenRental(const std::string& rentalId) {
        ASSERT_NO_FATAL_FAILURE(waitListed(rentalId));
        const int queued = queuedOperations("rental_reopen");
        ASSERT_NO_FATAL_FAILURE(chooseRentalRowAction(rentalId, "reopen"));
        ASSERT_TRUE(runWhileServed([&] {
            answerReason(QStringLiteral("Закрыли по ошибке"));
            return queuedOperations("rental_reopen") == queued + 1;
        })) << shownWindows();
    }
    // After a step that moves money or stock: what the desk queued delivered,
    // then every cash row of the shift in the desk's file the same row, to
    // the kopeck, as the stand-in's state holds for it. The desk's rows are
    // read before the delivery too: the pull after it brings the server's
    // copies of the same rows, which would hide an amount the server changed.
    void checkTheShiftAgreesAfter(const std::string& step, const std::string& shiftId) {
        const auto written = deskCashLinesOf(shiftId);
        ASSERT_NO_FATAL_FAILURE(syncEverything()) << "delivery after " << step;
        const auto served = standinCashLinesOf(shiftId);
        EXPECT_EQ(written, served) << "the shift's cash rows the desk wrote, against the stand-in's, after " << step;
        EXPECT_EQ(deskCashLinesOf(shiftId), served) << "the shift's cash rows after " << step;
    }
    // The stand-in's drawer of the first point, as it answers a desk.
    Json standinDrawer() const {
        const std::string base = standin.baseUrl();
        const StandinAnswer login =
            callStandin(base, "POST", "/api/auth/login", Json{{"login", "admin"}, {"password", "velo-admin"}});
        if (login.status != 200) return Json();
        const StandinAnswer drawer =
            callStandin(base, "GET", "/api/cash/drawer/" + seedId(SeedKind::point, 1), std::nullopt,
                        {{"Authorization", "Bearer " + login.body.value("access_token", "")}});
        return drawer.status == 200 ? drawer.body : Json();
    }

protected:
    void waitListed(const std::string& rentalId) {
        ASSERT_TRUE(runWhileServed([&] {
            if (rentalsScreen() == nullptr) return false;
            for (const RentalGroup& group : rentalsScreen()->shownGroups())
                if (group.records.front().group_id.value_or("") == rentalId) return true;
            return false;
        })) << rentalId
            << " is not listed";
    }
    int closesQueued() { return queuedOperations("rental_close") + queuedOperations("partial_rental_return"); }
    // The reason a shown text prompt asks, given once.
    static void answerReason(const QString& text) {
        QWidget* asked = shownWidget<QWidget>(QStringLiteral("textEntryDialog"));
        if (asked == nullptr) return;
        auto* reason = asked->findChild<LinesTextField*>(QStringLiteral("textEntryField"));
        if (reason == nullptr || !reason->text().isEmpty()) return;
        reason->setText(text);
        QTest::keyClick(reason, Qt::Key_Return);
    }
};

}  // namespace nurv::testing
