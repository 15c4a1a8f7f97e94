// Every road that moves money, taken in the window by the administrator at
// the first point after the cashier's shift there was closed and the
// administrator opened one of their own: each operation the step queues
// names that shift wherever it names a shift (not none, not the closed one).
// A rental is also issued while the stand-in is out of reach and delivered
// once it answers again.

#include "standin_admin_steps.h"

#include <QToolButton>
#include <QWheelEvent>

namespace nurv::testing {
namespace {

// Every "shift_id" of a payload, however deep, as text ("<none>" for null).
void collectShiftIds(const Json& value, std::vector<std::string>& found) {
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            if (key == "shift_id") found.push_back(member.is_string() ? member.get<std::string>() : "<none>");
            collectShiftIds(member, found);
        }
    } else if (value.is_array()) {
        for (const Json& element : value) collectShiftIds(element, found);
    }
}

class StandinAdminShiftRoadsTest;
using ShiftRoadStep = void (StandinAdminShiftRoadsTest::*)();

struct ShiftRoad {
    const char* name;
    // What comes before the operation (not checked), then the operation.
    ShiftRoadStep before;
    ShiftRoadStep operation;
    // The operation kind the step queues.
    const char* kind;
};

void PrintTo(const ShiftRoad& road, std::ostream* out) { *out << road.name; }

class StandinAdminShiftRoadsTest : public StandinAdminStepsTest, public ::testing::WithParamInterface<ShiftRoad> {
public:
    void nothing() {}

