// The evening close with a count that differs from the drawer, through the
// window against the stand-in: the desk records the discrepancy and keeps the
// shift open until a super administrator has looked at it, and the stand-in
// keeps it open too, so that after the sync both still show the shift open
// and no new one is offered. The recorded discrepancy holds the shift: a
// second close is refused on both sides until the super administrator, at
// another desk and in no shift of his own, aligns the drawer to the count;
// the shift then closes at the counted cash. «Сумма сходится — закрыть»
// records nothing while the field holds another count, and an encashment
// takes no more than the till holds.

#include "cash/shifts/intents/cash_shift_close_command.h"
#include "core/text/typed_decimal.h"
#include "support/clock_drive.h"

#include "standin_admin_steps.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace nurv::testing {
namespace {

class StandinShiftDiscrepancyWindowTest : public StandinAdminStepsTest {
protected:
    // The closes this desk queued (the other desk's comes with the pull).
    std::string queuedCloses() {
        return one(
            "SELECT COUNT(*) FROM next_outbox_events WHERE json_extract(payload_json,'$.kind')='cash_shift_close'");
    }
    // Another desk, a device of its own, records a close of the shift whose
    // count differs by `shortKopecks`: the stand-in holds the shift. This
    // desk has not pulled the shift's row since.
    void discrepancyRecordedAtAnotherDesk(const std::string& shiftId, long long shortKopecks) {
        const std::string base = standin.baseUrl();
        const StandinAnswer login =
            callStandin(base, "POST", "/api/auth/login", Json{{"login", "admin"}, {"password", "velo-admin"}});
        ASSERT_EQ(login.status, 200);
        const StandinAnswer device =
            callStandin(base, "POST", "/api/sync/register-device", Json{{"installation_id", "second-desk"}},
                        {{"Authorization", "Bearer " + login.body.value("access_token", "")}});
        ASSERT_EQ(device.status, 200);
        const Json stored = standinState()["entities"]["cash_shifts"][shiftId];
        const Json payload{
            {"id", "0c1d2e3f-0000-4000-8000-00000000d15c"},
            {"kind", "cash_shift_close"},
            {"shift_id", shiftId},
            {"point_id", seedId(SeedKind::point, 1)},
            {"expected_shift_revision", stored.value("revision", 0)},
            {"employee_decision", "discrepancy"},
            {"observed_actual_amount", static_cast<double>(standinDrawerKopecks() - shortKopecks) / 100.0},
            {"occurred_at", clock.now().toUtc().toIso8601()}};
        const Json command{{"event_id", "ev-second-desk-close"},
                           {"operation_id", payload.at("id")},
                           {"kind", "cash_shift_close"},
                           {"operation", "create"},
                           {"payload", payload},
                           {"payload_hash", canonicalJsonSha256(payload)},
                           {"revision", 1}};
        const StandinAnswer submitted = callStandin(
            base, "POST", "/api/operations/v1/commands/submit", Json{{"commands", Json::array({command})}},
            {{"X-Device-Id", device.body.value("device_id", "")}, {"X-Device-Key", device.body.value("api_key", "")}});
        ASSERT_EQ(submitted.status, 200) << submitted.body.dump();
        ASSERT_EQ(standinShift(shiftId).value("close_discrepancy", Json::object()).value("status", ""),
                  "pending_review")
            << submitted.body.dump();
        // This desk does not know of the hold yet.
        ASSERT_EQ(one("SELECT coalesce(json_extract(payload_json,'$.close_discrepancy.status'), '-') FROM "
                      "next_entity_cache WHERE entity_type='cash_shifts' AND entity_id='" +
                      shiftId + "'"),
                  "-");
    }
};

TEST_F(StandinShiftDiscrepancyWindowTest, AShiftClosedWithADiscrepancyStaysOpenOnBothSides) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());

    // "Ещё → Закрыть смену", 100 ₽ less counted than expected.
    ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
    auto* counted = shownAs<QLineEdit>(QStringLiteral("shift-close-counted"));
    ASSERT_NE(counted, nullptr) << shownWindows();
    const std::optional<double> expected = readTypedMoney(counted->text().toStdString());
    ASSERT_TRUE(expected.has_value()) << counted->text().toStdString();
    ASSERT_GT(*expected, 100.0);
    counted->setFocus();
    QTest::keyClick(counted, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(counted, QString::number(*expected - 100.0, 'f', 2));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-close-discrepancy")));
    // The notice that the shift waits for the review.
    QWidget* notice = waitShown(QStringLiteral("shift-discrepancy-dialog"), 300);
    ASSERT_NE(notice, nullptr) << shownWindows();
    const QList<QPushButton*> buttons = notice->findChildren<QPushButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    click(buttons.back());
    ASSERT_TRUE(runWhileServed(
        [] { return shownWidget<QWidget>(QStringLiteral("shift-discrepancy-dialog")) == nullptr; }, 100));
    ASSERT_TRUE(runWhileServed([this] { return !cash->flows().cashShiftTransitionInProgress(); }, 300));
    ASSERT_NO_FATAL_FAILURE(syncEverything());

    // The stand-in holds the discrepancy and the shift open.
    const std::vector<Json> still = standinRows("cash_shifts", "status", "open");
    ASSERT_EQ(still.size(), 1u) << standinState()["entities"]["cash_shifts"].dump();
    const Json discrepancy = still.front().at("payload").value("close_discrepancy", Json());
    ASSERT_TRUE(discrepancy.is_object()) << still.front().dump();
    EXPECT_EQ(std::llround(discrepancy.value("counted_amount", 0.0) * 100), std::llround((*expected - 100.0) * 100));
    EXPECT_EQ(std::llround(discrepancy.value("expected_amount", 0.0) * 100), std::llround(*expected * 100));
    // The desk, after the pull, shows it open as well.
    EXPECT_TRUE(runWhileServed([this] { return shiftText() == QStringLiteral("Смена открыта"); }, 200))
        << shiftText().toStdString();
}

