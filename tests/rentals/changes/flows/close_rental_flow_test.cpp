// The close of a rental picked in the list, through its flow against the
// seeded file: the close on the plan with the old debt settled after it,
// earlier refunds taken off the plan, a close 0.01 below the plan (no
// refund, the reason asked), a card payment reversed when the close fails
// or the contract is not signed, a duration under a minute, a close three
// minutes after the issue of a rental planned to start later, two rentals at
// once, a card refund that was not recorded and its retry, and a failing
// debt step after the close was stored; a promotion's discount on the time
// ridden; the notices that stop a refund for
// time not ridden before anything is written; on the legacy backend two
// rentals closed at once, each row queued.

#include "core/base/errors.h"
#include "core/text/money_format.h"

#include <gtest/gtest.h>

#include <string>

#include "category_registry_fixture.h"
#include "rental_change_flow_fixture.h"

namespace nurv::testing {
namespace {

const char* const kDebt = "de1de1de-0000-4000-8000-000000000001";
const char* const kEarlierRefund = "ca5ca5ca-0000-4000-8000-000000000021";

class CloseRentalFlowTest : public RentalChangeFlowTest {
protected:
    // The rental as not yet paid, holding no money of the client.
    void makeUnpaid(const Json& extra = Json::object()) {
        db().execute("DELETE FROM next_entity_cache WHERE entity_id = ?", {std::string(kRunningCashRow)});
        seedRunningRental(extra, 0);
    }
    // The client's open older debt.
    void seedOlderDebt(double owed) {
        seedRow("client_debts", kDebt,
                Json::object({{"id", kDebt},
                              {"client_id", kSeedClient},
                              {"status", "open"},
                              {"outstanding_amount", owed},
                              {"occurred_at", "2025-12-01T08:00:00Z"},
                              {"revision", 1}}));
    }
    // The partial return of the second item with money back in cash.
    void returnItemBWithACashRefund(double amount) {
        PartialReturnResult returned;
        returned.returnedItemKeys = {kSeedItemB};
        returned.refundAmount = Money::fromRoubles(amount);
        returned.refundMethod = "cash";
        partialAnswer = returned;
        runTask(beginPartialCloseFromList(this, partialFlag, listRows(), &applied));
    }
    std::string kinds() {
        return sqlite3Output(file(),
                             "SELECT group_concat(kind, ',') FROM (SELECT json_extract(payload_json,'$.kind') AS kind "
                             "FROM next_entity_cache WHERE entity_type='business_operations' ORDER BY kind)");
    }
};

TEST_F(CloseRentalFlowTest, AClosedRentalSettlesTheOldDebtAfterItsClose) {
    seedRow("client_debts", kDebt,
            Json::object({{"id", kDebt},
                          {"client_id", kSeedClient},
                          {"status", "open"},
                          {"outstanding_amount", 300.0},
                          {"occurred_at", "2025-12-01T08:00:00Z"},
                          {"revision", 1}}));
    closeAnswer = decision(CloseAmountBasis::planned, 1200);
    closeAnswer->oldDebtToCollect = Money::fromRoubles(300);
    close(listRows());

    EXPECT_EQ(errors.size(), 0u) << errorText();
    ASSERT_EQ(closeDialogs.size(), 1u);
    EXPECT_DOUBLE_EQ(closeDialogs[0].groups.at(0).plannedTotal.roubles(), 1200);
    EXPECT_EQ(closeDialogs[0].groups.at(0).items.size(), 2u);
    // An administrator needs no open shift; the plan asks no reason.
    EXPECT_TRUE(shiftChecks.empty());
    EXPECT_TRUE(reasonPrompts.empty());
    EXPECT_EQ(field("rentals", kSeedRental, "status"), "completed");
    EXPECT_EQ(field("rental_items", kSeedItemA, "status"), "completed");
    EXPECT_EQ(field("bikes", kSeedBikeB, "status"), "available");
    EXPECT_EQ(kinds(), "client_debt_payment,rental_close");
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(d.payload_json,'$.depends_on_operation_id') = c.entity_id FROM "
                            "next_entity_cache d, next_entity_cache c WHERE json_extract(d.payload_json,'$.kind') = "
                            "'client_debt_payment' AND json_extract(c.payload_json,'$.kind') = 'rental_close'"),
              "1");
    EXPECT_EQ(field("client_debts", kDebt, "status"), "paid");
    EXPECT_TRUE(applied.applied());
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(selectionCleared, 1);
    EXPECT_EQ(paymentType, "Наличные");
    EXPECT_EQ(lastStatus(), "Закрытие проката поставлено в очередь");
    // Paid in cash before: nothing is collected, no receipt.
    EXPECT_TRUE(kassa.cardPayments.empty());
    EXPECT_TRUE(kassa.cashReceipts.empty());
}

