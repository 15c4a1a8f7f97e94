// A new-rental submission end to end against the fake server: promotion
// reservation, contract prepare and poll, signature, card payment and the
// staged operation; retries that re-send the same reservation and reverse a
// card charged before a failed store; contract ids that never leave their
// route; the legacy rows; and the refusals before anything is written.

#include "rentals/screens/submission/submit_new_rental.h"

#include "core/base/errors.h"
#include "core/errors/state_refusal_text.h"
#include "rentals/operations/inputs/collect_odometer_readings.h"
#include "rentals/screens/signing/ensure_rental_contract_signed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "new_rental_shell_fixture.h"

namespace nurv {
namespace {

using testing::kContractId;
using testing::kReservationId;
using testing::kSeedBikeA;
using testing::kSeedBikeB;
using testing::kSeedClient;
using testing::kSeedRental;
using testing::sqlite3Output;

// The expected id is rebuilt here from the rental id, because an operation's id is a hash of
// "rental-create:" plus that id. The same rental therefore maps to the same operation in every
// test, and a submission under another rental id would not match this constant.
const std::string kOperationId = uuidFromSha256(std::string("rental-create:") + kSeedRental);

// The fixture itself is the shell handed to submitNewRental. A test sets its members (kassa,
// rules, login, promoAnswer and so on) before the call, then reads what the flow left in the
// recorded lists, the fake server's requests and the database.
class NewRentalSubmissionTest : public testing::NewRentalShellTest {
protected:
    // Returns the result as text, with columns joined by "|" and rows by a newline, so an expected
    // value such as "2|2|1|1" is one row of four columns.
    std::string out(const std::string& sql) { return sqlite3Output(file(), sql); }
    // There is no WHERE clause, so a second intent would add a second line and fail the
    // comparison. Each check of a state is thereby also a check that exactly one intent exists.
    std::string intentState() { return out("SELECT state FROM next_rental_contract_intents"); }
    // Keeps the order in which the server got the requests, so comparing the list checks the
    // sequence as well as the set.
    std::vector<std::string> paths() const {
        std::vector<std::string> list;
        for (const auto& request : server.requests()) list.push_back(request.method + " " + request.path);
        return list;
    }
    // Turns the loop until the signing dialog's current call has ended.
    void settleSigning() {
        // The dialog exists only once the submission has reached the signing step, hence the null
        // check before running(). A failed ASSERT leaves just this helper; the calling test goes
        // on to its next line.
        ASSERT_TRUE(testing::spinUntil([&] { return signing && !signing->running(); }));
    }
    // Looks at the cached rental, the staged operation and the outbox. Contract intents are left
    // out on purpose of scope: a refused signature keeps its intent while these three counts stay
    // at zero.
    void expectNoRental() {
        EXPECT_EQ(count("entity_type='rentals'"), "0");
        EXPECT_EQ(count("entity_type='business_operations'"), "0");
        EXPECT_EQ(outboxCount(), "0");
    }
};

TEST_F(NewRentalSubmissionTest, APromotionAndASignatureCategoryGoThroughReserveSigningCardAndTheStagedOperation) {
    routePromotion();
    // The argument is the number of the contract read that first answers with a signature. With 2,
    // the first poll still finds the contract unsigned and the second ends the wait.
    routeContract(2);
    rules = &signatureRules;
    kassa.binding = KassaBinding{"kassa-1"};
    // The rental's point is the one on screen.
    selectedPointKey = testing::kSeedPoint;
    NewRentalSubmission s = submission();
    s.promo_code = "SPRING";
    std::optional<bool> created;
    // The task is started without waiting for it, since it stops at the signing dialog until the
    // test moves the clock. `created` stays empty until the submission reports its outcome.
    testing::StartedTask<void> run(submitNewRental(this, s, [&created](bool value) { created = value; }));
    settleSigning();
    // The signature rule holds the card back until the contract is signed.
    EXPECT_TRUE(kassa.cardPayments.empty());
    // The intent is stored before anybody signs, so an interrupted signing leaves something to
    // resume.
    EXPECT_EQ(intentState(), "awaiting_signature");
    const std::string contractPath = std::string("/api/rental-contracts/") + kContractId;
    // Two seconds is the dialog's poll period, so each advance causes one contract read. After the
    // first read the contract is unsigned and the submission must still be waiting.
    fakeClock().advance(std::chrono::seconds(2));
    settleSigning();
    EXPECT_EQ(requestsTo(contractPath), 1U);
    EXPECT_FALSE(run.done());
    fakeClock().advance(std::chrono::seconds(2));
    ASSERT_TRUE(testing::spinUntil([&] { return run.done(); }));
    run.result();
    EXPECT_EQ(created, true);
    // An unexpected error message is reported with its text, which tells more than a failed count
    // would.
    for (const auto& [title, text] : errors) ADD_FAILURE() << title << ": " << text;

    // The full list is compared, so an extra, missing or reordered request fails. Pending
    // reservations are looked up before a new one is made, and the contract is prepared only once
    // the reservation exists.
    EXPECT_EQ(paths(),
              (std::vector<std::string>{
                  "GET /api/rental-promotions/reservations/pending", "POST /api/rental-promotions/reservations",
                  "POST /api/rental-contracts/category-prepare", "GET " + contractPath, "GET " + contractPath}));
    const Json reservation = server.requests()[1].json();
    EXPECT_EQ(reservation.at("id"), kReservationId);
    // The item id is derived from the rental and the bike, so the test can compute it without
    // reading it back. The price sent is the one before the discount, as text with two decimals.
    EXPECT_EQ(reservation.at("items").at(0).at("item_id"), deriveRentalItemId(kSeedRental, kSeedBikeA));
    EXPECT_EQ(reservation.at("items").at(0).at("price"), "600.00");
    EXPECT_EQ(server.requests()[2].header("authorization"), "Bearer token-1");
    EXPECT_EQ(server.requests()[2].header("x-device-id"), "device-1");
    EXPECT_EQ(promoTexts.size(), 1U);

    // The signing step took the discounted card sum before recording.
    ASSERT_EQ(kassa.cardPayments.size(), 1U);
    // The discounted sum is two bikes at 480, which is 960. The undiscounted sum would be 2 × 600
    // = 1200.
    EXPECT_EQ(kassa.cardPayments[0].amount, Money::fromRoubles(960));
    EXPECT_EQ(kassa.cardPayments[0].subjectId, kSeedRental);
    EXPECT_EQ(kassa.cardPayments[0].title, "Оплата проката картой");
    EXPECT_EQ(kassa.cardPayments[0].contact, client.phone);
    EXPECT_EQ(kassa.shown, std::vector<std::string>{"terminal-op-1"});
    EXPECT_TRUE(kassa.reversals.empty());

    EXPECT_EQ(intentState(), "queued");
    // One outbox row covers the whole group of two bikes; the rental and its items are not queued
    // separately.
    EXPECT_EQ(outboxCount(), "1");
    EXPECT_EQ(out("SELECT entity_id FROM next_entity_cache WHERE entity_type='business_operations'"), kOperationId);
    EXPECT_EQ(payloadOf("business_operations", kOperationId).at("promo_reservation_id"), kReservationId);
    EXPECT_EQ(payloadOf("rentals", kSeedRental).at("promotion").at("reservation_id"), kReservationId);
    // The stored items carry the reserved price of 480 each, not the 600 that the form sent to the
    // server. ORDER BY keeps the two-line result stable.
    EXPECT_EQ(out("SELECT json_extract(payload_json,'$.price') FROM next_entity_cache WHERE "
                  "entity_type='rental_items' ORDER BY 1"),
              "480.0\n480.0");

    EXPECT_TRUE(logHas("rental_submit:attempt attempt_id="));
    // The order of the fields and the comma between bike ids are part of the expected text,
    // because the check looks for this whole piece of the log line.
    EXPECT_TRUE(logHas(std::string(" client_id=") + kSeedClient + " point_id=" + testing::kSeedPoint +
                       " bike_ids=" + kSeedBikeA + "," + kSeedBikeB +
                       " start_at=2026-01-01T10:00:00.000Z duration_minutes=60 payment_method=card "
                       "payment_status=paid club_card=false"));
    EXPECT_TRUE(logHas(" operation_id=" + kOperationId));
    EXPECT_EQ(pushedOperations, std::vector<std::string>{kOperationId});
    EXPECT_EQ(lastStatus(), "Создан групповой прокат в очереди нового API: 2 велосипеда");
    ASSERT_EQ(tails.size(), 1U);
    // The values passed on here are the form's own: one hour for the 60 minutes and the full 1200,
    // not the 960 that was charged.
    EXPECT_EQ(tails[0].durationText, "1");
    EXPECT_EQ(tails[0].priceText, "1200");
    EXPECT_EQ(rememberedPoints, std::vector<std::string>{std::string("Набережная|") + testing::kSeedPoint});
    // The screen of that point is kept (what is typed in it too).
    EXPECT_EQ(pointChanges, 0);
    EXPECT_EQ(protectedApplied, 1);
}

// The promotion's net amount is read to the kopeck; what is no amount, or
// one past the bound of money, is refused with the server's fault named and
// no rental is made.
TEST_F(NewRentalSubmissionTest, APromotionsNetAmountIsReadToTheKopeckOrRefused) {
    // The first two nets differ in kind: one is text that is no number, the other is a valid
    // number far beyond what Money can hold. Both have to end in the same refusal.
    const struct {
        Json net;
        std::optional<Money> charged;  // none: refused
    } cases[] = {
        {"сто", std::nullopt},
        {1e300, std::nullopt},
        // Last: the rental it makes takes the bikes.
        {"960.00", Money::fromRoubles(960)},
    };
    kassa.binding = KassaBinding{"kassa-1"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.net.dump());
        // The route is set again for each case. The answer echoes the request's id, code and
        // items, so net_amount is the only part that varies and the only thing a refusal can come
        // from.
        server.route("POST", "/api/rental-promotions/reservations", [&c](const testing::RecordedRequest& request) {
            const Json body = request.json();
            Json items = Json::array();
            for (const Json& item : body.at("items")) {
                items.push_back(Json::object({{"item_id", item.at("item_id")}, {"price", "480.00"}}));
            }
            return testing::FakeResponse::json(200, Json::object({{"schema_version", "rental_promo.v1"},
                                                                  {"reservation_id", body.at("id")},
                                                                  {"code", body.at("code")},
                                                                  {"net_amount", c.net},
                                                                  {"items", items}}));
        });
        // The fixture lives through all the cases, so the recorded payments and errors are emptied
        // first. Otherwise the size checks below would count those of earlier cases.
        kassa.cardPayments.clear();
        errors.clear();
        NewRentalSubmission s = submission();
        s.promo_code = "SPRING";
        const std::optional<bool> created = submitAndWait(s);
        if (c.charged) {
            EXPECT_EQ(created, true);
            ASSERT_EQ(kassa.cardPayments.size(), 1U);
            EXPECT_EQ(kassa.cardPayments[0].amount, *c.charged);
        } else {
            // The outcome is an explicit false, not an empty value: the submission reports its
            // refusal to the caller. No card was charged, so the amount is checked before the
            // payment.
            EXPECT_EQ(created, false);
            EXPECT_TRUE(kassa.cardPayments.empty());
            ASSERT_EQ(errors.size(), 1U);
            EXPECT_EQ(errors[0].second, "Сервер вернул некорректную сумму промокода: net_amount.");
        }
    }
}

TEST_F(NewRentalSubmissionTest, AFailedStoreReversesTheCardAndARetrySendsTheSameReservation) {
    routePromotion();
    kassa.binding = KassaBinding{"kassa-1"};
    // The bike is rented in the database but not in the shell's `rentals` list. The early conflict
    // check therefore passes, the card is charged, and only the store refuses the bike.
    seedBikeRented(kSeedBikeB);
    NewRentalSubmission s = submission();
    s.promo_code = "SPRING";
    EXPECT_EQ(submitAndWait(s), false);
    EXPECT_EQ(errors, (std::vector<std::pair<std::string, std::string>>{
                          {"Прокат не создан", std::string("Bike ") + kSeedBikeB + " is not available for rental."}}));
    ASSERT_EQ(kassa.cardPayments.size(), 1U);
    EXPECT_EQ(kassa.cardPayments[0].amount, Money::fromRoubles(960));
    // The reversal names the terminal operation of the charge it undoes, so the register can find
    // that very payment.
    EXPECT_EQ(kassa.reversals, std::vector<std::optional<std::string>>{std::string("terminal-op-1")});
    EXPECT_TRUE(logHas("rental_submit:failed attempt_id="));
    expectNoRental();

    seedBike(kSeedBikeB, "available");
    // Time moves on so that a request body built from the current clock would differ on the retry.
    // Equal bodies below show that the reservation depends on the submission alone.
    fakeClock().advance(std::chrono::minutes(5));
    EXPECT_EQ(submitAndWait(s), true);
    std::vector<Json> bodies;
    for (const auto& request : server.requests())
        if (request.path == "/api/rental-promotions/reservations") bodies.push_back(request.json());
    ASSERT_EQ(bodies.size(), 2U);
    // An identical body lets the server see the same reservation again instead of a second one for
    // the same rental.
    EXPECT_EQ(bodies[1], bodies[0]);
    // The first charge was reversed, so the retry has to charge again: two payments and still one
    // reversal. One entry in `shown` means that the failed attempt's payment was not presented.
    EXPECT_EQ(kassa.cardPayments.size(), 2U);
    EXPECT_EQ(kassa.reversals.size(), 1U);
    EXPECT_EQ(kassa.shown, std::vector<std::string>{"terminal-op-1"});
    EXPECT_EQ(count("entity_type='rentals'"), "1");
    EXPECT_EQ(lastStatus(), "Создан групповой прокат в очереди нового API: 2 велосипеда");
}

TEST_F(NewRentalSubmissionTest, AContractIdThatIsNoUuidIsNeverSentAndTheRequestStaysSaved) {
    rules = &signatureRules;
    // The id "../x" would change the route if it were joined to the contract path. The offer is
    // otherwise an ordinary one awaiting a signature, so the dialog tries to poll it.
    server.route("POST", "/api/rental-contracts/category-prepare",
                 testing::FakeResponse::json(200, contractOffer("awaiting_signature", "../x")));
    std::optional<bool> created;
    testing::StartedTask<void> run(submitNewRental(this, submission(), [&created](bool value) { created = value; }));
    settleSigning();
    // The poll falls due here and needs a path built from the contract id. It has to stop at the
    // id check, before any request goes out.
    fakeClock().advance(std::chrono::seconds(2));
    settleSigning();
    // An id the program cannot use is its own fault: a Russian sentence, never the check's English words.
    EXPECT_EQ(signing->lastError(), stateRefusalForPerson(StateError("x"), "x"));
    // The submission waits for the dialog, so the dialog must be closed for the task to end.
    // Closing without a signature counts as not created.
    closeSigningDialog();
    ASSERT_TRUE(testing::spinUntil([&] { return run.done(); }));
    run.result();
    EXPECT_EQ(created, false);
    for (const auto& request : server.requests()) EXPECT_EQ(request.target.find(".."), std::string::npos);
    // The one request is the prepare call that brought the bad id; no contract read followed it.
    EXPECT_EQ(server.requestCount(), 1U);
    EXPECT_EQ(lastStatus(), "Заявка сохранена. Договор ещё не оформлен; техника и оплата не выданы.");
    EXPECT_TRUE(logHas("rental_submit:failed"));
    EXPECT_EQ(intentState(), "awaiting_signature");
    expectNoRental();
}

TEST_F(NewRentalSubmissionTest, InTheLegacyGenerationEveryBikeGetsItsPendingRowAndOutboxRow) {
    // Selects the path that writes rental_cache and outbox_operations instead of staging one group
    // operation.
    backend = BackendKind::legacy;
    for (int id : {17, 18}) {
        db().execute(
            "INSERT INTO inventory_cache (id, name, category, point_name, status, cached_at) VALUES (?, ?, 'adult', "
            "'Набережная', 'free', '2025-05-01T00:00:00Z')",
            {id, "Велосипед " + std::to_string(id)});
    }
    NewRentalSubmission s = submission();
    s.items = {bike("", "Велосипед 17", 17), bike("", "Велосипед 18", 18)};
    // These bikes are known by their numeric ids 17 and 18 alone. The reference is removed
    // altogether, which differs from leaving it as an empty string.
    s.items[0].local_ref.reset();
    s.items[1].local_ref.reset();
    s.payment_method = "cash";
    s.promo_code = "SPRING";  // not used by the legacy backend
    EXPECT_EQ(submitAndWait(s), true);
    // Two rows with different ids, and MAX(id) < 0 means that every id is negative, which keeps
    // local rows apart from server ids. One distinct group_id ties both bikes to the same
    // handover.
    EXPECT_EQ(out("SELECT COUNT(*), COUNT(DISTINCT id), MAX(id) < 0, COUNT(DISTINCT group_id) FROM rental_cache"),
              "2|2|1|1");
    // Each bike has its own queue row with its own price of 600, not the group's 1200. The bikes'
    // numeric ids sort the result.
    EXPECT_EQ(out("SELECT json_extract(payload_json, '$.inventory_id'), status, json_extract(payload_json, "
                  "'$.price'), json_extract(payload_json, '$.employee_id') FROM outbox_operations WHERE "
                  "operation_type = 'rental.create' ORDER BY 1"),
              "17|Pending|600.0|7\n18|Pending|600.0|7");
    EXPECT_EQ(out("SELECT id, status FROM inventory_cache ORDER BY id"), "17|rented\n18|rented");
    EXPECT_EQ(lastStatus(), "Создано прокатов: 2. Общая выдача поставлена в очередь");
    EXPECT_TRUE(logHas(" legacy=true"));
    EXPECT_TRUE(pushedOperations.empty());
    // No request at all was sent, although the form carried a promotion code.
    EXPECT_EQ(server.requestCount(), 0U);
    EXPECT_EQ(protectedApplied, 2);
    EXPECT_EQ(count("entity_type='rentals'"), "0");
}

TEST_F(NewRentalSubmissionTest, RefusalsBeforeTheCreationWriteNothing) {
    // Each case spoils one thing in a submission that would otherwise go through. `change` may
    // alter the shell or the form, and `attempted` tells whether the refusal comes after the
    // attempt was logged.
    const struct {
        const char* name;
        std::function<void(NewRentalSubmissionTest&, NewRentalSubmission&)> change;
        std::string status;
        bool attempted;
    } cases[] = {
        {"no items", [](auto&, NewRentalSubmission& s) { s.items.clear(); }, "Сначала выберите свободный инвентарь",
         false},
        {"no employee of the account",
         [](NewRentalSubmissionTest& t, NewRentalSubmission&) {
             // For an administrator the responsible employee comes from the form, so the role is
             // changed to make the account's own employee record matter.
             t.login->role = "cashier";
             t.ownEmployee.reset();
         },
         "Аккаунт не привязан к сотруднику. Прокат не создан.", false},
        {"employee of another point",
         [](NewRentalSubmissionTest& t, NewRentalSubmission&) {
             t.login->role = "cashier";
             t.ownEmployee->point_id = 99;
         },
         "Сотрудник аккаунта не относится к выбранной точке. Прокат не создан.", false},
        {"administrator without point", [](auto&, NewRentalSubmission& s) { s.point.reset(); },
         "Выберите точку для проката.", false},
        {"payment method not cash, card or transfer", [](auto&, NewRentalSubmission& s) { s.payment_method = "bonus"; },
         "Выберите оплату проката", false},
        {"bike rented meanwhile",
         [](NewRentalSubmissionTest& t, NewRentalSubmission&) {
             RentalRecord taken;
             // The bike is taken from 09:30 to 12:00 and the new rental runs from 10:00 for 60
             // minutes, so the two periods overlap. This is the one refusal that follows the
             // logged attempt.
             taken.local_inventory_id = kSeedBikeA;
             taken.status = "active";
             taken.start_time = "2026-01-01T09:30:00Z";
             taken.end_time = "2026-01-01T12:00:00Z";
             t.rentals = {taken};
         },
         "Инвентарь уже занят: Велосипед A", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have changed the login, the employee or the rentals, so these are
        // put back first. The database needs no reset, since expectNoRental holds after each case.
        statuses.clear();
        logs.clear();
        errors.clear();
        login = admin;
        ownEmployee = employee;
        rentals.clear();
        NewRentalSubmission s = submission();
        c.change(*this, s);
        EXPECT_EQ(submitAndWait(s), false);
        EXPECT_EQ(lastStatus(), c.status);
        EXPECT_EQ(logHas("rental_submit:attempt"), c.attempted);
        expectNoRental();
    }
    // The logs and errors were cleared at the start of each pass, so these checks see the last
    // case only. The bike conflict must stay last in the table.
    EXPECT_TRUE(logHas(std::string("rental_submit:blocked attempt_id=")));
    EXPECT_TRUE(logHas(std::string(" reason=inventory_conflict bike_ids=") + kSeedBikeA));
    EXPECT_EQ(
        errors,
        (std::vector<std::pair<std::string, std::string>>{{"Прокат не создан", "Инвентарь уже занят: Велосипед A"}}));

    // A closed shift shows its own message and stops.
    statuses.clear();
    // The shift is asked about before the other checks. The refusal leaves no status, and the
    // words of the attempted action are passed along for the shift's own message.
    shiftOpen = false;
    EXPECT_EQ(submitAndWait(submission()), false);
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(shiftChecks.back(), "начать прокат");
}

TEST_F(NewRentalSubmissionTest, AnAdministratorsResponsibleWithoutServerIdIsPickedFromThePointsEmployees) {
    EmployeeRecord unsynced = employee;
    unsynced.id = 8;
    unsynced.name = "Без UUID";
    // Without this id the employee cannot be named in the new backend's payload, so choosing
    // number 8 on the form leads to the picker.
    unsynced.local_ref.reset();
    EmployeeRecord other = employee;
    other.id = 9;
    other.name = "Алла";
    other.local_ref = "eeeeeeee-0000-4000-8000-000000000009";
    employees = {employee, unsynced, other};
    NewRentalSubmission s = submission();
    s.responsible_employee_id = 8;
    // pickerAnswer is still empty here, which stands for a dismissed picker. The submission ends
    // before any attempt is logged.
    EXPECT_EQ(submitAndWait(s), false);
    EXPECT_EQ(pickerTitles, std::vector<std::string>{"Ответственный за прокат"});
    std::string names;
    for (const EmployeeRecord& e : pickerCandidates) names += e.name + ",";
    // The employee without a server id is left out, and the rest come sorted by name: Алла
    // precedes Анна although she was added last.
    EXPECT_EQ(names, "Алла,Анна,");
    EXPECT_FALSE(logHas("rental_submit:attempt"));

    pickerAnswer = other;
    // An unpaid rental needs no card payment, so this second run depends on the picker's answer
    // alone.
    s.payment_status = "unpaid";
    EXPECT_EQ(submitAndWait(s), true);
    // The payload holds the server id of the employee who was picked, not the form's number 8.
    EXPECT_EQ(payloadOf("rentals", kSeedRental).at("employee_id"), "eeeeeeee-0000-4000-8000-000000000009");
}

TEST_F(NewRentalSubmissionTest, AClientWithoutServerIdIsRefusedBeforeAnyDialogAndABusyShellRunsNothing) {
    NewRentalSubmission s = submission();
    // The code is set as well, so the empty lists below show that the client is checked before the
    // odometer question, the promotion question and any request.
    s.client.local_client_id.reset();
    s.promo_code = "SPRING";
    EXPECT_EQ(submitAndWait(s), false);
    EXPECT_EQ(errors, (std::vector<std::pair<std::string, std::string>>{
                          {"Прокат не создан", "Клиент не имеет UUID нового API. Нажмите «Синх»."}}));
    EXPECT_TRUE(odometerAsked.empty());
    EXPECT_TRUE(promoTexts.empty());
    EXPECT_EQ(server.requestCount(), 0U);

    // A busy shell does not run the work it is given. The attempt is logged first, so the log
    // still shows both its start and its failure.
    busy = true;
    logs.clear();
    EXPECT_EQ(submitAndWait(submission()), false);
    EXPECT_TRUE(logHas("rental_submit:attempt"));
    EXPECT_TRUE(logHas("rental_submit:failed"));
    expectNoRental();
}

TEST_F(NewRentalSubmissionTest, DismissedOdometerAndDeclinedPromotionStopWithoutARental) {
    // The odometer question depends on this flag, which is stored per server address. With it set,
    // the form asks for readings.
    writeAppMetaValue(*database, odometerCapabilityKey(server.baseUrl()), "1");
    routePromotion();
    NewRentalSubmission s = submission();
    s.promo_code = "SPRING";
    s.items[0].partner_id = "partner-1";
    s.items[0].inventory_number = 12;
    s.items[1].partner_id = "partner-1";
    s.equipment_parents = {std::nullopt, std::string(kSeedBikeA)};  // the second is an equipment unit
    // An empty optional means that the dialog was dismissed and stops the submission. The empty
    // array further down is an answer without readings, and the flow goes on.
    odometerAnswer.reset();
    EXPECT_EQ(submitAndWait(s), false);
    ASSERT_EQ(odometerAsked.size(), 1U);
    // Only the first bike is asked about, although both items have a partner: the second belongs
    // to the first as equipment. The label joins the name and the inventory number.
    EXPECT_EQ(odometerAsked[0], Json::array({Json::object({{"item_id", deriveRentalItemId(kSeedRental, kSeedBikeA)},
                                                           {"label", "Велосипед A · № 12"}})}));
    EXPECT_TRUE(statuses.empty());
    // The odometer question comes before the reservation, so a dismissal leaves nothing on the
    // server to release.
    EXPECT_EQ(server.requestCount(), 0U);
    expectNoRental();

    odometerAnswer = Json::array();
    promoAnswer = false;
    // A register is bound, so the absence of a card payment below comes from the declined
    // promotion and not from a missing terminal.
    kassa.binding = KassaBinding{"kassa-1"};
    EXPECT_EQ(submitAndWait(s), false);
    // The promotion is reserved before the person is asked, so a refusal has to give the
    // reservation back.
    EXPECT_EQ(requestsTo(std::string("/api/rental-promotions/reservations/") + kReservationId + "/release"), 1U);
    EXPECT_EQ(lastStatus(), "Оформление проката отменено; резерв промокода освобождён.");
    EXPECT_TRUE(kassa.cardPayments.empty());
    expectNoRental();
}

TEST_F(NewRentalSubmissionTest, APendingClientsPromotionWaitsForThePushAtMostEightSeconds) {
    routePromotion();
    pushHangs = true;
    NewRentalSubmission s = submission();
    s.promo_code = "SPRING";
    // The server does not have this client yet, so a reservation cannot name him until the outbox
    // has been pushed.
    s.client.local_state = "pending_create";
    std::optional<bool> created;
    testing::StartedTask<void> run(submitNewRental(this, s, [&created](bool value) { created = value; }));
    // The clock is moved only after the push has begun. Moved earlier, the eight seconds could
    // pass before the wait has started.
    ASSERT_TRUE(testing::spinUntil([&] { return outboxPushes == 1; }));
    fakeClock().advance(std::chrono::seconds(8));
    ASSERT_TRUE(testing::spinUntil([&] { return run.done(); }));
    EXPECT_EQ(created, false);
    ASSERT_EQ(errors.size(), 1U);
    // rfind with position 0 gives 0 only when the text begins with these words, so the rest of the
    // message is free to change.
    EXPECT_EQ(errors[0].second.rfind("Клиент ещё не отправлен на сервер", 0), 0U);
    EXPECT_EQ(server.requestCount(), 0U);
    // The push that was given up on ends later without effect.
    fakeClock().advance(std::chrono::seconds(60));
    testing::spinPending();
    EXPECT_EQ(server.requestCount(), 0U);
}

TEST_F(NewRentalSubmissionTest, RegisterReceiptsAfterStoring) {
    kassa.binding = KassaBinding{"kassa-1"};
    NewRentalSubmission s = submission();
    s.payment_method = "cash";
    EXPECT_EQ(submitAndWait(s), true);
    ASSERT_EQ(kassa.cashReceipts.size(), 1U);
    // Without a promotion the receipt is for the full sum, 2 × 600 = 1200.
    EXPECT_EQ(kassa.cashReceipts[0].amount, Money::fromRoubles(1200));
    EXPECT_EQ(kassa.shown, std::vector<std::string>{"receipt-1"});
    EXPECT_EQ(lastStatus(), "Создан групповой прокат в очереди нового API: 2 велосипеда");

    // A refused card before storing stores nothing.
    s = submission();
    // The first rental is stored and holds bikes A and B, so this form needs a rental id and a
    // bike of its own.
    s.rental_id = "d1d1d1d1-0000-4000-8000-000000000002";
    s.items = {bike(testing::kSeedBikeC, "Велосипед C", 3)};
    // No answer from the terminal means that the card was refused.
    kassa.cardAnswer.reset();
    EXPECT_EQ(submitAndWait(s), false);
    EXPECT_EQ(lastStatus(), "Оплата картой не прошла — прокат не создан.");
    EXPECT_EQ(count("entity_type='rentals'"), "1");
    // Still one, although a card was refused: the list gets an entry only for a payment that
    // reached the register's success path, and the next assertions rely on it.
    EXPECT_EQ(kassa.cardPayments.size(), 1U);

    // A transfer sends nothing to the register.
    s.payment_method = "transfer";
    // The same rental id and bike go through now, which shows that the refused card left neither
    // of them taken.
    EXPECT_EQ(submitAndWait(s), true);
    EXPECT_EQ(kassa.cashReceipts.size(), 1U);
    EXPECT_EQ(kassa.cardPayments.size(), 1U);
}

TEST_F(NewRentalSubmissionTest, AContractTheClientSignedEarlierIsOfferedAndUsed) {
    // A first form leaves a contract the client signs after the dialog closed.
    rules = &signatureRules;
    routeContract(1);
    // The dialog closes while the contract is unsigned, so the first submission fails but its
    // intent stays open for the second form to find.
    closeSigningAfterFirstAnswer = true;
    EXPECT_EQ(submitAndWait(submission()), false);
    EXPECT_EQ(intentState(), "awaiting_signature");
    closeSigningAfterFirstAnswer = false;

    NewRentalSubmission s = submission();
    s.rental_id = "d1d1d1d1-0000-4000-8000-000000000009";
    // Puts the signed offer straight into the stored intent, so the second form learns of the
    // signature from the database. at(0) is the only open intent.
    intents->storeContractOffer(intents->listOpenContractIntents("actor-1").at(0).intent_id, "actor-1",
                                parseRentalContractOffer(contractOffer("signed")));
    signedOfferAnswer = true;
    statuses.clear();
    EXPECT_EQ(submitAndWait(s), true);
    ASSERT_EQ(offerTexts.size(), 1U);
    // The amount is written with non-breaking spaces, both between the thousands and before the
    // currency sign. Plain spaces in the expected text would not match.
    EXPECT_NE(offerTexts[0].find("Договор подписан (01.01 13:01 · 1\u00a0200\u00a0₽)"),
              std::string::npos);
    EXPECT_EQ(lastStatus(), "Прокат оформлен по подписанному договору и ожидает синхронизации.");
    // A single "queued" line shows that the second form used the waiting intent and added none of
    // its own.
    EXPECT_EQ(intentState(), "queued");
    // The operation is that of the first form's rental, not of the id ending in 9: the contract
    // was signed for the earlier request, so that request is carried out.
    EXPECT_EQ(pushedOperations, std::vector<std::string>{kOperationId});
    ASSERT_FALSE(tails.empty());
    // The duration is left out because the rental came from the earlier request, not from what
    // this form held.
    EXPECT_FALSE(tails.back().durationText.has_value());
}

TEST_F(NewRentalSubmissionTest, TheSigningStepRefusesOtherUsersAndUnconfirmedSignatures) {
    rules = &signatureRules;
    routeContract(1);
    closeSigningAfterFirstAnswer = true;
    EXPECT_EQ(submitAndWait(submission()), false);
    const RentalContractIntent intent = intents->listOpenContractIntents("actor-1").at(0);
    // Remembered so that the refusals below can be shown to come before a dialog is opened.
    const int dialogs = signingDialogs;

    // The spaces and the capital letter are deliberate: the role has to be recognised after
    // trimming and without regard to case.
    login->role = " Partner ";
    EXPECT_EQ(testing::failureText([&] { testing::runTask(ensureRentalContractSigned(this, intent)); }),
              "Заявка недоступна текущему сотруднику.");
    login = admin;
    // The intent was saved for actor-1. An administrator's role does not open another employee's
    // request.
    actorId = "actor-2";
    EXPECT_EQ(testing::failureText([&] { testing::runTask(ensureRentalContractSigned(this, intent)); }),
              "Заявка недоступна текущему сотруднику.");
    actorId = "actor-1";
    EXPECT_EQ(signingDialogs, dialogs);

    // The dialog confirmed another digest than the stored offer has.
    closeSigningAfterFirstAnswer = false;
    // Sixty-four characters is the length of a SHA-256 digest in hex, so the value has the right
    // form and fails only because it differs from the stored one. It stands for a signature given
    // under another text.
    alterConfirmedModel = [](RentalContractSigningModel& model) { model.document_sha256 = std::string(64, 'b'); };
    EXPECT_EQ(testing::failureText([&] { testing::runTask(ensureRentalContractSigned(this, intent)); }),
              "Подпись договора не подтверждена.");
    alterConfirmedModel = {};

    // The caller took the payments itself: neither card nor receipt here.
    kassa.binding = KassaBinding{"kassa-1"};
    // The register is bound, so the last argument alone is what keeps the payment and the receipt
    // away. The refused confirmations above left the intent usable, and the call returns the
    // operation id.
    EXPECT_EQ(testing::runTask(ensureRentalContractSigned(this, intent, true)), kOperationId);
    EXPECT_TRUE(kassa.cardPayments.empty());
    EXPECT_TRUE(kassa.cashReceipts.empty());
    EXPECT_EQ(intentState(), "queued");
    EXPECT_EQ(outboxCount(), "1");
}

TEST(NewRentalFormHoursTest, FromASlotOrTheDurationField) {
    // Slot minutes are rounded up to whole hours and capped at 24: 61 gives 2, and 1500, which is
    // 25 hours, gives 24. A slot wins over the field. The field is trimmed and not capped, so " 30
    // " stays 30 and "0" stays 0, while empty or unreadable text gives 1.
    const struct {
        std::optional<std::int64_t> slotMinutes;
        const char* field;
        std::int64_t hours;
    } cases[] = {{10, "", 1},
                 {1500, "", 24},
                 {61, "", 2},
                 {120, "7", 2},
                 {std::nullopt, "1.5", 1},
                 {std::nullopt, " 30 ", 30},
                 {std::nullopt, "0", 0},
                 {std::nullopt, "abc", 1},
                 {std::nullopt, "", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(newRentalFormHours(c.slotMinutes, c.field), c.hours);
    }
}

TEST_F(NewRentalSubmissionTest, StartingOpensTheFormWhoseSubmitCreatesTheRental) {
    // The slot lasts 61 minutes, so the form opens with two hours while slotMinutes keeps the
    // exact 61.
    RentalSlotPrefill slot{bike(kSeedBikeA, "Велосипед A", 1), *Instant::parseIso8601("2026-01-01T10:00:00Z"), 61};
    NewRentalSubmission s = submission();
    s.payment_status = "unpaid";
    // The form calls its submit function while it is still open, and the outcome goes back to it
    // through formAnswers.
    formSubmits = s;
    testing::runTask(startNewRental(this, slot, 5));
    ASSERT_EQ(openedForms.size(), 1U);
    const NewRentalFormOpening& form = openedForms[0];
    EXPECT_EQ(form.hours, 2);
    EXPECT_EQ(form.point->name, "Набережная");
    EXPECT_EQ(form.preselectedPointId, 5);
    EXPECT_EQ(form.preselectedItem->local_ref, kSeedBikeA);
    EXPECT_EQ(form.slotMinutes, 61);
    EXPECT_EQ(form.preselectedResponsible->id, employee.id);
    EXPECT_TRUE(form.administrator);
    EXPECT_EQ(formAnswers, std::vector<bool>{true});
    EXPECT_EQ(count("entity_type='rentals'"), "1");
    // The count of open editors is raised while the form is shown and lowered afterwards. It must
    // return to zero on each way out, so it is checked again after the refusal at the end.
    EXPECT_EQ(editorsOpenWhileForm, 1);
    EXPECT_EQ(editorsOpen, 0);

    // A value the form closes with is submitted too; a cashier without an
    // employee record never sees the form.
    formSubmits.reset();
    NewRentalSubmission again = submission();
    // The list is emptied so that the submission is refused with a status of its own, which proves
    // that the value the form closed with was really submitted.
    again.items.clear();
    formClosesWith = again;
    testing::runTask(startNewRental(this));
    EXPECT_EQ(openedForms.size(), 2U);
    EXPECT_EQ(openedForms[1].hours, 1);
    EXPECT_EQ(lastStatus(), "Сначала выберите свободный инвентарь");
    login->role = "cashier";
    ownEmployee.reset();
    testing::runTask(startNewRental(this));
    // The count did not grow: the missing employee record is found before a form is opened, and
    // the status sends the person to the administrator.
    EXPECT_EQ(openedForms.size(), 2U);
    EXPECT_EQ(lastStatus(), "Аккаунт не привязан к сотруднику. Обратитесь к администратору.");
    EXPECT_EQ(editorsOpen, 0);
}

}  // namespace
}  // namespace nurv