TEST_F(StandinShiftDiscrepancyWindowTest, ADiscrepancyHoldsTheShiftUntilTheSuperAdministratorAlignsTheDrawer) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    const std::string shiftId = openShiftId();
    ASSERT_FALSE(shiftId.empty());
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the shift opened", shiftId));
    const long long expected = standinDrawerKopecks();
    ASSERT_GT(expected, 10000);
    const long long countedKopecks = expected - 10050;
    const QString countedText = QString::number(static_cast<double>(countedKopecks) / 100.0, 'f', 2);

    // The expected amount under «В кассе расхождение» is refused under the
    // field, which keeps its height; another count under «Сумма сходится —
    // закрыть» is refused too: what was counted is what is recorded.
    ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
    QLineEdit* counted = typeCount(QString::number(static_cast<double>(expected) / 100.0, 'f', 2));
    ASSERT_NE(counted, nullptr) << shownWindows();
    spinPending();
    const int fieldHeight = counted->height();
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-close-discrepancy")));
    ASSERT_TRUE(runWhileServed(
        [] {
            return !refusalUnder(QStringLiteral("shift-close-dialog"), QStringLiteral("shift-close-error")).isEmpty();
        },
        100))
        << shownWindows();
    spinPending();
    EXPECT_GE(counted->height(), fieldHeight);
    EXPECT_GE(counted->height(), counted->sizeHint().height());
    ASSERT_EQ(typeCount(countedText), counted);
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-close-matches")));
    for (int turn = 0; turn < 5; ++turn) spinPending();
    ASSERT_NE(shownWidget<QWidget>(QStringLiteral("shift-close-dialog")), nullptr)
        << "«Сумма сходится» closed with another count typed: " << shownWindows();
    EXPECT_FALSE(refusalUnder(QStringLiteral("shift-close-dialog"), QStringLiteral("shift-close-error")).isEmpty());
    EXPECT_EQ(counted->text(), countedText);
    EXPECT_GE(counted->height(), fieldHeight);
    EXPECT_EQ(queuedOperations("cash_shift_close"), 0);

    // The count recorded as a discrepancy; the shift stays open on both sides.
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-close-discrepancy")));
    QWidget* notice = waitShown(QStringLiteral("shift-discrepancy-dialog"), 300);
    ASSERT_NE(notice, nullptr) << shownWindows();
    click(notice->findChild<QPushButton*>(QStringLiteral("shift-discrepancy-ok")));
    ASSERT_TRUE(runWhileServed([this] { return !cash->flows().cashShiftTransitionInProgress(); }, 300));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the discrepancy recorded", shiftId));
    ASSERT_EQ(standinShift(shiftId).value("close_discrepancy", Json::object()).value("status", ""), "pending_review")
        << standinShift(shiftId).dump();

    // The second close is refused before its dialog: nothing is queued, the
    // shift and the drawer stay as they were on both sides.
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }));
    ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
    const std::string refused = takeErrorDialog();
    EXPECT_EQ(refused.rfind("Смена не закрыта: Расхождение при закрытии:", 0), 0u) << refused << shownWindows();
    ASSERT_TRUE(runWhileServed([this] { return !cash->flows().cashShiftTransitionInProgress(); }, 300));
    EXPECT_EQ(shownWidget<QWidget>(QStringLiteral("shift-close-dialog")), nullptr) << shownWindows();
    EXPECT_NE(view->state().statusMessage().find(kShiftDiscrepancyHoldsMessage), std::string::npos)
        << view->state().statusMessage();
    EXPECT_EQ(queuedOperations("cash_shift_close"), 1);
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the second close refused", shiftId));
    EXPECT_EQ(standinShift(shiftId).value("status", ""), "open");
    EXPECT_EQ(standinDrawerKopecks(), expected);

    // The super administrator sees the discrepancy in «Касса» and aligns the
    // drawer to the count: «Корректировать наличность» → «Выровнять как есть».
    ASSERT_NO_FATAL_FAILURE(superAdministratorAtTheFirstPoint());
    EXPECT_TRUE(runWhileServed(
        [] {
            auto* note = shownWidget<QLabel>(QStringLiteral("cash_shift_discrepancy"));
            return note != nullptr && note->text().startsWith(QStringLiteral("Расхождение: ")) &&
                   note->toolTip().contains(QStringLiteral("Корректировать наличность"));
        },
        200))
        << shownWindows();
    saveShots(QStringLiteral("standin_shift_discrepancy_pending"));
    ASSERT_NO_FATAL_FAILURE(alignTheDrawer(countedText));
    EXPECT_EQ(view->state().statusMessage(), "Корректировка наличности зафиксирована отдельной операцией")
        << shownWindows();
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the drawer aligned", shiftId));
    const std::vector<std::string> lines = standinCashLinesOf(shiftId);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "cash_adjustment|expense|cash|10050"), 1)
        << ::testing::PrintToString(lines);
    EXPECT_EQ(standinDrawerKopecks(), countedKopecks);
    EXPECT_EQ(standinShift(shiftId).value("close_discrepancy", Json::object()).value("status", ""), "resolved");

    // Settled, the shift closes at the counted cash on both sides.
    ASSERT_NO_FATAL_FAILURE(closeTheDaysShift(shiftId));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the shift closed", shiftId));
    EXPECT_EQ(checkTheClosedShift(shiftId), countedKopecks);
    ASSERT_NO_FATAL_FAILURE(checkTheDrawer(countedKopecks));
    saveShots(QStringLiteral("standin_shift_discrepancy_settled"));
}