TEST_F(CloseRentalFlowTest, EarlierRefundsComeOffThePlanAndTheCloseKeepsTheWholeTotal) {
    db().execute(
        "UPDATE next_entity_cache SET payload_json = json_set(payload_json, '$.total_amount', 1000, "
        "'$.paid_amount', 1000) WHERE entity_type = 'rentals'");
    db().execute(
        "UPDATE next_entity_cache SET payload_json = json_set(payload_json, '$.amount', 1000) WHERE "
        "entity_type = 'cash_operations'");
    db().execute(
        "UPDATE next_entity_cache SET payload_json = json_set(payload_json, '$.price', 500) WHERE "
        "entity_type = 'rental_items'");
    seedEarlierRefund(kEarlierRefund, 300);
    closeAnswer = decision(CloseAmountBasis::planned, 700);
    close(listRows());

    EXPECT_EQ(errors.size(), 0u) << errorText();
    ASSERT_EQ(closeDialogs.size(), 1u);
    EXPECT_EQ(closeDialogs[0].refundedBefore, Money::fromRoubles(300));
    EXPECT_DOUBLE_EQ(closeDialogs[0].groups.at(0).plannedTotal.roubles(), 700);
    EXPECT_EQ(field("rentals", kSeedRental, "status"), "completed");
    EXPECT_EQ(field("rentals", kSeedRental, "total_amount"), "1000.0");
    EXPECT_EQ(kinds(), "rental_close");
    EXPECT_TRUE(reasonPrompts.empty());
}

// After a partial return with a refund the rental is paid: what the client
// was charged, less what went back, is what stays paid. The close on the
// plan (the dialog's default) is accepted: the returned item keeps its price
// in the total, the riding one takes the rest, nothing is collected.
TEST_F(CloseRentalFlowTest, AfterAPartialReturnWithARefundTheCloseOnThePlanIsAccepted) {
    returnItemBWithACashRefund(200.5);
    ASSERT_TRUE(errors.empty()) << errorText();
    ASSERT_EQ(field("rental_items", kSeedItemB, "status"), "completed");
    EXPECT_EQ(field("rentals", kSeedRental, "payment_status"), "paid");

    closeAnswer = decision(CloseAmountBasis::planned, 999.5);
    close(listRows());
    EXPECT_TRUE(errors.empty()) << errorText();
    ASSERT_EQ(closeDialogs.size(), 1u);
    EXPECT_EQ(closeDialogs[0].refundedBefore, Money::fromRoubles(200.5));
    EXPECT_DOUBLE_EQ(closeDialogs[0].groups.at(0).plannedTotal.roubles(), 999.5);
    EXPECT_EQ(field("rentals", kSeedRental, "status"), "completed");
    EXPECT_EQ(field("rentals", kSeedRental, "payment_status"), "paid");
    EXPECT_EQ(field("rentals", kSeedRental, "total_amount"), "1200.0");
    EXPECT_EQ(field("rentals", kSeedRental, "paid_amount"), "1200.0");
    EXPECT_EQ(field("rental_items", kSeedItemA, "price"), "600.0");
    EXPECT_EQ(field("rental_items", kSeedItemB, "price"), "600.0");
    EXPECT_TRUE(reasonPrompts.empty());
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT COUNT(*) FROM next_entity_cache WHERE entity_type = 'cash_operations' AND "
                            "json_extract(payload_json, '$.type') = 'income'"),
              "1");
}

