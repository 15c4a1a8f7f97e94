// The payloads the rental writers stage, byte for byte as they are stored
// for delivery, and the cached rows they write beside them: the create with
// its deposit, the update, the close with a debt, the refund, the club card
// correction, the booking's activation, the administrative correction, the
// client's debt payment and the reopen, over amounts whole, with kopecks,
// small, large and a sum that is inexact as a double. The golden file was
// recorded from the writers before their money became one value; a change
// of any byte fails here. NURV_RECORD_GOLDEN=1 writes the file anew.

#include "core/base/errors.h"
#include "core/json/lenient_values.h"
#include "rentals/changes/corrections/build_rental_amount_correction_operation.h"
#include "rentals/changes/refund/build_rental_refund_operation.h"
#include "rentals/changes/reopen/build_rental_reopen_operation.h"
#include "rentals/operations/bodies/build_booking_activate_operation.h"
#include "rentals/operations/bodies/build_rental_admin_correction_operation.h"
#include "rentals/operations/debts/record_client_debt_payment.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "running_rental_fixture.h"
#include "support/golden_text.h"

namespace nurv {
namespace {

using testing::kSeedBikeA;
using testing::kSeedBikeB;
using testing::kSeedBooking;
using testing::kSeedClient;
using testing::kSeedItemA;
using testing::kSeedItemB;
using testing::kSeedRental;
using testing::runTask;

// Given to the writers that take their operation id as an input. It has the fixed middle groups
// that maskedIds looks for, so it appears unmasked in the golden file.
const char* const kGoldenOperation = "0c0c0c0c-0000-4000-8000-000000000001";

// The path starts from the directory of the test binary, not from the working directory. Qt knows
// that directory only while a QCoreApplication exists, so the test's main has to create one.
std::string goldenFile() {
    return QCoreApplication::applicationDirPath().toStdString() + "/" + NURV_TESTS_DIR_FROM_TEST +
           "/rentals/changes/golden/rental_payloads.golden";
}

// Each id the writers draw or derive from a drawn one, as the n-th one met,
// so that the file stays the same from run to run; the fixtures' fixed ids
// stay as they are.
std::string maskedIds(const std::string& text) {
    // Matches lowercase hex only; an id written in capitals would stay in the text unmasked.
    // Static, because building a regex is slow.
    static const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    // One label for each distinct id, so links between rows remain visible: the first drawn id
    // becomes <id-1> wherever it occurs, the next new one <id-2>.
    std::map<std::string, std::string> names;
    std::string out;
    auto at = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), uuid), end; it != end; ++it) {
        out.append(at, (*it)[0].first);
        const std::string id = it->str();
        // The mark of a fixture id is its three middle groups. A new fixed id without them would
        // be masked like a drawn one.
        if (id.find("-0000-4000-8000-") != std::string::npos) {
            out += id;
        } else {
            // The label is made from the size before the insertion, so the numbers start at 1. For
            // an id already met try_emplace keeps the old label and the new one is dropped.
            auto [found, added] = names.try_emplace(id, "<id-" + std::to_string(names.size() + 1) + ">");
            out += found->second;
        }
        at = (*it)[0].second;
    }
    // The rest after the last id, or the whole text when it holds none.
    out.append(at, text.cend());
    return out;
}

// Collects one long text. A section is a reseed, which gives the writer the same starting file and
// time, followed by run, which calls the writer and appends what it left in the database. The test
// masks and compares the text once at the end.
class RentalPayloadsGoldenTest : public testing::RunningRentalTest {
protected:
    // A fresh seeded file for the next writer.
    void reseed() {
        // Repeats the base's tear-down and set-up inside one test, because the sections must not
        // see each other's rows. The clock is set after them, so each writer starts at 10:30
        // whatever the set-up left. The collected text is not touched.
        RunningRentalTest::TearDown();
        RunningRentalTest::SetUp();
        clock.setNow(*Instant::parseIso8601("2026-01-01T10:30:00Z"));
    }