// A discrepancy another desk recorded holds the shift at the server: this
// desk asks the server before its close, so the close is refused before its
// dialog and nothing is queued, though this desk had not pulled the shift's
// row.
TEST_F(StandinShiftDiscrepancyWindowTest, ACloseAsksTheServerForTheHoldAnotherDeskRecorded) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    const std::string shiftId = openShiftId();
    ASSERT_FALSE(shiftId.empty());
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    ASSERT_NO_FATAL_FAILURE(discrepancyRecordedAtAnotherDesk(shiftId, 5000));

    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }));
    ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
    const std::string refused = takeErrorDialog();
    EXPECT_EQ(refused.rfind("Смена не закрыта: Расхождение при закрытии:", 0), 0u) << refused << shownWindows();
    ASSERT_TRUE(runWhileServed([this] { return !cash->flows().cashShiftTransitionInProgress(); }, 300));
    EXPECT_EQ(shownWidget<QWidget>(QStringLiteral("shift-close-dialog")), nullptr) << shownWindows();
    EXPECT_EQ(queuedCloses(), "0");
    EXPECT_EQ(standinShift(shiftId).value("status", ""), "open");
}

// Offline the desk cannot ask: the close is stored and says that it waits
// for the server's check; delivered, the server refuses it (another desk
// held the shift meanwhile), and the shift stays open on both sides.
TEST_F(StandinShiftDiscrepancyWindowTest, AnOfflineCloseSaysItWaitsForTheServersCheck) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(openSeedRentals()));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    const std::string shiftId = openShiftId();
    ASSERT_FALSE(shiftId.empty());
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    const long long expected = standinDrawerKopecks();
    ASSERT_NO_FATAL_FAILURE(discrepancyRecordedAtAnotherDesk(shiftId, 5000));
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }));

    ASSERT_TRUE(standin.pause());
    const struct Resume {
        StandinProcess& process;
        ~Resume() { process.resume(); }
    } resume{standin};
    ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
    ClockDrive drive;
    drive.within = std::chrono::minutes(2);
    drive.standing = othersInFlight;
    ASSERT_TRUE(runOnClockWithRequestsOut(
        clock, [] { return shownWidget<QWidget>(QStringLiteral("shift-close-dialog")) != nullptr; }, drive))
        << shownWindows();
    ASSERT_NE(typeCount(QString::number(static_cast<double>(expected) / 100.0, 'f', 2)), nullptr);
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-close-matches")));
    ASSERT_TRUE(runOnClockWithRequestsOut(
        clock,
        [this] {
            return !cash->flows().cashShiftTransitionInProgress() &&
                   view->state().statusMessage() == kShiftCloseWaitsForTheCheckMessage;
        },
        drive))
        << view->state().statusMessage() << shownWindows();
    EXPECT_EQ(queuedCloses(), "1");
    ASSERT_TRUE(standin.resume());

    // Delivered, the close is refused (the shift has moved on at the
    // server): it stays open on both sides.
    ASSERT_TRUE(runWhileServed([this] { return !view->state().busy && !view->state().syncRunning; }));
    ASSERT_NO_FATAL_FAILURE(manualSync());
    EXPECT_TRUE(runWhileServed(
        [this] {
            return one("SELECT status FROM next_outbox_events WHERE json_extract(payload_json,'$.kind')="
                       "'cash_shift_close'") == "Rejected";
        },
        300));
    EXPECT_EQ(standinShift(shiftId).value("status", ""), "open");
    takeErrorDialog();
    ASSERT_TRUE(runWhileServed([this] { return !view->state().busy && !view->state().syncRunning; }));
    ASSERT_NO_FATAL_FAILURE(manualSync());
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
    EXPECT_TRUE(runWhileServed([this] { return shiftText() == QStringLiteral("Смена открыта"); }, 300))
        << shiftText().toStdString() << " | "
        << one("SELECT payload_json FROM next_entity_cache WHERE entity_type='cash_shifts' AND entity_id='" + shiftId +
               "'");
    EXPECT_EQ(standinShift(shiftId).value("close_discrepancy", Json::object()).value("status", ""), "pending_review");
}