// Each operation of the list's close and partial return is stamped with
// the moment the person confirmed it, however long its dialog stayed open.
TEST_F(CloseRentalFlowTest, TheCloseAndThePartialReturnTakeTheMomentOfTheirConfirmation) {
    const auto opAt = [this](const std::string& kind) {
        return sqlite3Output(file(),
                             "SELECT json_extract(payload_json, '$.occurred_at') FROM next_entity_cache WHERE "
                             "entity_type = 'business_operations' AND json_extract(payload_json, '$.kind') = '" +
                                 kind + "'");
    };
    whileDialogOpen = [this] { fakeClock().advance(std::chrono::minutes(7)); };
    returnItemBWithACashRefund(100);
    ASSERT_TRUE(errors.empty()) << errorText();
    EXPECT_EQ(opAt("partial_rental_return"), "2026-01-01T10:37:00.000Z");
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT json_extract(payload_json, '$.occurred_at') FROM next_entity_cache WHERE "
                            "entity_type = 'cash_operations' AND json_extract(payload_json, '$.entity_type') = "
                            "'rental_refund'"),
              "2026-01-01T10:37:00.000Z");
    EXPECT_EQ(field("rental_items", kSeedItemB, "actual_end_time"), "2026-01-01T10:37:00.000Z");

    closeAnswer = decision(CloseAmountBasis::planned, 0);
    close(listRows());
    ASSERT_TRUE(errors.empty()) << errorText();
    EXPECT_EQ(opAt("rental_close"), "2026-01-01T10:44:00.000Z");
    EXPECT_EQ(field("rentals", kSeedRental, "actual_end_time"), "2026-01-01T10:44:00.000Z");
}

TEST_F(CloseRentalFlowTest, OneKopeckBelowThePlanTakesTheClosePathAndAsksTheReason) {
    const std::string before = dump();
    closeAnswer = decision(CloseAmountBasis::custom, 1199.99, std::nullopt);
    close(listRows());

    EXPECT_EQ(reasonPrompts, std::vector<std::string>{"Причина уменьшения суммы проката"});
    EXPECT_TRUE(kassa.refunds.empty());
    // The money already taken stays above the new total: the close path
    // refuses it, and nothing is stored.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, "Прокат не закрыт");
    EXPECT_EQ(errors[0].second,
              "Сумма уже принятой оплаты больше новой суммы. Оформите возврат, а не переписывайте оплату.");
    EXPECT_EQ(dump(), before);
}

// A kopeck below the plan is no refund whatever the amount: the same path
// for a 1200 and a 2500 rental (2500 − 2499.99 is a hair above 0.01 in
// binary, 1200 − 1199.99 a hair below).
TEST_F(CloseRentalFlowTest, OneKopeckBelowThePlanIsNoRefundAtAnyAmount) {
    for (const double planned : {1200.0, 2500.0, 4999.0}) {
        SCOPED_TRACE(planned);
        seedRunningRental(Json::object({{"total_amount", planned}}), planned);
        seedItem(kSeedItemA, kSeedBikeA, planned / 2, "active");
        seedItem(kSeedItemB, kSeedBikeB, planned / 2, "active");
        errors.clear();
        reasonPrompts.clear();
        const std::string before = dump();
        closeAnswer = decision(CloseAmountBasis::custom, planned - 0.01, std::string("cash"));
        close(listRows());

        EXPECT_EQ(reasonPrompts, std::vector<std::string>{"Причина уменьшения суммы проката"});
        EXPECT_TRUE(kassa.refunds.empty());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].first, "Прокат не закрыт");
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(CloseRentalFlowTest, ACardPaymentIsReversedWhenTheCloseOrItsContractFails) {
    struct Case {
        const char* name;
        bool needsSignature;
        Json extra;
        std::string error;
        std::string status;
    };
    const Case cases[] = {
        {"the close fails", false, Json::object({{"deposit_status", "held"}, {"deposit_amount", 500.0}}),
         "По прокату внесён денежный залог: верните или удержите его перед закрытием.", ""},
        {"signing cancelled", true, Json::object(), "",
         "Закрытие сохранено как заявка договора. Прокат и деньги ещё не изменены."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeUnpaid(c.extra);
        errors.clear();
        statuses.clear();
        kassa = RecordingChangeRegister();
        kassa.binding = KassaBinding{"kassa-1"};
        rules = c.needsSignature ? &signatureEverywhere : nullptr;
        closeAnswer = decision(CloseAmountBasis::planned, 1200, std::nullopt, "Карта");
        const std::string cacheBefore =
            sqlite3Output(file(), "SELECT group_concat(entity_type || revision, ',') FROM next_entity_cache");
        close(listRows());

        ASSERT_EQ(kassa.cardPayments.size(), 1u);
        EXPECT_EQ(kassa.cardPayments[0].title, "Оплата проката картой");
        EXPECT_EQ(kassa.cardPayments[0].amount, Money::fromRoubles(1200));
        EXPECT_EQ(kassa.cardPayments[0].subjectId, kSeedRental);
        EXPECT_EQ(kassa.reversals, std::vector<std::optional<std::string>>{std::string("card-op-1")});
        EXPECT_EQ(errors.empty() ? "" : errors[0].first + ": " + errors[0].second,
                  c.error.empty() ? "" : "Прокат не закрыт: " + c.error);
        if (!c.status.empty()) {
            EXPECT_EQ(lastStatus(), c.status);
        }
        EXPECT_EQ(signingDialogs, c.needsSignature ? 1 : 0);
        // The rental, its items and bikes are as they were; at most the
        // contract request was kept.
        EXPECT_EQ(sqlite3Output(file(), "SELECT group_concat(entity_type || revision, ',') FROM next_entity_cache"),
                  cacheBefore);
        EXPECT_EQ(outboxCount(), "0");
        EXPECT_EQ(sqlite3Output(file(), "SELECT COUNT(*) FROM next_rental_contract_intents"),
                  c.needsSignature ? "1" : "0");
        EXPECT_EQ(reloads, 0);
    }
}

TEST_F(CloseRentalFlowTest, ARentalUnderAMinuteIsNotClosed) {
    fakeClock().setNow(*Instant::parseIso8601("2026-01-01T10:00:40Z"));
    const std::string before = dump();
    closeAnswer = decision(CloseAmountBasis::planned, 1200);
    close(listRows());

    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, "Прокат не закрыт");
    EXPECT_EQ(errors[0].second, "Длительность проката должна быть больше нуля.");
    EXPECT_EQ(dump(), before);
    EXPECT_FALSE(applied.applied());
}