    // The writer's outcome: every event staged and every cached row of the
    // money side it wrote, or its refusal.
    void run(const std::string& title, const std::function<void()>& write) {
        out << "# " << title << "\n";
        // A refusal is an outcome worth recording, so a StateError becomes one line and the
        // section ends there. Any other exception goes through and fails the test.
        try {
            write();
        } catch (const StateError& error) {
            out << "refused: " << error.what() << "\n";
            return;
        }
        // Events of one writer can share a created_at, as the clock is set by the test; the rowid
        // then keeps them in the order of insertion. Sorting by a drawn id would change from run
        // to run.
        for (const Json& row : db().query("SELECT entity_type, operation, payload_json FROM next_outbox_events "
                                          "ORDER BY created_at, rowid")) {
            out << "event " << jsonTextForm(row.at("entity_type")) << " | " << jsonTextForm(row.at("operation"))
                << " | " << jsonTextForm(row.at("payload_json")) << "\n";
        }
        // The query selects by type and not by writer, so seeded rows the writer left alone are
        // listed too. Types outside this list, such as the bikes, do not show here; a change to
        // them is seen only through the events.
        for (const Json& row :
             db().query("SELECT entity_type, entity_id, operation, payload_json FROM next_entity_cache WHERE "
                        "entity_type IN ('rentals', 'rental_items', 'cash_operations', 'client_debts', 'clients', "
                        "'bookings', 'booking_items') ORDER BY entity_type, rowid")) {
            out << "row " << jsonTextForm(row.at("entity_type")) << " | " << jsonTextForm(row.at("entity_id")) << " | "
                << jsonTextForm(row.at("operation")) << " | " << jsonTextForm(row.at("payload_json")) << "\n";
        }
    }

    std::ostringstream out;
};