// «Инкассация» of more than the till holds is refused under the field and
// nothing is written; what the till holds may go.
TEST_F(StandinShiftDiscrepancyWindowTest, AnEncashmentTakesNoMoreThanTheTillHolds) {
    host->resize(1400, 940);
    const std::string shiftId = administratorsShiftOpened();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(shiftId.empty());
    const long long till = standinDrawerKopecks();

    ASSERT_NO_FATAL_FAILURE(chooseMore("encash"));
    ASSERT_NE(waitShown(QStringLiteral("encashment-dialog")), nullptr) << view->state().statusMessage();
    ASSERT_TRUE(chooseSelectEntry(shownAs<SelectField>(QStringLiteral("encashment-taker")),
                                  QStringLiteral("Смирнова Ольга Викторовна")));
    auto* amount = shownAs<QLineEdit>(QStringLiteral("encashment-amount"));
    ASSERT_NE(amount, nullptr);
    amount->setFocus();
    amount->selectAll();
    QTest::keyClicks(amount, QString::number(static_cast<double>(till + 1) / 100.0, 'f', 2));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("encashment-confirm")));
    ASSERT_TRUE(runWhileServed(
        [] {
            return refusalUnder(QStringLiteral("encashment-dialog"), QStringLiteral("encashment-amount-error"))
                .startsWith(QStringLiteral("Инкассация больше, чем наличных в кассе"));
        },
        100))
        << shownWindows();
    for (int turn = 0; turn < 5; ++turn) spinPending();
    EXPECT_NE(shownWidget<QWidget>(QStringLiteral("encashment-dialog")), nullptr);
    EXPECT_EQ(one("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type='cash_operations' AND "
                  "json_extract(payload_json,'$.category')='Инкассация'"),
              "0");

    // The whole till.
    amount->setFocus();
    amount->selectAll();
    QTest::keyClicks(amount, QString::number(static_cast<double>(till) / 100.0, 'f', 2));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("encashment-confirm")));
    ASSERT_TRUE(
        runWhileServed([] { return shownWidget<QWidget>(QStringLiteral("encashment-dialog")) == nullptr; }, 200))
        << shownWindows();
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the whole till encashed", shiftId));
    EXPECT_EQ(standinDrawerKopecks(), 0);
}