    void issueOneRental() {
        ASSERT_NO_FATAL_FAILURE(toRentals());
        rental = issueRental(QStringLiteral("2001644"));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_FALSE(rental.empty());
    }
    // The stand-in frozen (SIGSTOP) while the rental is issued in the
    // window: the form closes and the list shows the rental once it is
    // stored, and a minute passes with the requests to the frozen server out;
    // then the stand-in goes on. The desk's cash rows of the shift as written
    // while offline are kept for the comparison after the delivery.
    void issueOneRentalOffline() {
        ASSERT_NO_FATAL_FAILURE(toRentals());
        ASSERT_NO_FATAL_FAILURE(fillRentalFormInTheWindow(QStringLiteral("2001644")));
        ASSERT_TRUE(runWhileServed([this] { return !view->state().syncRunning; }));
        const std::set<std::string> before = localRentals();
        const std::set<std::string> listedBefore = shownRentals();
        ASSERT_TRUE(standin.pause());
        // Goes on even when an assertion below ends the step.
        const struct Resume {
            StandinProcess& process;
            ~Resume() { process.resume(); }
        } resume{standin};
        click(shownWidget<QAbstractButton>(QStringLiteral("new-rental-issue")));
        // The clock moves with requests out to the frozen server by intent,
        // and a second only: short of any of their deadlines, so nothing the
        // form or the list waits for may be an answer of the server. It
        // stands while the workspace load is between two of its steps.
        ClockDrive blink;
        blink.within = std::chrono::seconds(1);
        blink.standing = [this] { return othersInFlight() || workspaceLoadBetweenSteps(); };
        const auto listedNow = [&] {
            std::set<std::string> fresh;
            for (const std::string& group : shownRentals())
                if (!listedBefore.contains(group)) fresh.insert(group);
            return fresh;
        };
        ASSERT_TRUE(runOnClockWithRequestsOut(
            clock,
            [&] {
                return shownWidget<NewRentalForm>(QStringLiteral("new-rental-form")) == nullptr &&
                       listedNow().size() == 1;
            },
            blink))
            << "listed " << ::testing::PrintToString(shownRentals()) << " | " << view->state().statusMessage()
            << shownWindows();
        for (const std::string& id : localRentals())
            if (!before.contains(id)) rental = id;
        ASSERT_FALSE(rental.empty());
        EXPECT_EQ(listedNow(), std::set<std::string>{rental});
        EXPECT_EQ(queuedOperations("rental_create"), 1);
        offlineCashLines = deskCashLinesOf(shift);
        ASSERT_FALSE(offlineCashLines.empty()) << "no cash row of the rental in the shift " << shift;
        // A minute passes with the requests out, through their deadlines and
        // retries by intent.
        const Instant frozenAt = clock.now();
        ClockDrive minute;
        minute.within = std::chrono::minutes(2);
        minute.standing = othersInFlight;
        ASSERT_TRUE(runOnClockWithRequestsOut(
            clock, [&] { return clock.now() >= frozenAt + std::chrono::minutes(1); }, minute));
        EXPECT_EQ(rows("SELECT status FROM next_outbox_events WHERE entity_type='business_operations' AND "
                       "json_extract(payload_json,'$.kind')='rental_create'"),
                  std::vector<std::string>{"Pending"});
        ASSERT_TRUE(standin.resume());
    }
    void issueOneRentalDelivered() {
        ASSERT_NO_FATAL_FAILURE(issueOneRental());
        ASSERT_NO_FATAL_FAILURE(syncEverything());
    }
    void returnOneBikeOfThePair() {
        ASSERT_NO_FATAL_FAILURE(toRentals());
        const std::string pair = runningRentalOf(2);
        ASSERT_FALSE(pair.empty());
        ASSERT_FALSE(returnFirstBikeInCash(pair).empty());
    }
    void closeTheSingleBelowPaid() {
        ASSERT_NO_FATAL_FAILURE(toRentals());
        const std::string single = runningRentalOf(1);
        ASSERT_FALSE(single.empty());
        ASSERT_NO_FATAL_FAILURE(closeBelowPaidWithCashRefund(single, 100.0));
    }
    // «Продлить» of the rental issued before: one period more, in cash.
    void extendInCash() { ASSERT_NO_FATAL_FAILURE(extendRental(rental, "cash")); }
    // «Открыть прокат», «Изменить / продлить»: an hour more on the wheel, the
    // surcharge taken in cash with its reason.
    void correctByAnHourMoreInCash() {
        RentalEditDialog* dialog = openRentalEditor(rental);
        ASSERT_NE(dialog, nullptr) << shownWindows();
        QWidget* wheel = dialog->findChild<QWidget*>(QStringLiteral("rental-duration-wheel"));
        ASSERT_NE(wheel, nullptr);
        for (int turn = 0; turn < 2; ++turn) {
            const QPointF at(wheel->width() / 2.0, wheel->height() / 2.0);
            QWheelEvent event(at, wheel->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(wheel, &event);
        }
        auto* save = dialog->findChild<QPushButton*>(QStringLiteral("rental-edit-save"));
        ASSERT_TRUE(runWhileServed([&] { return save->isEnabled(); }, 100)) << shownWindows();
        click(save);
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("rental-additional-cash")));
        ASSERT_TRUE(runWhileServed([&] {
            answerReason(QStringLiteral("Клиент продлил прокат на час"));
            return queuedOperations("rental_admin_correction") == 1;
        })) << shownWindows();
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }));
    }
    // The seed's running rental of one bike, closed.
    void closeARunningRental() {
        ASSERT_NO_FATAL_FAILURE(toRentals());
        rental = runningRentalOf(1);
        ASSERT_FALSE(rental.empty());
        ASSERT_NO_FATAL_FAILURE(closeRentalAsProposed(rental));
    }
    void reopenTheClosedRental() { ASSERT_NO_FATAL_FAILURE(reopenRental(rental)); }
    void bookForANewClient() {
        ASSERT_NO_FATAL_FAILURE(bookTwoBikesForANewClient());
        ASSERT_NO_FATAL_FAILURE(syncEverything());
    }
    void issueTheBooking() { ASSERT_NO_FATAL_FAILURE(issueBookingOf("Белова")); }
    void takeInARepair() {
        repair = takeInRepair(QStringLiteral("2001644"), kRepairBike);
        ASSERT_FALSE(HasFailure());
        ASSERT_FALSE(repair.empty());
        ASSERT_NO_FATAL_FAILURE(syncEverything());
    }
    void prepayTheRepair() {
        ASSERT_NO_FATAL_FAILURE(prepayRepair(repair, kRepairBike, QStringLiteral("350,50"), {"income|cash|35050"}));
    }
    void issueTheRepair() { ASSERT_NO_FATAL_FAILURE(issueRepairInCash(repair, kRepairBike)); }
    void sellTwoTubes() {
        installShopSale();
        ASSERT_NO_FATAL_FAILURE(sellParts(kSeedTube, 2));
    }
    void toCash() {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }));
    }
    void addAnExpense() { ASSERT_NO_FATAL_FAILURE(addExpense(QStringLiteral("350,50"), QStringLiteral("Lampy"))); }

protected:
    // The newest outbox event's sequence.
    long long lastQueued() {
        return std::stoll(one("SELECT COALESCE(MAX(local_sequence), 0) FROM next_outbox_events"));
    }
    // The payloads the outbox queued after `sequence`, each with its
    // operation kind (an entity's change without one: its entity type).
    std::vector<std::pair<std::string, Json>> queuedSince(long long sequence) {
        std::vector<std::pair<std::string, Json>> queued;
        for (const std::string& line :
             rows("SELECT entity_type || char(9) || payload_json FROM next_outbox_events WHERE local_sequence > " +
                  std::to_string(sequence) + " ORDER BY local_sequence")) {
            const std::size_t tab = line.find('\t');
            std::optional<Json> payload = tryParseJson(line.substr(tab + 1));
            if (tab == std::string::npos || !payload) continue;
            const Json kind = payload->value("kind", Json());
            queued.emplace_back(kind.is_string() ? kind.get<std::string>() : line.substr(0, tab), *payload);
        }
        return queued;
    }

    std::string rental;
    std::string repair;
    // The administrator's open shift, and the desk's cash rows of it written
    // while the stand-in was out of reach (none for the other roads).
    std::string shift;
    std::vector<std::string> offlineCashLines;
};