// Each amount goes through eleven sections, so six amounts give sixty-six. Their order is part of
// the golden text, and so is the numbering of the masked ids: a section put in the middle
// renumbers the new ids after it.
TEST_F(RentalPayloadsGoldenTest, TheRentalWritersPayloadsAreTheRecordedOnesByteForByte) {
    // The last two look alike but are different doubles: 0.1 + 0.2 is 0.30000000000000004. The
    // seeds below that take the raw amount receive that tail as it is.
    const double amounts[] = {1500, 250.5, 0.01, 1234567.89, 0.3, 0.1 + 0.2};
    for (const double amount : amounts) {
        out << "## amount " << jsonTextForm(Json(amount)) << "\n";

        reseed();
        // The create needs a file without the seeded running rental. Its bikes are freed as well,
        // and the rental rows listed afterwards are the writer's own.
        db().execute(
            "DELETE FROM next_entity_cache WHERE entity_type IN ('rentals', 'rental_items', "
            "'cash_operations')");
        for (const char* bike : {kSeedBikeA, kSeedBikeB}) seedBike(bike, "available");
        run("create", [&] {
            RentalCreateInputs in = createInputs();
            // The payment and the deposit have the same amount but different methods, cash and
            // card, so they can be told apart in the payload.
            in.cashEntries = {
                CashEntryDraft{std::nullopt, Money::fromRoubles(amount), "cash", "Прокат", "Оплата проката"}};
            in.deposit = RentalDepositInput{Money::fromRoubles(amount), "card"};
            runTask(buildRentalCreateOperation(store.get(), std::move(in)));
        });

        reseed();
        run("update", [&] {
            RentalUpdateInputs in = updateInputs();
            // The price is raised over 600 by exactly the sum paid below it: for 250.5 the price
            // is 850.5 and the card entry 250.5.
            in.items[0].price = Money::fromRoubles(600 + amount);
            in.cashEntries = {CashEntryDraft{std::nullopt, Money::fromRoubles(amount), "card", "Прокат", "Доплата"}};
            update(std::move(in));
        });

        reseed();
        run("close with a debt", [&] {
            RentalCloseInputs in = closeInputs();
            // The same price as in the paid close below, but the amount over 600 is left as a debt
            // with a reason instead of being covered by a cash entry.
            in.items[1].price = Money::fromRoubles(600 + amount);
            in.debtMode = true;
            in.debtReason = "Нет денег";
            close(std::move(in));
        });

        reseed();
        run("close paid", [&] {
            RentalCloseInputs in = closeInputs();
            in.items[1].price = Money::fromRoubles(600 + amount);
            in.cashEntries = {
                CashEntryDraft{std::nullopt, Money::fromRoubles(amount), "cash", "Прокат", "Доплата при возврате"}};
            close(std::move(in));
        });

        reseed();
        run("refund", [&] {
            RentalRefundInputs in;
            in.login = &admin;
            in.clientId = kSeedClient;
            in.employee = employee;
            // Ten minutes after the clock, so the time of the refund and the time of the writing
            // differ in the stored text.
            in.occurredAt = *Instant::parseIso8601("2026-01-01T10:40:00Z");
            // The larger amounts go far beyond the price of the item. Should the writer refuse
            // one, the refusal is the recorded outcome.
            in.refundAmount = Money::fromRoubles(amount);
            in.point = point;
            in.refundMethod = "balance";
            in.rentalId = kSeedRental;
            in.itemIds = {kSeedItemA};
            in.rentalRevision = 5;
            runTask(buildRentalRefundOperation(store.get(), std::move(in)));
        });

        // One price above 600 and one slightly below it. The lower one often has parts of a kopeck
        // before Money takes it: 250.5 gives 599.97495, while 1500 gives 599.85. Both sections
        // have the same title and differ only by their order.
        for (const double price : {600 + amount, 600 - amount / 10000}) {
            // Inside the inner loop, so that the second correction starts from the seeded prices
            // and revision and not from the result of the first.
            reseed();
            run("club card correction", [&] {
                RentalAmountCorrectionInputs in;
                in.login = &admin;
                in.adjustmentPaymentMethod = "cash";
                in.clubCardApplied = true;
                in.expectedRevision = 5;
                in.lines = {RentalItemPriceLine{kSeedItemA, kSeedBikeA, Money::fromRoubles(price), std::nullopt,
                                                std::nullopt, std::nullopt},
                            RentalItemPriceLine{kSeedItemB, kSeedBikeB, Money::fromRoubles(600), std::nullopt,
                                                std::nullopt, std::nullopt}};
                in.employee = employee;
                in.point = point;
                in.reason = "Клиент показал карту";
                in.rentalId = kSeedRental;
                runTask(buildRentalAmountCorrectionOperation(store.get(), std::move(in)));
            });
        }

        reseed();
        db().execute(
            "DELETE FROM next_entity_cache WHERE entity_type IN ('rentals', 'rental_items', "
            "'cash_operations')");
        for (const char* bike : {kSeedBikeA, kSeedBikeB}) seedBike(bike, "available");
        // The booking stores three times the amount with no prepayment, while the activation below
        // is given the amount itself: 4500 against 1500. The values are bound as raw doubles and
        // do not pass through Money.
        db().execute(
            "UPDATE next_entity_cache SET payload_json = json_set(payload_json, '$.total_amount', ?, "
            "'$.prepayment_amount', ?) WHERE entity_type = 'bookings'",
            {Json(3 * amount), Json(0.0)});
        run("booking activation", [&] {
            BookingActivateInputs in;
            in.operationId = kGoldenOperation;
            in.tariffWord = "Сутки";
            in.login = &admin;
            in.booking.local_booking_id = kSeedBooking;
            in.total = Money::fromRoubles(amount);
            in.cashEntries = {
                CashEntryDraft{std::nullopt, Money::fromRoubles(amount), "cash", "Прокат", "Доплата при выдаче брони"}};
            in.employee = employee;
            in.occurredAt = *Instant::parseIso8601("2026-01-01T10:00:00Z");
            // Exactly one day after the start, in agreement with the tariff word for a day.
            in.plannedEnd = *Instant::parseIso8601("2026-01-02T10:00:00Z");
            in.point = point;
            in.expectedRevisions[kSeedBikeA] = 3;
            in.selectedBikeIds = {kSeedBikeA};
            runTask(buildBookingActivateOperation(store.get(), std::move(in)));
        });

        reseed();
        run("admin correction", [&] {
            RentalAdminCorrectionInputs in;
            in.actor = &admin;
            in.operationId = kGoldenOperation;
            in.rentalId = kSeedRental;
            in.expectedRevision = 5;
            in.operatorEmployee = employee;
            in.point = point;
            in.reason = "Ошибка кассира";
            // The inputs have to agree with each other. For 1500 the items are 2100 and 600, which
            // makes the 2700 given as total and as paid, and the new composition of 1200 in cash
            // and 1500 by card adds up to the same. When one of these sums changes, the others
            // must follow.
            in.items = {
                RentalItemState{kSeedItemA, kSeedBikeA, Money::fromRoubles(600 + amount), "active", std::nullopt,
                                std::nullopt},
                RentalItemState{kSeedItemB, kSeedBikeB, Money::fromRoubles(600), "active", std::nullopt, std::nullopt}};
            in.totalAmount = Money::fromRoubles(1200 + amount);
            in.paidAmount = Money::fromRoubles(1200 + amount);
            in.currentComposition = {PaymentMethodAmount{"cash", Money::fromRoubles(1200)}};
            in.newComposition = {PaymentMethodAmount{"cash", Money::fromRoubles(1200)},
                                 PaymentMethodAmount{"card", Money::fromRoubles(amount)}};
            in.adjustmentPaymentMethod = "card";
            // The deposit has the same amount but stands outside the total, the paid sum and both
            // compositions.
            in.deposit = RentalDepositState{"held",
                                            Money::fromRoubles(amount),
                                            std::string("cash"),
                                            std::nullopt,
                                            *Instant::parseIso8601("2026-01-01T10:00:00Z"),
                                            std::nullopt};
            // The next day, well away from the clock's 10:30, so it is visible which of the two
            // times a stored field took.
            in.operationTime = *Instant::parseIso8601("2026-01-02T09:00:00Z");
            runTask(buildRentalAdminCorrectionOperation(store.get(), std::move(in)));
        });

        reseed();
        // The debt is twice the payment, so half of it remains: 3000 less 1500.
        seedRow("client_debts", "dddddddd-0000-4000-8000-000000000001",
                Json::object({{"id", "dddddddd-0000-4000-8000-000000000001"},
                              {"client_id", kSeedClient},
                              {"status", "open"},
                              {"outstanding_amount", 2 * amount},
                              {"occurred_at", "2026-01-01T08:00:00Z"},
                              {"revision", 1}}));
        run("client debt payment", [&] {
            ClientDebtPaymentInputs in;
            in.login = &admin;
            in.lines = {CashEntryDraft{std::nullopt, Money::fromRoubles(amount), "cash", "Погашение долга клиента",
                                       "При прокате"}};
            in.clientId = kSeedClient;
            in.comment = "Погашение долга";
            in.employee = employee;
            in.occurredAt = *Instant::parseIso8601("2026-01-01T10:30:00Z");
            in.point = point;
            runTask(recordClientDebtPayment(store.get(), std::move(in)));
        });

        reseed();
        // Puts a completed rental in place of the running one. Its total is the sum of the two
        // items seeded below and only the amount is paid, so 600 stays owed: for 1500 the total is
        // 2100 and the paid sum 1500.
        seedRow("rentals", kSeedRental,
                Json::object({{"id", kSeedRental},
                              {"point_id", testing::kSeedPoint},
                              {"client_id", kSeedClient},
                              {"status", "completed"},
                              {"actual_end_time", "2026-01-01T10:20:00.000Z"},
                              {"total_amount", 600 + amount},
                              {"paid_amount", amount},
                              {"revision", 5}}),
                5);
        seedItem(kSeedItemA, kSeedBikeA, amount, "completed");
        seedItem(kSeedItemB, kSeedBikeB, 600, "completed");
        seedBike(kSeedBikeA, "available");
        seedBike(kSeedBikeB, "available");
        run("reopen", [&] {
            RentalReopenInputs in;
            in.login = &admin;
            // The rights are granted because this section is about the payloads, not about a
            // refusal for want of a right.
            in.mayReopen = true;
            in.administrator = true;
            in.employee = employee;
            in.expectedRevision = 5;
            // The prices repeat those of the items seeded above, now as Money.
            in.items = {
                RentalItemPriceLine{kSeedItemA, kSeedBikeA, Money::fromRoubles(amount), 3, std::nullopt, std::nullopt},
                RentalItemPriceLine{kSeedItemB, kSeedBikeB, Money::fromRoubles(600), 3, std::nullopt, std::nullopt}};
            in.point = point;
            in.reason = "Клиент вернулся";
            in.rentalId = kSeedRental;
            runTask(buildRentalReopenOperation(store.get(), std::move(in)));
        });
    }

    // Masked once over the whole text, so that an id has one label in all sections.
    testing::expectGoldenText(maskedIds(out.str()), goldenFile());
}

}  // namespace
}  // namespace nurv