// Issued for a board slot at 10:40 and closed at 10:30: issued at the close
// moment it is refused, issued at 10:27 it has run three minutes and closes.
TEST_F(CloseRentalFlowTest, ARentalClosedBeforeItsLaterPlannedStartCountsFromItsIssue) {
    struct Case {
        const char* issuedAt;
        bool closes;
    };
    // The refusal first: it writes nothing, so the second case starts clean.
    for (const Case& c : {Case{"2026-01-01T10:30:00.000Z", false}, Case{"2026-01-01T10:27:00.000Z", true}}) {
        SCOPED_TRACE(c.issuedAt);
        seedRunningRental(Json::object({{"start_time", "2026-01-01T10:40:00.000Z"},
                                        {"planned_end_time", "2026-01-01T11:40:00.000Z"},
                                        {"created_at", c.issuedAt}}));
        errors.clear();
        closeAnswer = decision(CloseAmountBasis::planned, 1200);
        close(listRows());
        if (c.closes) {
            EXPECT_EQ(errors.size(), 0u) << errorText();
            EXPECT_EQ(field("rentals", kSeedRental, "status"), "completed");
            EXPECT_EQ(kinds(), "rental_close");
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].second, "Длительность проката должна быть больше нуля.");
            EXPECT_EQ(field("rentals", kSeedRental, "status"), "active");
        }
    }
}