TEST_P(StandinAdminShiftRoadsTest, TheOperationCarriesTheAdministratorsShift) {
    const ShiftRoad& road = GetParam();
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    const std::set<std::string> closedBefore = [this] {
        std::set<std::string> ids;
        for (const Json& shift : standinRows("cash_shifts", "status", "closed"))
            ids.insert(shift.at("payload").value("id", ""));
        return ids;
    }();
    ASSERT_FALSE(closedBefore.empty());
    ASSERT_NO_FATAL_FAILURE(openOwnShiftDelivered())
        << ::testing::PrintToString(rows("SELECT entity_type || ' ' || status || ' ' || attempt_count || ' ' || "
                                         "coalesce(next_attempt_at,'') || ' ' "
                                         "|| coalesce(last_error,'') FROM next_outbox_events"))
        << " now " << clock.now().toIso8601() << " " << shownWindows();
    const std::vector<Json> open = standinRows("cash_shifts", "status", "open");
    ASSERT_EQ(open.size(), 1u);
    const std::string shiftId = open.front().at("payload").value("id", "");
    ASSERT_FALSE(shiftId.empty());
    ASSERT_FALSE(closedBefore.contains(shiftId));
    shift = shiftId;

    ASSERT_NO_FATAL_FAILURE((this->*road.before)());
    const long long mark = lastQueued();
    ASSERT_NO_FATAL_FAILURE((this->*road.operation)());
    // Delivered too: the stand-in took the operation with that shift.
    ASSERT_NO_FATAL_FAILURE(syncEverything());

    std::vector<std::string> kinds;
    std::vector<std::string> shifts;
    for (const auto& [kind, payload] : queuedSince(mark)) {
        kinds.push_back(kind);
        if (kind != road.kind) continue;
        collectShiftIds(payload, shifts);
    }
    ASSERT_NE(std::find(kinds.begin(), kinds.end(), road.kind), kinds.end())
        << road.name << " queued " << ::testing::PrintToString(kinds);
    ASSERT_FALSE(shifts.empty()) << road.name << ": the " << road.kind << " names no shift";
    EXPECT_EQ(shifts, std::vector<std::string>(shifts.size(), shiftId))
        << road.name << ": the open shift is " << shiftId << ", the closed ones "
        << ::testing::PrintToString(closedBefore);
    // A rental made here: the server's row holds that shift too.
    if (std::string(road.kind) == "rental_create") {
        const std::vector<Json> held = standinRows("rentals", "id", rental);
        ASSERT_EQ(held.size(), 1u) << road.name << ": the stand-in holds no rental " << rental;
        EXPECT_EQ(held.front().at("payload").value("shift_id", Json()), Json(shiftId)) << held.front().dump();
    }
    // Written while offline: the stand-in's rows of the shift are the desk's,
    // to the kopeck.
    if (!offlineCashLines.empty()) {
        EXPECT_EQ(standinCashLinesOf(shiftId), offlineCashLines) << road.name;
    }
}

using Roads = StandinAdminShiftRoadsTest;
INSTANTIATE_TEST_SUITE_P(
    EveryMoneyRoad, StandinAdminShiftRoadsTest,
    ::testing::Values(
        ShiftRoad{"RentalIssue", &Roads::toRentals, &Roads::issueOneRental, "rental_create"},
        ShiftRoad{"RentalIssueOffline", &Roads::nothing, &Roads::issueOneRentalOffline, "rental_create"},
        ShiftRoad{"PartialReturn", &Roads::nothing, &Roads::returnOneBikeOfThePair, "partial_rental_return"},
        ShiftRoad{"CloseBelowPaid", &Roads::nothing, &Roads::closeTheSingleBelowPaid, "partial_rental_return"},
        ShiftRoad{"Extension", &Roads::issueOneRentalDelivered, &Roads::extendInCash, "rental_update"},
        ShiftRoad{"Correction", &Roads::issueOneRentalDelivered, &Roads::correctByAnHourMoreInCash,
                  "rental_admin_correction"},
        ShiftRoad{"Reopen", &Roads::closeARunningRental, &Roads::reopenTheClosedRental, "rental_reopen"},
        ShiftRoad{"BookingIssue", &Roads::bookForANewClient, &Roads::issueTheBooking, "booking_activate"},
        ShiftRoad{"RepairPrepayment", &Roads::takeInARepair, &Roads::prepayTheRepair, "repair_prepayment"},
        ShiftRoad{"RepairIssue", &Roads::takeInARepair, &Roads::issueTheRepair, "repair_issue"},
        ShiftRoad{"ShopSale", &Roads::nothing, &Roads::sellTwoTubes, "shop_sale"},
        ShiftRoad{"Expense", &Roads::toCash, &Roads::addAnExpense, "cash_operations"}),
    [](const ::testing::TestParamInfo<ShiftRoad>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nurv::testing