// An encashment is listed under the «Инкассация» tile of «Касса», and the
// super administrator takes it back from there: the row's «Удалить расход»
// is his audited cancellation («Подтвердить отмену»). Both sides keep the
// row with its reversal, and the cash is in the till again. (The administrator of
// the stand-in holds no delete right in «Касса»: he is offered none.)
TEST_F(StandinShiftDiscrepancyWindowTest, AnEncashmentIsListedUnderItsTileAndCancelledOnBothSides) {
    host->resize(1400, 940);
    const std::string shiftId = administratorsShiftOpened();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(shiftId.empty());
    const long long till = standinDrawerKopecks();
    ASSERT_NO_FATAL_FAILURE(encash(QStringLiteral("1000")));
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the encashment", shiftId));
    EXPECT_EQ(standinDrawerKopecks(), till - 100000);
    const std::vector<Json> encashed = standinRows("cash_operations", "category", "Инкассация");
    ASSERT_EQ(encashed.size(), 1u);
    const std::string rowId = encashed.front().at("payload").value("id", "");

    ASSERT_NO_FATAL_FAILURE(superAdministratorAtTheFirstPoint());
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_tile_encashment")));
    DataListView* list = nullptr;
    ASSERT_TRUE(runWhileServed(
        [&] {
            list = shownWidget<DataListView>(QStringLiteral("cash_encashment_table_rows"));
            return list != nullptr && list->listModel()->rowCount() == 1;
        },
        200))
        << shownWindows();
    ASSERT_NO_FATAL_FAILURE(chooseRowMenuEntry(list, 0, QStringLiteral("delete")));
    auto* reason = shownAs<QPlainTextEdit>(QStringLiteral("cash-operation-correction-reason"));
    ASSERT_NE(reason, nullptr) << shownWindows();
    ASSERT_NO_FATAL_FAILURE(typeInto(reason, QStringLiteral("Инкассацию провели по ошибке")));
    ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash-operation-correction-confirm-cancel")));
    // Taken back by a reversal of the row, which stays.
    ASSERT_TRUE(runWhileServed([&] {
        const std::vector<Json> reversals = standinRows("cash_operations", "entity_id", rowId);
        return reversals.size() == 1 &&
               reversals.front().at("payload").value("entity_type", Json()) == Json("cash_correction_expense_reversal");
    })) << shownWindows()
        << standinPayload("cash_operations", rowId).dump();
    ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }));
    if (QWidget* rows = shownWidget<QWidget>(QStringLiteral("cash_encashment_table_rows")))
        if (auto* summary = qobject_cast<QDialog*>(rows->window())) summary->reject();
    ASSERT_NO_FATAL_FAILURE(checkTheShiftAgreesAfter("the encashment cancelled", shiftId));
    EXPECT_EQ(standinDrawerKopecks(), till);
}

}  // namespace
}  // namespace nurv::testing