TEST_F(CloseRentalFlowTest, TwoRentalsAtOnceCloseNothing) {
    seedRow("rentals", kOtherRental,
            Json::object({{"id", kOtherRental},
                          {"point_id", kSeedPoint},
                          {"client_id", kSeedClient},
                          {"status", "active"},
                          {"start_time", "2026-01-01T10:00:00.000Z"},
                          {"total_amount", 600.0},
                          {"revision", 1}}));
    seedItem("11111111-0000-4000-8000-0000000000f1", kSeedBikeC, 600, "active", kOtherRental);
    std::vector<RentalRecord> rows = listRows();
    for (const RentalRecord& row : listRows(kOtherRental)) rows.push_back(row);
    const std::string before = dump();
    closeAnswer = decision(CloseAmountBasis::planned, 1800);
    close(rows);

    EXPECT_EQ(lastStatus(), "Одним действием можно закрыть только один прокат. Закройте разные прокаты по очереди.");
    EXPECT_TRUE(closeDialogs.empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(dump(), before);
}

TEST_F(CloseRentalFlowTest, ARefundForTimeNotRiddenStopsAtItsNoticeWithNothingWritten) {
    struct Case {
        const char* name;
        std::string role;
        bool clientKnown;
        bool shiftOpen;
        const char* refundMethod;
        std::string notice;  // empty: the close goes on
    };
    const std::string noShift = "Для возврата наличными сначала откройте смену на точке «Набережная»";
    const std::vector<Case> cases = {
        {"a cashier's cash refund without a shift", "cashier", true, false, "cash", noShift},
        {"an administrator needs no shift", "admin", true, false, "cash", ""},
        {"a cashier's card refund needs no shift", "cashier", true, false, "card", ""},
        // Last: the client stays deleted.
        {"no server id of the client", "super_admin", false, false, "cash",
         "Не найден серверный идентификатор клиента для возврата"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seedRunningRental();
        db().execute("DELETE FROM next_entity_cache WHERE entity_type = 'business_operations'");
        if (!c.clientKnown) db().execute("DELETE FROM next_entity_cache WHERE entity_type = 'clients'");
        login->role = c.role;
        shift.reset();
        // The close's own shift check passes; the refund asks the point's.
        shiftOpen = true;
        statuses.clear();
        closeDialogs.clear();
        const std::string before = dump();
        closeAnswer = decision(CloseAmountBasis::custom, 600, std::string(c.refundMethod));
        // Stops right after the refund's checks: the reason is not given.
        reasonAnswers = {std::nullopt};
        close(listRows());

        EXPECT_EQ(closeDialogs.size(), 1u);
        if (!c.notice.empty()) {
            EXPECT_EQ(lastStatus(), c.notice);
            EXPECT_TRUE(reasonPrompts.empty());
        } else {
            EXPECT_TRUE(statuses.empty()) << lastStatus();
        }
        reasonPrompts.clear();
        EXPECT_EQ(dump(), before);
        EXPECT_FALSE(applied.applied());
    }
}

TEST_F(CloseRentalFlowTest, ACardRefundThatWasNotRecordedSaysSoAndARetryRefundsOnce) {
    kassa.binding = KassaBinding{"kassa-1"};
    // The write fails only after the terminal has given the money back.
    kassa.duringRefund = [this] {
        db().execute(
            "CREATE TRIGGER IF NOT EXISTS fail_refund BEFORE INSERT ON next_entity_cache WHEN NEW.entity_type = "
            "'cash_operations' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    };
    const std::string before = dump();
    closeAnswer = decision(CloseAmountBasis::custom, 1000, std::string("card"));
    close(listRows());

    ASSERT_EQ(kassa.refunds.size(), 1u);
    EXPECT_EQ(kassa.refunds[0].amount, Money::fromRoubles(200));
    EXPECT_EQ(kassa.refunds[0].cancelText, "Не закрывать прокат");
    EXPECT_EQ(kassa.refunds[0].subjectKind, "rental");
    EXPECT_EQ(kassa.moneyRefunds, 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, "Прокат не закрыт");
    EXPECT_EQ(errors[0].second.rfind("Деньги уже возвращены на карту клиента, но возврат не записан: ", 0), 0u)
        << errors[0].second;
    EXPECT_NE(errors[0].second.find("повторно деньги не вернутся"), std::string::npos) << errors[0].second;
    // The write's own failure is told in Russian, never the engine's text.
    EXPECT_EQ(errors[0].second.find("disk full"), std::string::npos) << errors[0].second;

    // Meanwhile a sync moved the rental to another revision. The retry asks
    // the terminal with the same key: the money is not refunded twice, and
    // the refund is recorded once.
    kassa.duringRefund = nullptr;
    db().execute("DROP TRIGGER fail_refund");
    EXPECT_EQ(dump(), before);
    Json moved = Json::parse(
        sqlite3Output(file(), "SELECT payload_json FROM next_entity_cache WHERE entity_type='rentals' AND entity_id='" +
                                  std::string(kSeedRental) + "'"));
    moved["revision"] = 6;
    seedRow("rentals", kSeedRental, moved, 6);
    errors.clear();
    close(listRows());
    EXPECT_TRUE(errors.empty()) << errorText();
    ASSERT_EQ(kassa.refunds.size(), 2u);
    EXPECT_EQ(kassa.refunds[1].idempotencyKey, kassa.refunds[0].idempotencyKey);
    EXPECT_EQ(kassa.moneyRefunds, 1);
    EXPECT_EQ(kinds(), "partial_rental_return");
    EXPECT_EQ(count("entity_type='cash_operations' AND json_extract(payload_json,'$.entity_type')='rental_refund'"),
              "1");
    EXPECT_EQ(field("rentals", kSeedRental, "status"), "completed");
    EXPECT_EQ(kassa.shown, std::vector<std::string>{"refund-op-1"});
    EXPECT_EQ(lastStatus(), "Закрытие проката поставлено в очередь");
}

// A card refund that the refund operation would refuse (here more than a
// promotion rental's paid amount) never reaches the terminal: no money
// leaves.
TEST_F(CloseRentalFlowTest, ACardRefundTheOperationWouldRefuseNeverReachesTheTerminal) {
    kassa.binding = KassaBinding{"kassa-1"};
    seedRunningRental(Json::object({{"promotion", {{"code", "ВЕСНА"}}}, {"paid_amount", 100.0}}));
    const std::string before = dump();
    closeAnswer = decision(CloseAmountBasis::custom, 1000, std::string("card"));
    close(listRows());

    EXPECT_TRUE(kassa.refunds.empty());
    EXPECT_EQ(kassa.moneyRefunds, 0);
    ASSERT_EQ(errors.size(), 1u) << lastStatus();
    EXPECT_EQ(errors[0].first, "Прокат не закрыт");
    EXPECT_EQ(errors[0].second,
              "Возврат по промокоду превышает оплаченную стоимость выбранного инвентаря с учётом скидки.");
    EXPECT_EQ(dump(), before);
    EXPECT_FALSE(applied.applied());
}

TEST_F(CloseRentalFlowTest, AFailingDebtStepAfterTheStoredCloseIsReportedAsItself) {
    // The client owes nothing, so the debt payment is refused.
    closeAnswer = decision(CloseAmountBasis::planned, 1200);
    closeAnswer->oldDebtToCollect = Money::fromRoubles(300);
    close(listRows());

    EXPECT_EQ(field("rentals", kSeedRental, "status"), "completed");
    EXPECT_EQ(kinds(), "rental_close");
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(statuses.at(0), "Закрытие проката поставлено в очередь");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, "Долг клиента не погашен");
    EXPECT_EQ(errors[0].second, "Сумма оплаты больше текущего долга клиента.");
    EXPECT_TRUE(applied.applied());
}

// An older debt settled by card at the close is in the terminal's one
// charge with the rental, and the books split that charge to the kopeck.
TEST_F(CloseRentalFlowTest, AnOlderDebtPaidByCardIsInTheOneChargeTheRowsSplit) {
    makeUnpaid();
    seedOlderDebt(400.5);
    kassa.binding = KassaBinding{"kassa-1"};
    closeAnswer = decision(CloseAmountBasis::planned, 1200, std::nullopt, "Карта");
    closeAnswer->oldDebtToCollect = Money::fromRoubles(400.5);
    close(listRows());
    EXPECT_EQ(errors.size(), 0u) << errorText();
    ASSERT_EQ(kassa.cardPayments.size(), 1u);
    EXPECT_EQ(kassa.cardPayments[0].amount.kopecks(), 160050);
    EXPECT_TRUE(kassa.reversals.empty());
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT group_concat(k, ',') FROM (SELECT CAST(round(json_extract(payload_json,'$.amount') "
                            "* 100) AS INTEGER) AS k FROM next_entity_cache WHERE entity_type='cash_operations' AND "
                            "json_extract(payload_json,'$.payment_method')='card' ORDER BY k)"),
              "40050,120000");
    EXPECT_EQ(kinds(), "client_debt_payment,rental_close");
    EXPECT_EQ(field("client_debts", kDebt, "status"), "paid");
}

// The close refused, or its debt line refused (more than the client owes
// now), after the one charge: that charge is reversed on the terminal and
// neither the close nor the debt is booked.
TEST_F(CloseRentalFlowTest, AFailedCloseOrDebtLineReversesTheOneChargeAndBooksNeither) {
    const struct {
        const char* name;
        Json extra;
        double owed;
    } cases[] = {
        {"the debt line fails", Json::object(), 100.0},
        {"the close fails", Json::object({{"deposit_status", "held"}, {"deposit_amount", 500.0}}), 400.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeUnpaid(c.extra);
        seedOlderDebt(c.owed);
        errors.clear();
        kassa = RecordingChangeRegister();
        kassa.binding = KassaBinding{"kassa-1"};
        closeAnswer = decision(CloseAmountBasis::planned, 1200, std::nullopt, "Карта");
        closeAnswer->oldDebtToCollect = Money::fromRoubles(400.5);
        const std::string before = dump();
        close(listRows());
        ASSERT_EQ(kassa.cardPayments.size(), 1u);
        EXPECT_EQ(kassa.cardPayments[0].amount.kopecks(), 160050);
        EXPECT_EQ(kassa.reversals, std::vector<std::optional<std::string>>{std::string("card-op-1")});
        EXPECT_EQ(errorTitles(), "Прокат не закрыт") << errorText();
        EXPECT_EQ(dump(), before);
        EXPECT_EQ(outboxCount(), "0");
    }
}

// A close that waits for the contract and is signed in the flow books the
// older debt taken in the one charge in the close's own transaction: the
// debt line refused (the client owes less now) reverses the one charge and
// books neither, instead of a stored close whose debt line fails after it.
TEST_F(CloseRentalFlowTest, ASignedCloseWithAnOlderDebtByCardBooksTheDebtInTheClosesTransaction) {
    const struct {
        const char* name;
        double owed;
        bool booked;
    } cases[] = {
        {"the debt line fails", 100.0, false},
        {"the debt is owed", 400.5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeUnpaid();
        db().execute("DELETE FROM next_rental_contract_intents");
        seedOlderDebt(c.owed);
        errors.clear();
        statuses.clear();
        kassa = RecordingChangeRegister();
        kassa.binding = KassaBinding{"kassa-1"};
        rules = &signatureEverywhere;
        clientSigns = true;
        closeAnswer = decision(CloseAmountBasis::planned, 1200, std::nullopt, "Карта");
        closeAnswer->oldDebtToCollect = Money::fromRoubles(400.5);
        close(listRows());
        EXPECT_EQ(signingDialogs, 1);
        signingDialogs = 0;
        ASSERT_EQ(kassa.cardPayments.size(), 1u);
        EXPECT_EQ(kassa.cardPayments[0].amount.kopecks(), 160050);
        if (c.booked) {
            EXPECT_EQ(errors.size(), 0u) << errorText();
            EXPECT_TRUE(kassa.reversals.empty());
            EXPECT_EQ(kinds(), "client_debt_payment,rental_close");
            EXPECT_EQ(field("client_debts", kDebt, "status"), "paid");
            // Staged in one transaction: the debt line depends on the close.
            EXPECT_EQ(sqlite3Output(file(),
                                    "SELECT COUNT(*) FROM next_entity_cache d JOIN next_entity_cache c ON "
                                    "json_extract(d.payload_json,'$.depends_on_operation_id') = c.entity_id WHERE "
                                    "json_extract(d.payload_json,'$.kind') = 'client_debt_payment' AND "
                                    "json_extract(c.payload_json,'$.kind') = 'rental_close'"),
                      "1");
        } else {
            EXPECT_EQ(kassa.reversals, std::vector<std::optional<std::string>>{std::string("card-op-1")});
            EXPECT_EQ(errorTitles(), "Прокат не закрыт") << errorText();
            EXPECT_EQ(kinds(), "");
            EXPECT_EQ(outboxCount(), "0");
            EXPECT_EQ(field("client_debts", kDebt, "status"), "open");
        }
    }
}

TEST_F(CloseRentalFlowTest, TwoLegacyRentalsAreBothClosedAndQueued) {
    backend = BackendKind::legacy;
    std::vector<RentalRecord> rows;
    for (const std::int64_t id : {900, 901}) {
        db().execute(
            "INSERT INTO inventory_cache (id, name, point_name, status, cached_at) VALUES (?, 'Stels', "
            "'Набережная', 'rented', '2026-01-01T10:00:00Z')",
            {id - 880});
        db().execute(
            "INSERT INTO rental_cache (id, client_id, client_name, inventory_id, inventory_name, point_name, "
            "tariff_type, hours, half_hours, days, has_card, price, payment_type, payment_status, status, "
            "start_time, created_at, local_state, cached_at) VALUES (?, 3, 'Кузнецов Алексей', ?, 'Stels', "
            "'Набережная', 'hourly', 1, 0, 1, 0, 450, 'Наличные', 'paid', 'active', '2026-01-01T10:00:00Z', "
            "'2026-01-01T10:00:00Z', '', '2026-01-01T10:00:00Z')",
            {id, id - 880});
        RentalRecord row;
        row.id = id;
        row.inventory_id = id - 880;
        row.point_name = "Набережная";
        row.price = Money::fromRoubles(450);
        row.payment_type = "Наличные";
        row.payment_status = "paid";
        row.status = "active";
        row.start_time = "2026-01-01T10:00:00Z";
        rows.push_back(row);
    }
    closeAnswer = decision(CloseAmountBasis::planned, 900);
    close(rows);

    EXPECT_TRUE(errors.empty()) << errorText();
    ASSERT_EQ(closeDialogs.size(), 1u);
    EXPECT_EQ(closeDialogs[0].groups.size(), 2u);
    EXPECT_EQ(lastStatus(), "Закрытие группового проката поставлено в очередь");
    EXPECT_EQ(sqlite3Output(file(),
                            "SELECT group_concat(operation_type || ' ' || row_id || ' ' || status, ',') FROM "
                            "(SELECT * FROM outbox_operations ORDER BY row_id)"),
              "rental.close 900 Pending,rental.close 901 Pending");
    EXPECT_EQ(sqlite3Output(file(), "SELECT group_concat(status || ' ' || local_state, ',') FROM rental_cache"),
              "completed pending_close,completed pending_close");
    EXPECT_EQ(sqlite3Output(file(), "SELECT group_concat(status, ',') FROM inventory_cache"), "free,free");
    EXPECT_EQ(outboxCount(), "0");
    EXPECT_EQ(reloads, 1);
}

// A promotion comes off the price of the time ridden in the share the
// server took off the planned price, never beyond the discount it granted:
// three minutes into a three-hour rental at half price cost half of the
// first hour, not nothing.
TEST_F(CloseRentalFlowTest, APromotionComesOffTheTimeRiddenInItsShare) {
    const ScopedCategoryRegistry registry{sampleRegistry()};
    // Each bike 1 200 by the plan (three hours), 600 off it.
    const Json itemDiscount =
        Json::array({{{"item_id", kSeedItemA}, {"price", "600.00"}, {"discount_amount", "600.00"}},
                     {{"item_id", kSeedItemB}, {"price", "600.00"}, {"discount_amount", "600.00"}}});
    const Json promotion = {{"reservation_id", "5e5e5e5e-0000-4000-8000-000000000001"},
                            {"code", "ПОЛЦЕНЫ"},
                            {"gross_amount", "2400.00"},
                            {"discount_amount", "1200.00"},
                            {"net_amount", "1200.00"},
                            {"items", itemDiscount}};
    const struct {
        const char* now;
        double withoutPromotion;
        double withPromotion;
    } cases[] = {
        {"2026-01-01T10:03:00Z", 1200, 600},   // the first hour, 600 each
        {"2026-01-01T12:30:00Z", 2100, 1050},  // 600 + 3 × 150 each
        {"2026-01-01T14:00:00Z", 3000, 1800},  // 1 500 each, no more than 600 off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        fakeClock().setNow(*Instant::parseIso8601(c.now));
        closeAnswer = std::nullopt;
        for (const bool promoted : {false, true}) {
            closeDialogs.clear();
            seedRunningRental(Json::object(
                {{"planned_end_time", "2026-01-01T13:00:00.000Z"}, {"promotion", promoted ? promotion : Json()}}));
            close(listRows());
            ASSERT_EQ(closeDialogs.size(), 1u) << errorText();
            EXPECT_EQ(closeDialogs[0].groups.at(0).actualTotal.kopecks(),
                      Money::fromRoubles(promoted ? c.withPromotion : c.withoutPromotion).kopecks())
                << (promoted ? "with" : "without") << " the promotion";
        }
    }
}

}  // namespace
}  // namespace nurv::testing
