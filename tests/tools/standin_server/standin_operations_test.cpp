// What the stand-in does with each area's business operations over its seed:
// the changes they make come back in the feed, the cash they move reaches
// the drawer, and stale revisions, closed rentals, missing shifts and roles
// that may not act are refused with the codes the application reads, with
// nothing changed.

#include "standin_cash_drawer.h"
#include "standin_seeded_state.h"

#include "core/base/text.h"
#include "core/crypto/identifiers.h"

#include <functional>

namespace nurv::testing {
namespace {

using standin::OperationActor;
using standin::StoredEntity;

const OperationActor kCashier{"u-kassir", "employee", "5eed0002-0000-4000-8000-000000000002"};
// The role word, the second member, is what separates the actors here: the same reopen is refused
// to "employee" and applied for "admin". The third member is the employee id, which tests also
// send as employee_id.
const OperationActor kAdministrator{"u-admin", "admin", "5eed0002-0000-4000-8000-000000000001"};

// googletest builds a new fixture object for every test, so the counter starts at 0 and a test's
// first submit always goes out as e-1. Row ids such as op-e-1-refund rest on that: an extra submit
// put before it would change the id to look for.
class StandinOperationsTest : public StandinSeededTest {
protected:
    // Submits one operation; its result entry.
    Json submit(const std::string& kind, Json payload, const OperationActor& actor = kCashier) {
        // The payload is taken by value, so a caller's Json can be sent again unchanged. The point
        // is overwritten whatever the caller set, which is why operations of the second point
        // don't go through this method.
        payload["point_id"] = point;
        // A default only: a payload with its own moment keeps it. Both members are filled in
        // before command() gets the payload, since a payload changed afterwards needs its
        // payload_hash computed again, as the tests below do.
        if (!payload.contains("occurred_at")) payload["occurred_at"] = "2026-12-17T10:30:00Z";
        // The counter gives every submit of a test its own id, so no submit is taken for a repeat
        // of the one before. One command goes in, so its result is the entry at index 0.
        const Json answer = standin::applySubmittedCommands(
            *state, {{"commands", {command("e-" + std::to_string(++sent), kind, payload)}}}, actor, standinNow());
        return answer.at("results").at(0);
    }
    // Gives an empty string when the result has no error. Comparing an applied result with an
    // expected code therefore fails with a readable difference and doesn't throw.
    static std::string codeOf(const Json& result) {
        return result.value("error", Json::object()).value("code", std::string());
    }
    // The row must exist, since the optional is dereferenced without a check; tests that expect a
    // row to be absent ask state->entity instead. The payload comes back as a copy, so it has to
    // be read again after each operation.
    Json payloadOf(const std::string& type, const std::string& id) { return state->entity(type, id)->payload; }
    // Computed from the state at each call, so a test keeps the figure from before an operation in
    // a local. The roubles are a double: sums with kopecks are compared after rounding to whole
    // kopecks.
    double drawer() { return standin::readCashDrawer(*state, point).currentAmount.roubles(); }

    const std::string point = seedId(SeedKind::point, 1);
    // The shift that is open at this point in the seed. Shift 2 is used below wherever an
    // operation has to name one that isn't open.
    const std::string shift = seedId(SeedKind::shift, 1);
    int sent = 0;
};

// Closes a rental of two items and follows the effect through the rental, its items, their bikes,
// the cash row and the drawer, then tries to close it a second time.
TEST_F(StandinOperationsTest, AClosedRentalFreesItsBikesTakesItsCashAndCannotBeClosedAgain) {
    const std::string rental = seedId(SeedKind::rental, 102);
    const double before = drawer();
    // The totals say 1800, but the one cash entry is 300: the drawer must move by the entries and
    // not by paid_amount. The entry names no shift, so the one it is stored with has to come from
    // the operation.
    const Json close{{"rental_id", rental},
                     {"expected_revision", 1},
                     {"shift_id", shift},
                     {"total_amount", 1800},
                     {"paid_amount", 1800},
                     {"payment_status", "paid"},
                     {"cash_entries", Json::array({{{"id", "cash-close"},
                                                    {"type", "income"},
                                                    {"amount", 300},
                                                    {"payment_method", "cash"},
                                                    {"entity_id", rental}}})}};
    const Json result = submit("rental_close", close);
    ASSERT_EQ(result.at("outcome"), "applied") << result.dump();
    EXPECT_EQ(payloadOf("rentals", rental).at("status"), "completed");
    EXPECT_EQ(payloadOf("rentals", rental).at("actual_end_time"), "2026-12-17T10:30:00Z");
    EXPECT_EQ(payloadOf("rentals", rental).at("client_id"), seedId(SeedKind::client, 2)) << "the rest is kept";
    // Both items end with the rental although the payload lists none of them; their bikes are 3
    // and 11.
    for (long long item : {102001, 102002}) {
        EXPECT_EQ(payloadOf("rental_items", seedId(SeedKind::rentalItem, item)).at("status"), "completed");
    }
    EXPECT_EQ(payloadOf("bikes", seedId(SeedKind::bike, 3)).at("status"), "available");
    EXPECT_EQ(payloadOf("bikes", seedId(SeedKind::bike, 11)).at("status"), "available");
    EXPECT_EQ(payloadOf("cash_operations", "cash-close").at("shift_id"), shift);
    EXPECT_DOUBLE_EQ(drawer(), before + 300);
    // The operation is kept as a row of its own, under the operation_id given in its result.
    EXPECT_EQ(payloadOf("business_operations", result.at("operation_id")).at("status"), "applied");

    const std::int64_t cursor = state->cursor();
    Json again = close;
    // The revision is brought up to date and the cash entries are emptied, so a stale revision or
    // a repeated cash id can't be the reason: what is left to refuse is the rental's status.
    again["expected_revision"] = state->entity("rentals", rental)->revision;
    again["cash_entries"] = Json::array();
    const Json refused = submit("rental_close", again);
    EXPECT_EQ(refused.at("outcome"), "rejected");
    EXPECT_EQ(codeOf(refused), "rental_not_active");
    EXPECT_EQ(state->cursor(), cursor);
}

// A reopened rental runs again with the items it had, their bikes rented,
// and closes again as any running rental.
TEST_F(StandinOperationsTest, AReopenedRentalRunsItsItemsAgainAndClosesOnceMore) {
    const std::string rental = seedId(SeedKind::rental, 102);
    // Item and bike pairs, kept together so that after each step the item's status and its bike's
    // status are checked for the same pair.
    const std::vector<std::pair<std::string, std::string>> items = {
        {seedId(SeedKind::rentalItem, 102001), seedId(SeedKind::bike, 3)},
        {seedId(SeedKind::rentalItem, 102002), seedId(SeedKind::bike, 11)}};
    ASSERT_EQ(
        submit("rental_close", {{"rental_id", rental}, {"expected_revision", 1}, {"shift_id", shift}}).at("outcome"),
        "applied");
    // The reopen names each item with its bike. The bike revision sent is 2, because the close has
    // just written the bike again to free it.
    Json named = Json::array();
    for (const auto& [item, bike] : items) {
        ASSERT_EQ(payloadOf("rental_items", item).at("status"), "completed");
        named.push_back({{"item_id", item}, {"bike_id", bike}, {"bike_revision", 2}, {"price", 900}});
    }
    // Sent as the administrator, because a cashier's reopen is refused with
    // rental_reopen_forbidden. The close raised the rental's revision, so it is read from the
    // state here.
    const Json reopened = submit("rental_reopen",
                                 {{"rental_id", rental},
                                  {"expected_revision", state->entity("rentals", rental)->revision},
                                  {"shift_id", shift},
                                  {"reason", "Закрыли по ошибке"},
                                  {"items", named},
                                  {"cash_entries", Json::array()}},
                                 kAdministrator);
    ASSERT_EQ(reopened.at("outcome"), "applied") << reopened.dump();
    EXPECT_EQ(payloadOf("rentals", rental).at("status"), "active");
    EXPECT_EQ(payloadOf("rentals", rental).at("reopen_count"), 1);
    for (const auto& [item, bike] : items) {
        EXPECT_EQ(payloadOf("rental_items", item).at("status"), "active") << item;
        // The end time must be present and null: at() throws on a missing member, so a row that
        // simply dropped it would fail as well.
        EXPECT_TRUE(payloadOf("rental_items", item).at("actual_end_time").is_null()) << item;
        EXPECT_EQ(payloadOf("bikes", bike).at("status"), "rented") << bike;
    }

    // The reopen wrote the rental once more, so the revision is read again. No amounts are sent: a
    // close needs none to end the items and free the bikes.
    const Json closed = submit("rental_close", {{"rental_id", rental},
                                                {"expected_revision", state->entity("rentals", rental)->revision},
                                                {"shift_id", shift}});
    ASSERT_EQ(closed.at("outcome"), "applied") << closed.dump();
    EXPECT_EQ(payloadOf("rentals", rental).at("status"), "completed");
    for (const auto& [item, bike] : items) {
        EXPECT_EQ(payloadOf("rental_items", item).at("status"), "completed") << item;
        EXPECT_EQ(payloadOf("bikes", bike).at("status"), "available") << bike;
    }
}

// Each refusal the application maps to its own message, and nothing of the
// refused operation stays behind.
TEST_F(StandinOperationsTest, RefusalsCarryTheReasonTheApplicationReadsAndChangeNothing) {
    const std::string rental = seedId(SeedKind::rental, 101);
    // This edit sets the scene for the cases: it raises the rental from revision 1 to 2. The first
    // case then sends 1 and is stale, while the others send 2 and must fail for their own reasons.
    ASSERT_EQ(
        submit("rental_update", {{"rental_id", rental}, {"expected_revision", 1}, {"comment", "Шлем"}}).at("outcome"),
        "applied");
    // One refused operation with the actor who sends it; outcome and code are both compared, since
    // the application gets a refusal either as "rejected" or as "conflict".
    struct Case {
        const char* name;
        std::string kind;
        Json payload;
        OperationActor actor;
        std::string outcome;
        std::string code;
    };
    // In this table "conflict" marks a sender whose picture of the state is out of date, an old
    // rental revision or a point that already has an open shift. A wrong role, a shift that isn't
    // open and an unknown rental are "rejected".
    const std::vector<Case> cases = {
        {"an edit from an older revision", "rental_update",
         Json{{"rental_id", rental}, {"expected_revision", 1}, {"comment", "поздно"}}, kCashier, "conflict",
         "rental_revision_conflict"},
        {"a close in a shift the server does not have open", "rental_close",
         Json{{"rental_id", rental},
              {"expected_revision", 2},
              {"shift_id", seedId(SeedKind::shift, 2)},
              {"cash_entries", Json::array({{{"id", "cash-lost"}, {"amount", 600}}})}},
         kCashier, "rejected", "active_shift_required"},
        {"a reopen by the cashier", "rental_reopen",
         Json{{"rental_id", seedId(SeedKind::rental, 106)}, {"expected_revision", 1}}, kCashier, "rejected",
         "rental_reopen_forbidden"},
        {"a correction by the cashier", "rental_admin_correction",
         Json{{"rental_id", rental}, {"expected_revision", 2}}, kCashier, "rejected",
         "rental_admin_correction_superadmin_required"},
        {"a second open shift at the point", "cash_shift_open",
         Json{{"shift_id", "shift-second"}, {"employee_id", kCashier.employeeId}}, kCashier, "conflict",
         "cash_drawer_revision_conflict"},
        {"an expense adjustment of a closed shift", "cash_drawer_adjustment",
         Json{{"shift_id", seedId(SeedKind::shift, 2)}, {"difference", -100}}, kCashier, "rejected",
         "active_shift_required"},
        {"an unknown rental", "partial_rental_return",
         Json{{"rental_id", "no-such-rental"}, {"returned_item_ids", Json::array({"x"})}}, kCashier, "rejected",
         "rental_not_found"},
    };
    // All cases run on one state. That works because none of them may change it: the cursor is
    // read anew before each, so a case that did write is named by its own message and isn't blamed
    // on the next.
    for (const Case& c : cases) {
        const std::int64_t cursor = state->cursor();
        const Json result = submit(c.kind, c.payload, c.actor);
        EXPECT_EQ(result.at("outcome"), c.outcome) << c.name << ": " << result.dump();
        EXPECT_EQ(codeOf(result), c.code) << c.name;
        EXPECT_EQ(state->cursor(), cursor) << c.name << " changed the state";
    }
    // The refused close carried this 600 entry. A row left here would mean that cash was written
    // before the shift was checked.
    EXPECT_FALSE(state->entity("cash_operations", "cash-lost"));
    // The comment is still that of the accepted edit and not the one sent from the older revision.
    EXPECT_EQ(payloadOf("rentals", rental).at("comment"), "Шлем");
    // The administrator may reopen.
    EXPECT_EQ(submit("rental_reopen", {{"rental_id", seedId(SeedKind::rental, 106)}, {"expected_revision", 1}},
                     kAdministrator)
                  .at("outcome"),
              "applied");
    // The same rental at the same revision was refused to the cashier above, so the role alone
    // made the difference.
    EXPECT_EQ(payloadOf("rentals", seedId(SeedKind::rental, 106)).at("status"), "active");
}

// Returns one of a rental's two items and pays part of the money back in cash: the returned item
// and its bike are released, the other item keeps the rental running.
TEST_F(StandinOperationsTest, APartialReturnEndsTheChosenItemAndPaysTheRefundFromTheDrawer) {
    const std::string rental = seedId(SeedKind::rental, 102);
    const double before = drawer();
    const Json result =
        submit("partial_rental_return", {{"rental_id", rental},
                                         {"shift_id", shift},
                                         {"returned_item_ids", Json::array({seedId(SeedKind::rentalItem, 102002)})},
                                         {"refund_amount", 250},
                                         {"refund_method", "cash"},
                                         {"audit_reason", "Вернул раньше"}});
    ASSERT_EQ(result.at("outcome"), "applied") << result.dump();
    EXPECT_EQ(payloadOf("rental_items", seedId(SeedKind::rentalItem, 102002)).at("status"), "completed");
    // Item 102001 was not named, so it stays active and bike 3 stays rented; with one item still
    // out the rental stays active too.
    EXPECT_EQ(payloadOf("rental_items", seedId(SeedKind::rentalItem, 102001)).at("status"), "active");
    EXPECT_EQ(payloadOf("bikes", seedId(SeedKind::bike, 11)).at("status"), "available");
    EXPECT_EQ(payloadOf("bikes", seedId(SeedKind::bike, 3)).at("status"), "rented");
    EXPECT_EQ(payloadOf("rentals", rental).at("status"), "active");
    EXPECT_DOUBLE_EQ(drawer(), before - 250);
    const std::string client = payloadOf("rentals", rental).at("client_id").get<std::string>();
    // A refund in cash must not be credited to the client as well. A client row without a balance
    // member counts as 0 here.
    EXPECT_DOUBLE_EQ(payloadOf("clients", client).value("balance", Json(0)).get<double>(), 0);
    // The item is back already: a second return of it is refused.
    const Json again =
        submit("partial_rental_return",
               {{"rental_id", rental}, {"returned_item_ids", Json::array({seedId(SeedKind::rentalItem, 102002)})}});
    EXPECT_EQ(codeOf(again), "rental_partial_close_item_not_active");
}

// A partial return with a refund keeps what the client paid as the paid
// amount and what went back as the refunded amount, as the desk keeps both;
// the close then counts the returned item's price back into the rental's
// total, so the rental stays paid as on the desk.
TEST_F(StandinOperationsTest, APartialReturnKeepsThePaidAmountAndTheCloseCountsTheReturnedItem) {
    const std::string rental = seedId(SeedKind::rental, 102);
    // Kept as Json and compared as it is, so the test holds for whatever amount the seed gives the
    // rental.
    const Json paidBefore = payloadOf("rentals", rental).at("paid_amount");
    ASSERT_EQ(
        submit("partial_rental_return", {{"rental_id", rental},
                                         {"shift_id", shift},
                                         {"returned_item_ids", Json::array({seedId(SeedKind::rentalItem, 102002)})},
                                         {"refund_amount", 200.5},
                                         {"refund_method", "cash"}})
            .at("outcome"),
        "applied");
    // The 200.5 goes into refunded_amount alone. Taking it off paid_amount too would count the
    // refund twice for a reader who subtracts one from the other.
    EXPECT_EQ(payloadOf("rentals", rental).at("paid_amount"), paidBefore);
    EXPECT_DOUBLE_EQ(payloadOf("rentals", rental).at("refunded_amount").get<double>(), 200.5);
    EXPECT_DOUBLE_EQ(payloadOf("rental_items", seedId(SeedKind::rentalItem, 102002)).at("price").get<double>(), 750);

    // The close lists only the item still out, with a total of 750, while paid_amount is the full
    // 1500. Without the returned item's price the rental would look paid twice over.
    const Json result =
        submit("rental_close", {{"rental_id", rental},
                                {"expected_revision", state->entity("rentals", rental)->revision},
                                {"shift_id", shift},
                                {"total_amount", 750},
                                {"paid_amount", 1500},
                                {"payment_status", "paid"},
                                {"items", Json::array({{{"item_id", seedId(SeedKind::rentalItem, 102001)},
                                                        {"bike_id", seedId(SeedKind::bike, 3)},
                                                        {"price", 750}}})}});
    ASSERT_EQ(result.at("outcome"), "applied") << result.dump();
    const Json closed = payloadOf("rentals", rental);
    // 750 sent for the remaining item plus 750 stored on the returned one gives 1500, equal to the
    // paid amount.
    EXPECT_DOUBLE_EQ(closed.at("total_amount").get<double>(), 1500) << closed.dump();
    EXPECT_DOUBLE_EQ(closed.at("paid_amount").get<double>(), 1500);
    EXPECT_EQ(closed.at("payment_status"), "paid");
}

// The readings an issue and a close carry stay on their items, and an item
// of a partner's bike keeps the terms it was issued under; a stored reading
// is never rewritten.
TEST_F(StandinOperationsTest, AnItemKeepsItsOdometerReadingsAndItsPartnersTerms) {
    const std::string bike = seedId(SeedKind::bike, 22);
    // The prepared create carries no shift, so it is sent as the administrator here; a cashier's
    // money without a shift is refused.
    Json create = rentalCreate();
    create["items"] = Json::array({{{"item_id", "ri-new"}, {"bike_id", bike}, {"price", 300}}});
    // The reading comes in with a decimal comma and one digit and is stored as the text "120.50":
    // a point and two decimals, whatever form was sent.
    create["odometer_readings"] = Json::array({{{"item_id", "ri-new"}, {"start_km", "120,5"}}});
    ASSERT_EQ(submit("rental_create", create, kAdministrator).at("outcome"), "applied");
    const Json issued = payloadOf("rental_items", "ri-new");
    EXPECT_EQ(issued.value("odometer_start_km", Json()), "120.50") << issued.dump();
    const Json terms = issued.value("partner_terms", Json());
    ASSERT_TRUE(terms.is_object()) << issued.dump();
    EXPECT_EQ(terms.value("partner_id", Json()), "5eed00a1-0000-4000-8000-000000000001");
    EXPECT_EQ(terms.value("partner_share_bps", Json()), 5000);

    // Not const, because the readings are changed between the two attempts; the rest of the close
    // stays the same, so the readings alone decide the outcome.
    Json close{{"rental_id", "rent-new"},
               {"expected_revision", state->entity("rentals", "rent-new")->revision},
               {"shift_id", shift},
               {"total_amount", 300},
               {"paid_amount", 300},
               {"payment_status", "paid"},
               {"items", Json::array({{{"item_id", "ri-new"}, {"bike_id", bike}, {"price", 300}}})},
               {"odometer_readings", Json::array({{{"item_id", "ri-new"}, {"start_km", "120.50"}, {"end_km", 80}}})}};
    const std::int64_t cursor = state->cursor();
    // 121 contradicts the 120.50 stored at the issue. The close is refused as a whole: the cursor
    // stays, and the rental can still be closed below.
    close["odometer_readings"][0]["start_km"] = "121";
    EXPECT_EQ(codeOf(submit("rental_close", close, kAdministrator)), "odometer_reading_conflict");
    EXPECT_EQ(state->cursor(), cursor);
    // Repeating the stored start reading is accepted, so a desk may send the whole pair at the
    // close. The end, 135.5, is stored as "135.50" in the same form as the start.
    close["odometer_readings"][0]["start_km"] = "120.50";
    close["odometer_readings"][0]["end_km"] = "135.5";
    ASSERT_EQ(submit("rental_close", close, kAdministrator).at("outcome"), "applied");
    const Json returned = payloadOf("rental_items", "ri-new");
    EXPECT_EQ(returned.value("odometer_start_km", Json()), "120.50");
    EXPECT_EQ(returned.value("odometer_end_km", Json()), "135.50");
    // The close rewrites the item, and the terms taken at the issue must come through that write.
    EXPECT_TRUE(returned.value("partner_terms", Json()).is_object());
}

// A refund credited onto the client's balance moves no drawer money: the
// balance grows by it, as the desk credits it, and its row records the
// refund under the balance.
TEST_F(StandinOperationsTest, APartialReturnRefundedOntoTheBalanceCreditsItInsteadOfTheDrawer) {
    const std::string rental = seedId(SeedKind::rental, 102);
    const std::string client = payloadOf("rentals", rental).at("client_id").get<std::string>();
    // The whole client row is read, changed in one member and written back, so the other members
    // go in with it. A known balance of 100 makes the credit visible: 100 + 250 = 350.
    Json stored = payloadOf("clients", client);
    stored["balance"] = 100;
    state->writeEntity("clients", client, stored, "upsert", standinNow());
    const double till = drawer();
    const Json result =
        submit("partial_rental_return", {{"rental_id", rental},
                                         {"shift_id", shift},
                                         {"returned_item_ids", Json::array({seedId(SeedKind::rentalItem, 102002)})},
                                         {"refund_amount", 250},
                                         {"refund_method", "balance"}});
    ASSERT_EQ(result.at("outcome"), "applied") << result.dump();
    EXPECT_DOUBLE_EQ(payloadOf("clients", client).at("balance").get<double>(), 350);
    // Nothing was taken from the till, although the refund does leave a row in cash_operations.
    EXPECT_DOUBLE_EQ(drawer(), till);
    // The row's id is built from the operation's id. This was the test's first submit, hence e-1.
    const Json refund = payloadOf("cash_operations", "op-e-1-refund");
    EXPECT_EQ(refund.value("payment_method", Json()), "balance") << refund.dump();
    EXPECT_DOUBLE_EQ(refund.at("amount").get<double>(), 250);
}

// Every cash row the stand-in writes names its employee and who sent it,
// and an administrator's money, sent without a shift, goes into the shift
// open at the point, the rental with it; at a point without an open shift
// it stays without one.
TEST_F(StandinOperationsTest, CashRowsNameTheirPeopleAndAnAdministratorsMoneyGoesIntoTheOpenShift) {
    const std::string cashierName = "Кузнецов Дмитрий Андреевич";
    const std::string administratorName = "Смирнова Ольга Викторовна";
    // The first submit of the test, by the cashier, so the refund row read below is op-e-1-refund.
    // The names checked on it aren't in the payload, which holds just the employee's id.
    ASSERT_EQ(
        submit("partial_rental_return", {{"rental_id", seedId(SeedKind::rental, 102)},
                                         {"shift_id", shift},
                                         {"employee_id", kCashier.employeeId},
                                         {"returned_item_ids", Json::array({seedId(SeedKind::rentalItem, 102002)})},
                                         {"refund_amount", 250},
                                         {"refund_method", "cash"},
                                         {"audit_reason", "Вернул раньше"}})
            .at("outcome"),
        "applied");
    const Json refund = payloadOf("cash_operations", "op-e-1-refund");
    EXPECT_EQ(refund.value("employee_name", Json()), cashierName) << refund.dump();
    EXPECT_EQ(refund.value("actor_name", Json()), cashierName);

    Json create = rentalCreate();
    create["employee_id"] = kAdministrator.employeeId;
    ASSERT_EQ(submit("rental_create", create, kAdministrator).at("outcome"), "applied");
    EXPECT_EQ(payloadOf("rentals", "rent-new").value("shift_id", Json()), shift);
    // cash-new is the id of the cash entry in the prepared create. Its employee comes from
    // employee_id and its actor from the sender; here both are the same person.
    const Json paid = payloadOf("cash_operations", "cash-new");
    EXPECT_EQ(paid.value("shift_id", Json()), shift);
    EXPECT_EQ(paid.value("employee_name", Json()), administratorName);
    EXPECT_EQ(paid.value("actor_name", Json()), administratorName);

    // The second point has no open shift.
    Json elsewhere = rentalCreate();
    // The first rental is already stored, so this one needs its own rental, item and cash ids, and
    // bike 10 in place of the one that is out.
    elsewhere["rental_id"] = "rent-elsewhere";
    elsewhere["items"][0]["item_id"] = "ri-elsewhere";
    elsewhere["items"][0]["bike_id"] = seedId(SeedKind::bike, 10);
    elsewhere["cash_entries"][0]["id"] = "cash-elsewhere";
    // Built by hand, since submit would put the first point back in. The lambda is called on the
    // spot and gives command() a finished payload, so the hash needs no second computation.
    Json sentElsewhere = command("e-elsewhere", "rental_create", [&] {
        Json payload = elsewhere;
        payload["point_id"] = seedId(SeedKind::point, 2);
        return payload;
    }());
    ASSERT_EQ(standin::applySubmittedCommands(*state, {{"commands", {sentElsewhere}}}, kAdministrator, standinNow())
                  .at("results")
                  .at(0)
                  .at("outcome"),
              "applied");
    // The default "missing" tells an absent member from a null one: the check passes only if
    // shift_id is there and null. With a plain Json() as default both would look the same.
    EXPECT_EQ(payloadOf("rentals", "rent-elsewhere").value("shift_id", Json("missing")), Json());
    EXPECT_EQ(payloadOf("cash_operations", "cash-elsewhere").value("shift_id", Json("missing")), Json());
}

// A cash deposit is money in the drawer from the issue until it is given
// back: each move is a cash row under the id the desk gave its own row, and
// the rental keeps when and how it was taken; one by card moves no cash.
TEST_F(StandinOperationsTest, ACashDepositIsARowOfTheDrawerWhenTakenAndWhenGivenBack) {
    // Like submit, but with an operation id chosen by the test: the deposit's row ids are derived
    // from a UUID, and the test has to derive the same ones.
    const auto submitAs = [&](const std::string& operationId, const std::string& kind, Json payload) {
        payload["point_id"] = point;
        payload["occurred_at"] = "2026-12-17T10:30:00Z";
        // The local Json is also called sent, so the fixture's counter has to be reached through
        // this.
        Json sent = command("e-" + std::to_string(++this->sent), kind, payload);
        // Changing the operation id after command() leaves the payload as it was, so the
        // payload_hash stays right.
        sent["operation_id"] = operationId;
        const Json answer = standin::applySubmittedCommands(*state, {{"commands", {sent}}}, kCashier, standinNow());
        return answer.at("results").at(0);
    };
    const double before = drawer();
    const std::string issue = "0d0d0d0d-0000-4000-8000-000000000001";
    Json create = rentalCreate();
    create["shift_id"] = shift;
    create["deposit"] = {{"amount", 1500}, {"payment_method", "cash"}};
    ASSERT_EQ(submitAs(issue, "rental_create", create).at("outcome"), "applied");
    const Json taken = payloadOf("cash_operations", deriveNameBasedUuid(issue, "rental-deposit-cash:receive"));
    EXPECT_EQ(taken.at("type"), "rental_deposit_receive");
    EXPECT_EQ(taken.at("entity_type"), "rental_deposit");
    EXPECT_EQ(taken.at("shift_id"), shift);
    // Two rows enter the till at the issue: the rental's own 300 and the deposit of 1500. The
    // deposit has a type of its own and not "income", yet it counts as cash held.
    EXPECT_DOUBLE_EQ(drawer(), before + 300 + 1500);
    EXPECT_EQ(payloadOf("rentals", "rent-new").at("deposit_received_at"), "2026-12-17T10:30:00Z");
    EXPECT_EQ(payloadOf("rentals", "rent-new").at("deposit_method"), "cash");

    const std::string close = "0d0d0d0d-0000-4000-8000-000000000002";
    // No amount is sent with the resolution, so the 1500 given back must come from what the rental
    // stored when the deposit was taken.
    const Json closed = submitAs(close, "rental_close",
                                 {{"rental_id", "rent-new"},
                                  {"expected_revision", state->entity("rentals", "rent-new")->revision},
                                  {"shift_id", shift},
                                  {"deposit_resolution", {{"action", "return"}}}});
    ASSERT_EQ(closed.at("outcome"), "applied") << closed.dump();
    // Derived from the closing operation and not from the issue, so the return is a second row and
    // the receipt stays as it was.
    const Json back = payloadOf("cash_operations", deriveNameBasedUuid(close, "rental-deposit-cash:return"));
    EXPECT_EQ(back.at("type"), "rental_deposit_return");
    EXPECT_DOUBLE_EQ(back.at("amount").get<double>(), 1500);
    // Of the 1800 taken at the issue 1500 has gone back, which leaves the rental's 300.
    EXPECT_DOUBLE_EQ(drawer(), before + 300);
    EXPECT_EQ(payloadOf("rentals", "rent-new").at("deposit_status"), "returned");

    Json byCard = rentalCreate();
    byCard["rental_id"] = "rent-card";
    byCard["shift_id"] = shift;
    byCard["items"][0]["bike_id"] = seedId(SeedKind::bike, 10);
    // With no cash entries, the deposit is the one thing that could move the drawer in this issue.
    byCard["cash_entries"] = Json::array();
    byCard["deposit"] = {{"amount", 1500}, {"payment_method", "card"}};
    const std::string cardIssue = "0d0d0d0d-0000-4000-8000-000000000003";
    ASSERT_EQ(submitAs(cardIssue, "rental_create", byCard).at("outcome"), "applied");
    // No row under the id a cash deposit would have had.
    EXPECT_FALSE(state->entity("cash_operations", deriveNameBasedUuid(cardIssue, "rental-deposit-cash:receive")));
    EXPECT_DOUBLE_EQ(drawer(), before + 300);
}

// Follows one point's drawer through a close and a new opening as a desk reads it: which shift is
// open, how much cash there is and which version of the drawer it saw.
TEST_F(StandinOperationsTest, AShiftClosesAndOpensAgainOnTheCountedCashAndTheDrawerNamesIt) {
    const Json opened = standin::cashDrawerAnswer(*state, point);
    EXPECT_EQ(opened.at("open_shift_id"), shift);
    EXPECT_EQ(opened.at("state").at("point_id"), point);
    EXPECT_EQ(opened.at("drawer_hash").get<std::string>().size(), 64u);
    // 5000 at the opening, 2 900 taken in cash today (rentals and a repair's
    // prepayment), 350 spent; card payments and yesterday's cash stay out.
    EXPECT_DOUBLE_EQ(opened.at("current_amount").get<double>(), 7550);

    // The count equals the 7550 just read, so the close goes through without a discrepancy.
    const Json closed = submit("cash_shift_close", {{"shift_id", shift}, {"observed_actual_amount", 7550}});
    ASSERT_EQ(closed.at("outcome"), "applied") << closed.dump();
    EXPECT_EQ(payloadOf("cash_shifts", shift).at("status"), "closed");
    EXPECT_EQ(payloadOf("cash_shifts", shift).at("cash_expected"), 7550);
    const Json after = standin::cashDrawerAnswer(*state, point);
    // With no shift open the answer names null, but the money is still in the drawer: the amount
    // outlives the shift that counted it.
    EXPECT_TRUE(after.at("open_shift_id").is_null());
    EXPECT_DOUBLE_EQ(after.at("current_amount").get<double>(), 7550);
    // The version has to grow with the close, otherwise a desk comparing versions would take its
    // old picture for the current one.
    EXPECT_GT(after.at("drawer_version").get<std::int64_t>(), opened.at("drawer_version").get<std::int64_t>());

    // The next shift opens on its own count.
    const Json reopened =
        submit("cash_shift_open",
               {{"shift_id", "shift-next"}, {"employee_id", kCashier.employeeId}, {"observed_actual_amount", 5200}});
    ASSERT_EQ(reopened.at("outcome"), "applied") << reopened.dump();
    // 5200 is taken as counted, though the last shift closed at 7550: the opening amount isn't
    // carried over from the close.
    EXPECT_EQ(payloadOf("cash_shifts", "shift-next").at("opening_cash_amount"), 5200);
    // The payload names just an employee; the opening user comes from the actor who sent the
    // operation.
    EXPECT_EQ(payloadOf("cash_shifts", "shift-next").at("opened_by_user_id"), "u-kassir");
    EXPECT_EQ(standin::cashDrawerAnswer(*state, point).at("open_shift_id"), "shift-next");
}

// A count that differs from the drawer keeps the shift open for the super
// administrator's look, as the desk shows it; the drawer stays as it was.
TEST_F(StandinOperationsTest, AShiftClosedWithADiscrepancyStaysOpenUntilItIsReviewed) {
    const double expected = drawer();
    // The count is 100 below the drawer and the employee declares it. "applied" here means that
    // the discrepancy was recorded, not that the shift was closed.
    const Json recorded = submit("cash_shift_close", {{"shift_id", shift},
                                                      {"observed_expected_amount", expected},
                                                      {"observed_actual_amount", expected - 100},
                                                      {"employee_decision", "discrepancy"}});
    ASSERT_EQ(recorded.at("outcome"), "applied") << recorded.dump();
    EXPECT_EQ(payloadOf("cash_shifts", shift).at("status"), "open");
    const Json discrepancy = payloadOf("cash_shifts", shift).at("close_discrepancy");
    // Both sides are rounded to kopecks, because the amounts are doubles and a sum such as
    // expected - 100 needn't be equal bit for bit.
    EXPECT_EQ(std::llround(discrepancy.at("expected_amount").get<double>() * 100), std::llround(expected * 100));
    EXPECT_EQ(std::llround(discrepancy.at("counted_amount").get<double>() * 100), std::llround((expected - 100) * 100));
    EXPECT_EQ(standin::cashDrawerAnswer(*state, point).at("open_shift_id"), shift);
    // The counted amount is only noted: the till is not brought to it, since that is the work of
    // an adjustment.
    EXPECT_EQ(std::llround(drawer() * 100), std::llround(expected * 100));
    // No second shift opens beside it.
    EXPECT_EQ(codeOf(submit("cash_shift_open", {{"shift_id", "shift-next"}, {"employee_id", kCashier.employeeId}})),
              "cash_drawer_revision_conflict");
}

// The actor for corrections of cash rows and for adjustments of the drawer; an "admin" is refused
// the adjustment with cash_drawer_adjustment_superadmin_required.
const OperationActor kSuperAdministrator{"u-super", "super_admin", ""};

// An expense corrected to another amount and method: the reversal takes
// back the row's value under its own method, the replacement carries the
// new method in both its code and its display, and the drawer moves by the
// cash alone.
TEST_F(StandinOperationsTest, AnExpenseCorrectedToTheCardNamesTheCardOnItsReplacement) {
    const std::string expense = seedId(SeedKind::cashOperation, 3);
    // The test rests on an expense that was paid in cash: only then does moving it to the card
    // change the drawer.
    ASSERT_EQ(payloadOf("cash_operations", expense).at("payment_type_display"), "cash");
    const double before = drawer();
    const std::string correction = "0c0c0c0c-0000-4000-8000-000000000001";
    // The point and the moment are set here because the command doesn't go through submit, which
    // would have filled them in.
    Json payload{{"point_id", point},
                 {"occurred_at", "2026-12-17T11:00:00Z"},
                 {"cash_operation_id", expense},
                 {"expected_revision", state->entity("cash_operations", expense)->revision},
                 {"action", "update"},
                 {"amount", 300},
                 {"payment_method", "card"},
                 {"audit_reason", "Оплатили картой"}};
    Json sent = command("e-correction", "cash_operation_correction", payload);
    // The operation id stands in two places, in the payload and beside it, and both are set to the
    // same UUID. The payload has changed by then, so the hash is computed last; computed earlier
    // it wouldn't match what is sent.
    sent["payload"]["id"] = correction;
    sent["operation_id"] = correction;
    sent["payload_hash"] = canonicalJsonSha256(sent["payload"]);
    const Json result =
        standin::applySubmittedCommands(*state, {{"commands", {sent}}}, kSuperAdministrator, standinNow())
            .at("results")
            .at(0);
    ASSERT_EQ(result.value("outcome", ""), "applied") << result.dump();
    // The name for the reversal ends with the corrected row's id, the one for the replacement
    // doesn't, so the two rows get different ids from one operation.
    const Json reversal =
        payloadOf("cash_operations", deriveNameBasedUuid(correction, "cash-operation-correction:reverse:" + expense));
    // An expense is taken back by an income of the same method, so the reversal stays "cash"
    // although the correction asks for the card.
    EXPECT_EQ(reversal.at("type"), "income");
    EXPECT_EQ(reversal.at("payment_method"), "cash");
    EXPECT_EQ(reversal.at("payment_type_display"), "cash");
    const Json replacement =
        payloadOf("cash_operations", deriveNameBasedUuid(correction, "cash-operation-correction:replacement"));
    EXPECT_EQ(replacement.at("type"), "expense");
    EXPECT_EQ(replacement.at("payment_method"), "card");
    EXPECT_EQ(replacement.at("payment_type_display"), "card");
    // The reversal returns the expense's 350 to the till. The replacement of 300 is paid by card
    // and takes nothing out, so the drawer rises by the full 350 and not by the difference of 50.
    EXPECT_DOUBLE_EQ(drawer(), before + 350);
}

// A recorded discrepancy holds the shift: neither close is taken until the
// super administrator, in no shift of his own, aligns the drawer; the
// adjustment is a row of the shift in the desk's form and settles it, and
// the shift then closes at the counted cash.
TEST_F(StandinOperationsTest, ADiscrepancyHoldsTheShiftUntilTheSuperAdministratorAlignsTheDrawer) {
    const double expected = drawer();
    // Half a rouble is included so that the adjustment has to be exact to the kopeck.
    const double counted = expected - 150.5;
    ASSERT_EQ(submit("cash_shift_close",
                     {{"shift_id", shift}, {"observed_actual_amount", counted}, {"employee_decision", "discrepancy"}})
                  .at("outcome"),
              "applied");
    // Both decisions are tried with a count that equals the drawer: while the discrepancy is
    // pending even a matching count doesn't close the shift.
    for (const char* decision : {"matches", "discrepancy"}) {
        const std::int64_t cursor = state->cursor();
        const Json again =
            submit("cash_shift_close",
                   {{"shift_id", shift}, {"observed_actual_amount", expected}, {"employee_decision", decision}});
        EXPECT_EQ(codeOf(again), "cash_shift_discrepancy_pending") << decision << again.dump();
        EXPECT_EQ(state->cursor(), cursor) << decision;
    }
    EXPECT_EQ(payloadOf("cash_shifts", shift).at("status"), "open");

    // Only the super administrator adjusts; he needs no shift of his own.
    const std::string operation = "0add0000-0000-4000-8000-000000000001";
    // The same adjustment for whichever actor is given. The payload has no shift_id, so the shift
    // on the resulting row must be found from the point. The role goes into the event id to keep
    // the two calls apart.
    const auto adjust = [&](const OperationActor& actor) {
        Json payload{{"point_id", point},
                     {"occurred_at", "2026-12-17T11:00:00Z"},
                     {"difference", -150.5},
                     {"reason", "Пересчёт после смены"},
                     {"mode", "align"}};
        Json sent = command("e-adjust-" + actor.role, "cash_drawer_adjustment", payload);
        // Both calls use one operation id: it is refused for the administrator first and applied
        // for the super administrator after, so a refusal must not use the id up.
        sent["payload"]["id"] = operation;
        sent["operation_id"] = operation;
        sent["payload_hash"] = canonicalJsonSha256(sent["payload"]);
        return standin::applySubmittedCommands(*state, {{"commands", {sent}}}, actor, standinNow()).at("results").at(0);
    };
    EXPECT_EQ(codeOf(adjust(kAdministrator)), "cash_drawer_adjustment_superadmin_required");
    const Json applied = adjust(kSuperAdministrator);
    ASSERT_EQ(applied.at("outcome"), "applied") << applied.dump();
    // expected - 150.5 is what was counted, so the till now agrees with the count.
    EXPECT_EQ(std::llround(drawer() * 100), std::llround(counted * 100));
    const Json row = payloadOf("cash_operations", deriveNameBasedUuid(operation, "cash_drawer_adjustment"));
    EXPECT_EQ(row.at("shift_id"), shift);
    // The sign of the difference turns into the row's type: -150.5 becomes an expense with the
    // positive amount 150.50, or 15050 kopecks.
    EXPECT_EQ(row.at("type"), "expense");
    EXPECT_EQ(row.at("category"), "Корректировка наличной кассы");
    EXPECT_EQ(row.at("entity_type"), "cash_adjustment");
    EXPECT_EQ(std::llround(row.at("amount").get<double>() * 100), 15050);
    // The discrepancy stays on the shift as "resolved" and isn't removed, so the shift keeps the
    // record of it.
    EXPECT_EQ(payloadOf("cash_shifts", shift).at("close_discrepancy").at("status"), "resolved");

    // The same kind of close that was refused above; it passes now because the discrepancy is
    // settled and the count equals the adjusted drawer.
    const Json closed =
        submit("cash_shift_close",
               {{"shift_id", shift}, {"observed_actual_amount", counted}, {"employee_decision", "matches"}});
    ASSERT_EQ(closed.at("outcome"), "applied") << closed.dump();
    EXPECT_EQ(payloadOf("cash_shifts", shift).at("status"), "closed");
    EXPECT_EQ(std::llround(payloadOf("cash_shifts", shift).at("closing_cash_amount").get<double>() * 100),
              std::llround(counted * 100));
}

// A count equal to the drawer records no discrepancy, even when the desk
// believed otherwise: the shift closes at it.
TEST_F(StandinOperationsTest, ACountEqualToTheDrawerClosesTheShiftWithoutADiscrepancy) {
    const double held = drawer();
    const Json closed = submit("cash_shift_close", {{"shift_id", shift},
                                                    {"observed_expected_amount", held + 300},
                                                    {"observed_actual_amount", held},
                                                    {"employee_decision", "discrepancy"}});
    ASSERT_EQ(closed.at("outcome"), "applied") << closed.dump();
    EXPECT_EQ(payloadOf("cash_shifts", shift).at("status"), "closed");
    // The member has to be absent altogether, not merely resolved: nothing was ever recorded.
    EXPECT_FALSE(payloadOf("cash_shifts", shift).contains("close_discrepancy"));
}

// «Выровнять как есть» with no change settles a recorded discrepancy and
// writes no cash row; with nothing to settle, or as a debt, it is refused.
TEST_F(StandinOperationsTest, ANoChangeAlignmentSettlesARecordedDiscrepancyAsItStands) {
    const double held = drawer();
    // Sends a zero adjustment in the given mode. Each call takes its own operation id, so none of
    // them can be answered as a repeat of an earlier one.
    const auto adjust = [&](const std::string& operation, const char* mode) {
        Json sent = command("e-" + operation, "cash_drawer_adjustment",
                            Json{{"point_id", point},
                                 {"id", operation},
                                 {"occurred_at", "2026-12-17T11:00:00Z"},
                                 {"difference", 0},
                                 {"reason", "Пересчитано, всё сходится"},
                                 {"mode", mode}});
        sent["operation_id"] = operation;
        sent["payload_hash"] = canonicalJsonSha256(sent["payload"]);
        return standin::applySubmittedCommands(*state, {{"commands", {sent}}}, kSuperAdministrator, standinNow())
            .at("results")
            .at(0);
    };
    EXPECT_EQ(codeOf(adjust("0add0000-0000-4000-8000-000000000010", "align")), "payload_validation_error")
        << "nothing to settle";
    // A count one rouble short is enough to leave a discrepancy pending, which gives the next
    // adjustments something to settle.
    ASSERT_EQ(submit("cash_shift_close",
                     {{"shift_id", shift}, {"observed_actual_amount", held - 1}, {"employee_decision", "discrepancy"}})
                  .at("outcome"),
              "applied");
    // There is a discrepancy by now, so this refusal comes from the mode: a debt of nothing can't
    // be put on an employee.
    EXPECT_EQ(codeOf(adjust("0add0000-0000-4000-8000-000000000011", "employee_debt")), "payload_validation_error");
    const std::string operation = "0add0000-0000-4000-8000-000000000012";
    const Json settled = adjust(operation, "align");
    ASSERT_EQ(settled.at("outcome"), "applied") << settled.dump();
    EXPECT_EQ(payloadOf("cash_shifts", shift).at("close_discrepancy").at("status"), "resolved");
    // The id is the one an adjustment with a difference would have used for its row, so the check
    // would find a row of zero roubles as well.
    EXPECT_FALSE(state->entity("cash_operations", deriveNameBasedUuid(operation, "cash_drawer_adjustment")));
    EXPECT_EQ(std::llround(drawer() * 100), std::llround(held * 100));
    // The drawer still holds the old amount, and a count equal to it closes the shift; the count
    // of held - 1 left no trace in the money.
    const Json closed = submit(
        "cash_shift_close", {{"shift_id", shift}, {"observed_actual_amount", held}, {"employee_decision", "matches"}});
    EXPECT_EQ(closed.at("outcome"), "applied") << closed.dump();
}

// An encashment takes no more cash than the drawer holds: one kopeck more is
// refused with nothing written, the whole drawer is taken.
TEST_F(StandinOperationsTest, AnEncashmentTakesNoMoreThanTheDrawerHolds) {
    const double held = drawer();
    // Pushes a cash expense as a synced row and not as an operation: the desk writes its own row
    // and sends it as an upsert, so the drawer's limit has to be checked on this path too.
    const auto push = [&](const std::string& id, double amount) {
        const Json payload{{"id", id},         {"type", "expense"},        {"category", "Инкассация"},
                           {"amount", amount}, {"payment_method", "cash"}, {"point_id", point},
                           {"shift_id", shift}};
        const Json event{{"id", "ev-" + id},   {"entity_type", "cash_operations"},
                         {"entity_id", id},    {"operation", "upsert"},
                         {"payload", payload}, {"payload_hash", canonicalJsonSha256(payload)},
                         {"revision", 1}};
        return standin::applyPushedEvents(*state, {{"events", {event}}}, kCashier, standinNow());
    };
    const Json above = push("encash-above", held + 0.01);
    EXPECT_TRUE(above.at("applied").empty()) << above.dump();
    // The code is searched for in the whole answer, so the check doesn't depend on which member of
    // the error carries it.
    EXPECT_NE(above.dump().find("cash_expense_exceeds_drawer"), std::string::npos) << above.dump();
    EXPECT_FALSE(state->entity("cash_operations", "encash-above"));
    // Exactly what is held may be taken: the limit is "no more than", and the till ends at zero.
    EXPECT_EQ(push("encash-all", held).at("applied"), Json::array({"ev-encash-all"}));
    EXPECT_EQ(std::llround(drawer() * 100), 0);
}

// Whatever takes cash out of the drawer takes no more than it holds: with
// 50 ₽ left after an encashment, each cash-out of 50,01 ₽ is refused with
// the reason the desk reads and nothing written, one paid otherwise goes
// through, and the drawer is never below zero.
TEST_F(StandinOperationsTest, NoCashOutTakesMoreThanTheDrawerHolds) {
    const auto push = [&](const std::string& id, const char* category, double amount, const char* method) {
        const Json payload{{"id", id},         {"type", "expense"},        {"category", category},
                           {"amount", amount}, {"payment_method", method}, {"point_id", point},
                           {"shift_id", shift}};
        const Json event{{"id", "ev-" + id},   {"entity_type", "cash_operations"},
                         {"entity_id", id},    {"operation", "upsert"},
                         {"payload", payload}, {"payload_hash", canonicalJsonSha256(payload)},
                         {"revision", 1}};
        const Json answer = standin::applyPushedEvents(*state, {{"events", {event}}}, kCashier, standinNow());
        if (!answer.at("applied").empty()) return std::string("applied");
        return answer.dump().find(standin::kCashExpenseExceedsDrawerCode) != std::string::npos
                   ? std::string(standin::kCashExpenseExceedsDrawerCode)
                   : answer.dump();
    };
    // Takes all but 50, whatever the seed holds. The cases below therefore need no change when the
    // seeded cash does.
    ASSERT_EQ(push("encash-most", "Инкассация", drawer() - 50, "cash"), "applied");
    ASSERT_EQ(std::llround(drawer() * 100), 5000);
    const std::string employee = seedId(SeedKind::employee, 2);
    const std::string rental = seedId(SeedKind::rental, 102);
    // The cash-out is a function so that it runs inside the loop, after the cursor has been read,
    // and not while the table is built.
    struct Case {
        const char* name;
        std::function<std::string()> cashOut;
    };
    const auto submitted = [&](const char* kind, Json payload, const OperationActor& actor) {
        // Payroll operations derive their rows' ids from a UUID.
        const std::string id = "0ca50000-0000-4000-8000-00000000000" + std::to_string(++sent % 10);
        // The last digit of the id is the counter modulo 10, which keeps the UUID at its length
        // and gives ten different ids in a row, more than this test submits.
        payload["point_id"] = point;
        payload["occurred_at"] = "2026-12-17T10:30:00Z";
        Json sentCommand = command("e-" + std::to_string(sent), kind, payload);
        sentCommand["operation_id"] = id;
        sentCommand["payload"]["id"] = id;
        sentCommand["payload_hash"] = canonicalJsonSha256(sentCommand["payload"]);
        const Json result = standin::applySubmittedCommands(*state, {{"commands", {sentCommand}}}, actor, standinNow())
                                .at("results")
                                .at(0);
        // The code goes first and the whole result after it: the loop compares only the beginning,
        // and a failure still shows the details.
        return result.at("outcome") == "applied" ? std::string("applied") : codeOf(result) + " " + result.dump();
    };
    // Two cases are pushed rows and three are operations, so the limit is checked at both
    // entrances. Each asks for 50.01 against the 50 left, one kopeck too much.
    const std::vector<Case> cases = {
        {"an expense in cash", [&] { return push("expense-above", "Хозяйственные расходы", 50.01, "cash"); }},
        {"an encashment", [&] { return push("encash-above", "Инкассация", 50.01, "cash"); }},
        {"a salary payout all in cash",
         [&] {
             // The payout names its cash in payment_splits: the cash part is what has to fit into
             // the drawer, and here it is the whole sum.
             return submitted("salary_payout",
                              {{"employee_id", employee},
                               {"shift_id", shift},
                               {"payroll_period", "2026-12"},
                               {"requested_amount", 50.01},
                               {"payment_method", "cash"},
                               {"payment_splits", Json::array({{{"payment_method", "cash"}, {"amount", 50.01}}})}},
                              kAdministrator);
         }},
        {"an advance in cash",
         [&] {
             return submitted("payroll_advance",
                              {{"recipient_employee_id", employee},
                               {"shift_id", shift},
                               {"amount", 50.01},
                               {"payment_method", "cash"}},
                              kAdministrator);
         }},
        {"a refund in cash",
         [&] {
             // This refund would also complete item 102002. The unmoved cursor shows that the
             // return itself was not kept when its money was refused.
             return submitted("partial_rental_return",
                              {{"rental_id", rental},
                               {"shift_id", shift},
                               {"returned_item_ids", Json::array({seedId(SeedKind::rentalItem, 102002)})},
                               {"refund_amount", 50.01},
                               {"refund_method", "cash"},
                               {"audit_reason", "Вернул раньше"}},
                              kCashier);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t cursor = state->cursor();
        const std::string outcome = c.cashOut();
        EXPECT_TRUE(outcome.starts_with(standin::kCashExpenseExceedsDrawerCode)) << outcome;
        EXPECT_EQ(state->cursor(), cursor);
        // The 50 must still be there after each refusal, as the next case relies on it.
        EXPECT_EQ(std::llround(drawer() * 100), 5000);
    }
    // The same 50.01 by card goes through, so the amount alone is no reason to refuse. The last
    // expense takes exactly the 50 in cash and empties the till.
    EXPECT_EQ(push("expense-card", "Хозяйственные расходы", 50.01, "card"), "applied");
    EXPECT_EQ(push("expense-all", "Хозяйственные расходы", 50, "cash"), "applied");
    EXPECT_EQ(std::llround(drawer() * 100), 0);
}

// A count that differs from the drawer is recorded as a discrepancy even
// when the desk declared it as matching: the shift stays open and the
// drawer keeps its amount.
TEST_F(StandinOperationsTest, ACountThatDiffersIsADiscrepancyWhateverItWasDeclaredAs) {
    const double held = drawer();
    const Json closed = submit("cash_shift_close", {{"shift_id", shift},
                                                    {"observed_expected_amount", held + 300},
                                                    {"observed_actual_amount", held + 300},
                                                    {"employee_decision", "matches"}});
    ASSERT_EQ(closed.at("outcome"), "applied") << closed.dump();
    const Json stored = payloadOf("cash_shifts", shift);
    EXPECT_EQ(stored.at("status"), "open");
    ASSERT_TRUE(stored.contains("close_discrepancy"));
    EXPECT_EQ(stored.at("close_discrepancy").at("status"), "pending_review");
    EXPECT_EQ(std::llround(stored.at("close_discrepancy").at("expected_amount").get<double>() * 100),
              std::llround(held * 100));
    EXPECT_EQ(std::llround(stored.at("close_discrepancy").at("counted_amount").get<double>() * 100),
              std::llround((held + 300) * 100));
    EXPECT_EQ(std::llround(drawer() * 100), std::llround(held * 100));
}

// Money moves without a shift only for an administrator: the cashier's
// shiftless operations are refused with nothing changed, the
// administrator's are carried out.
TEST_F(StandinOperationsTest, OnlyAnAdministratorTakesMoneyWithoutAShift) {
    const std::string rental = seedId(SeedKind::rental, 101);
    // No shift_id at all, which is a different case from naming a shift that is closed. The entry
    // has no shift either.
    const Json close{{"rental_id", rental},
                     {"expected_revision", 1},
                     {"cash_entries", Json::array({{{"id", "cash-shiftless"},
                                                    {"type", "income"},
                                                    {"amount", 300},
                                                    {"payment_method", "cash"},
                                                    {"entity_id", rental}}})}};
    const std::int64_t cursor = state->cursor();
    const Json refused = submit("rental_close", close, kCashier);
    EXPECT_EQ(codeOf(refused), "active_shift_required") << refused.dump();
    EXPECT_EQ(state->cursor(), cursor);
    EXPECT_FALSE(state->entity("cash_operations", "cash-shiftless"));

    // The very same payload, with expected_revision still 1: that it applies now also shows that
    // the refusal left the rental's revision alone.
    const Json applied = submit("rental_close", close, kAdministrator);
    ASSERT_EQ(applied.at("outcome"), "applied") << applied.dump();
    EXPECT_EQ(payloadOf("rentals", rental).at("status"), "completed");
    // The administrator's money still goes into the shift open at the point.
    EXPECT_EQ(payloadOf("cash_operations", "cash-shiftless").value("shift_id", Json()), shift);
}

// A pushed change carries only what changed: the rest of the stored row
// stays (a booking that marks one bike keeps the bike's card whole).
TEST_F(StandinOperationsTest, APushedPartialChangeMergesIntoTheStoredRow) {
    const std::string bike = seedId(SeedKind::bike, 4);
    // Two members only. Written as it is in place of the stored row, it would lose the bike's name
    // and point, which are read back below.
    const Json payload{{"id", bike}, {"status", "reserved"}};
    const Json event{{"id", "ev-bike"},       {"entity_type", "bikes"}, {"entity_id", bike},
                     {"operation", "upsert"}, {"payload", payload},     {"payload_hash", canonicalJsonSha256(payload)},
                     {"revision", 2}};
    const Json answer = standin::applyPushedEvents(*state, {{"events", {event}}}, kCashier, standinNow());
    EXPECT_EQ(answer.at("applied"), Json::array({"ev-bike"}));
    const Json stored = payloadOf("bikes", bike);
    EXPECT_EQ(stored.at("status"), "reserved");
    EXPECT_EQ(stored.at("name"), "Forward Sporting 29");
    EXPECT_EQ(stored.at("point_id"), point);
    // The change went into the stored bike and added no second row beside it.
    EXPECT_EQ(all("bikes").size(), 24u);
}

// A body whose list is missing or isn't an array can't be answered event by event, so both
// functions throw. A fault of a single event or command is reported inside the answer instead.
TEST_F(StandinOperationsTest, ABodyWithoutItsListIsRefusedWhole) {
    EXPECT_THROW(standin::applyPushedEvents(*state, Json{{"events", "x"}}, kCashier, standinNow()),
                 std::invalid_argument);
    EXPECT_THROW(standin::applySubmittedCommands(*state, Json::object(), kCashier, standinNow()),
                 std::invalid_argument);
}

// Turns a booking into a running rental in one operation: the booking is marked, the rental is
// written under the id the desk chose, and the booked bike goes out.
TEST_F(StandinOperationsTest, ABookingIssuedAsARentalActivatesItAndRentsItsBike) {
    const std::string booking = seedId(SeedKind::booking, 201);
    // The booking's own item is picked by selected_booking_item_ids, while items holds the
    // rental's new item with an id of its own; bike 4 is the one that goes out.
    const Json result = submit(
        "booking_activate",
        {{"booking_id", booking},
         {"rental_id", "rent-from-booking"},
         {"client_id", seedId(SeedKind::client, 9)},
         {"shift_id", shift},
         {"start_time", "2026-12-17T10:30:00Z"},
         {"planned_end_time", "2026-12-17T12:30:00Z"},
         {"total_amount", 600},
         {"selected_booking_item_ids", Json::array({seedId(SeedKind::bookingItem, 201001)})},
         {"items",
          Json::array({{{"item_id", "ri-from-booking"}, {"bike_id", seedId(SeedKind::bike, 4)}, {"price", 600}}})}});
    ASSERT_EQ(result.at("outcome"), "applied") << result.dump();
    EXPECT_EQ(payloadOf("bookings", booking).at("status"), "activated");
    EXPECT_EQ(payloadOf("rentals", "rent-from-booking").at("status"), "active");
    // Written once, as the issuing desk counts its revision.
    EXPECT_EQ(state->entity("rentals", "rent-from-booking")->revision, 1);
    EXPECT_EQ(payloadOf("bikes", seedId(SeedKind::bike, 4)).at("status"), "rented");
    // Another rental id is given, so the refusal comes from the booking, which is already
    // activated, and not from a clash of rentals.
    EXPECT_EQ(codeOf(submit("booking_activate", {{"booking_id", booking}, {"rental_id", "rent-again"}})),
              "booking_not_activatable");
}

// Takes one repair through its life: saved with a service and a part, issued for cash, refused a
// second issue, and then its payment split is corrected by an administrator.
TEST_F(StandinOperationsTest, ARepairIsTakenInPaidAndIssued) {
    const std::string service = seedId(SeedKind::service, 1);
    // expected_revision 0 goes with a repair that isn't stored yet. No total is sent: it has to
    // come from the lines.
    const Json saved = submit(
        "repair_aggregate_save",
        {{"repair_id", "rep-new"},
         {"expected_revision", 0},
         {"client_id", seedId(SeedKind::client, 3)},
         {"master_id", kCashier.employeeId},
         {"status", "accepted"},
         {"bike_name", "Stern Energy"},
         {"fields", {{"problem_description", "Восьмёрка"}, {"work_description", ""}}},
         {"services",
          Json::array(
              {{{"line_id", "line-1"}, {"service_id", service}, {"name", "Осмотр"}, {"qty", 1}, {"unit_price", 500}}})},
         {"parts", Json::array({{{"line_id", "part-line-1"},
                                 {"part_id", seedId(SeedKind::part, 3)},
                                 {"qty", 1},
                                 {"unit_price", 450}}})}});
    ASSERT_EQ(saved.at("outcome"), "applied") << saved.dump();
    // One service at 500 and one part at 450, each with quantity 1, make 950.
    EXPECT_EQ(payloadOf("repairs", "rep-new").at("total_amount"), 950.0);
    // The bike is kept under the row's key, which a desk reads after a pull.
    EXPECT_EQ(payloadOf("repairs", "rep-new").value("bike_description", Json()), "Stern Energy");
    EXPECT_FALSE(payloadOf("repairs", "rep-new").contains("bike_name"));
    // The lines are stored in the rows' shape, as the desks' own rows.
    const Json serviceLine = payloadOf("repair_services", "line-1");
    EXPECT_EQ(serviceLine.at("repair_id"), "rep-new");
    // The command's unit_price and name are stored as price and service_name. The old names must
    // not stay beside them, or the row would carry two prices that could drift apart.
    EXPECT_EQ(serviceLine.value("price", Json()), 500);
    EXPECT_EQ(serviceLine.value("service_name", Json()), "Осмотр");
    EXPECT_FALSE(serviceLine.contains("unit_price") || serviceLine.contains("name")) << serviceLine.dump();
    const Json partLine = payloadOf("repair_parts", "part-line-1");
    EXPECT_EQ(partLine.value("price", Json()), 450);
    // Saving the repair only plans the part: the line waits as "pending" and isn't marked as
    // written off.
    EXPECT_EQ(partLine.value("writeoff_status", Json()), "pending");
    const double before = drawer();
    // The save was the repair's first write, hence revision 1. One entry of 500 is paid against a
    // total of 950, and the drawer follows the entry.
    const Json issued = submit(
        "repair_issue",
        {{"repair_id", "rep-new"},
         {"expected_revision", 1},
         {"shift_id", shift},
         {"payment_method", "cash"},
         {"payment_status", "paid"},
         {"cash_entries",
          Json::array({{{"id", "cash-repair"}, {"type", "income"}, {"amount", 500}, {"payment_method", "cash"}}})}});
    ASSERT_EQ(issued.at("outcome"), "applied") << issued.dump();
    EXPECT_EQ(payloadOf("repairs", "rep-new").at("status"), "issued");
    EXPECT_DOUBLE_EQ(drawer(), before + 500);
    // Revision 2 is the one the issue left, so the refusal is about the status: an issued repair
    // isn't issued again.
    EXPECT_EQ(codeOf(submit("repair_issue", {{"repair_id", "rep-new"}, {"expected_revision", 2}})),
              "repair_status_transition_forbidden");

    // A correction's new split replaces the repair's payment rows with one row
    // per method; a cashier may not correct.
    const Json correction = {
        {"repair_id", "rep-new"},
        {"total_amount", 950},
        {"paid_amount", 500},
        {"payment_splits",
         Json::array({{{"payment_method", "card"}, {"amount", 200}, {"cash_operation_id", "split-card"}},
                      {{"payment_method", "cash"}, {"amount", 300}, {"cash_operation_id", "split-cash"}}})}};
    // The same correction is sent by both actors, so the role alone explains the refusal.
    EXPECT_EQ(codeOf(submit("repair_financial_correction", correction)), "repair_payment_correction_admin_required");
    ASSERT_EQ(submit("repair_financial_correction", correction, kAdministrator).at("outcome"), "applied");
    // A multiset keeps duplicates, so two equal payment rows would show. It is filled from live
    // rows only, and the 500 paid at the issue must be gone from it.
    std::multiset<std::string> live;
    const Json tables = state->liveTables({"cash_operations"});
    for (const Json& row : tables.at("cash_operations"))
        if (row.value("entity_id", "") == "rep-new")
            live.insert(row.value("payment_method", "") + "|" + row.at("amount").dump());
    // The amounts are compared as printed: 200 was sent as an integer and comes back as 200.0, so
    // the stored amount is a floating number. Together the two rows make the 500 that was paid.
    EXPECT_EQ(live, (std::multiset<std::string>{"card|200.0", "cash|300.0"}));
    // With two methods in the split the repair itself names neither and says "mixed".
    EXPECT_EQ(payloadOf("repairs", "rep-new").value("payment_method", ""), "mixed");
}

// A line's money is its unit price times its quantity; a fraction of a unit
// is that share of the price rounded once to the kopeck, halves away from
// zero: 1,5 × 199,95 ₽ is 299,925 ₽, so 299,93 ₽ (the roubles' double product
// fell just below the half and gave 299,92 ₽).
TEST_F(StandinOperationsTest, AFractionOfAUnitIsItsShareOfTheLinesPriceRoundedOnce) {
    const Json saved =
        submit("repair_aggregate_save", {{"repair_id", "rep-fraction"},
                                         {"expected_revision", 0},
                                         {"client_id", seedId(SeedKind::client, 3)},
                                         {"master_id", kCashier.employeeId},
                                         {"status", "accepted"},
                                         {"bike_name", "Stern Energy"},
                                         {"services", Json::array({{{"line_id", "line-f1"},
                                                                    {"service_id", seedId(SeedKind::service, 1)},
                                                                    {"name", "Осмотр"},
                                                                    {"qty", 1.5},
                                                                    {"unit_price", 199.95}}})},
                                         {"parts", Json::array({{{"line_id", "part-line-f1"},
                                                                 {"part_id", seedId(SeedKind::part, 3)},
                                                                 {"qty", 2},
                                                                 {"unit_price", 100.5}}})}});
    ASSERT_EQ(saved.at("outcome"), "applied") << saved.dump();
    // The service line gives 299.93, the two parts give 2 × 100.5 = 201, together 500.93. Rounding
    // the service down would make it 500.92.
    EXPECT_EQ(payloadOf("repairs", "rep-fraction").at("total_amount"), 500.93);
}

// Takes two parts through receipt, write-off and count. Each accepted change of a part raises its
// stock_revision, and a count has to name the revision it was made against.
TEST_F(StandinOperationsTest, StockIsReceivedWrittenOffAndCountedOrRefusedUnchanged) {
    const std::string chain = seedId(SeedKind::part, 1);
    const std::string tube = seedId(SeedKind::part, 2);
    // A receipt needs no expected revision: it adds to whatever is there. The revision after it is
    // 1, so a part never moved before counts as 0.
    const Json receipt = submit("stock_receipt", {{"reason", "Поступление товара"},
                                                  {"lines", Json::array({{{"part_id", chain}, {"quantity", 2}}})}});
    ASSERT_EQ(receipt.at("outcome"), "applied") << receipt.dump();
    EXPECT_EQ(payloadOf("parts", chain).at("qty"), 6) << "4 seeded, 2 received";
    EXPECT_EQ(payloadOf("parts", chain).at("stock_revision"), 1);

    // One short line refuses the whole write-off; the other part keeps its stock.
    const Json shortStock =
        submit("stock_writeoff",
               {{"reason", "Брак"},
                {"lines", Json::array({{{"part_id", tube}, {"quantity", 1}}, {{"part_id", chain}, {"quantity", 7}}})}});
    EXPECT_EQ(codeOf(shortStock), "insufficient_stock") << shortStock.dump();
    EXPECT_EQ(payloadOf("parts", tube).at("qty"), 10);

    // The count was made against revision 0, but the receipt has moved the chain to 1 since, so a
    // count of 3 would wipe out goods the counter didn't see.
    const Json stale = submit(
        "stock_correction",
        {{"reason", "Пересчёт"},
         {"lines", Json::array({{{"part_id", chain}, {"counted_quantity", 3}, {"expected_stock_revision", 0}}})}});
    EXPECT_EQ(codeOf(stale), "stock_revision_conflict") << stale.dump();
    // The same count with the current revision is taken. It sets the stock to 3 and doesn't
    // subtract 3 from the 6.
    const Json counted = submit(
        "stock_correction",
        {{"reason", "Пересчёт"},
         {"lines", Json::array({{{"part_id", chain}, {"counted_quantity", 3}, {"expected_stock_revision", 1}}})}});
    ASSERT_EQ(counted.at("outcome"), "applied") << counted.dump();
    EXPECT_EQ(payloadOf("parts", chain).at("qty"), 3);
    // Writing off exactly what is left is allowed and leaves zero.
    const Json writeOff =
        submit("stock_writeoff", {{"reason", "Брак"}, {"lines", Json::array({{{"part_id", chain}, {"quantity", 3}}})}});
    ASSERT_EQ(writeOff.at("outcome"), "applied") << writeOff.dump();
    EXPECT_EQ(payloadOf("parts", chain).at("qty"), 0);
}

// Moves goods between points in two ways: a quantity of a part, which makes a part row at the
// other point, and a single bike, which keeps its row and changes its point.
TEST_F(StandinOperationsTest, PartStockAndAFreeBikeMoveToTheOtherPoint) {
    const std::string tube = seedId(SeedKind::part, 2);
    const std::string other = seedId(SeedKind::point, 2);
    const std::string made = "5eed00ff-0000-4000-8000-000000000001";
    // The sender chooses the id of the part to be made. Since that part doesn't exist yet, there
    // is no destination revision to expect and null is sent.
    const Json line{{"source_part_id", tube},
                    {"destination_part_id", made},
                    {"destination_is_new", true},
                    {"quantity", 4},
                    {"expected_source_stock_revision", 0},
                    {"expected_destination_stock_revision", nullptr}};
    const Json moved = submit(
        "stock_transfer", {{"target_point_id", other}, {"reason", "Пополнение точки"}, {"lines", Json::array({line})}});
    ASSERT_EQ(moved.at("outcome"), "applied") << moved.dump();
    EXPECT_EQ(payloadOf("parts", tube).at("qty"), 6) << "10 seeded, 4 moved";
    EXPECT_EQ(payloadOf("parts", made).at("qty"), 4);
    EXPECT_EQ(payloadOf("parts", made).at("point_id"), other);
    // The line carries no name, so the new part has to take it from the source part.
    EXPECT_EQ(payloadOf("parts", made).at("name"), "Камера 26\"");
    // The revision the sender saw is gone now: refused, nothing changes.
    Json again = line;
    again["destination_is_new"] = false;
    again["expected_destination_stock_revision"] = 1;
    const Json stale =
        submit("stock_transfer",
               {{"target_point_id", other}, {"reason", "Пополнение точки"}, {"lines", Json::array({again})}});
    EXPECT_EQ(codeOf(stale), "stock_revision_conflict") << stale.dump();
    EXPECT_EQ(payloadOf("parts", tube).at("qty"), 6);

    const std::string bike = seedId(SeedKind::bike, 2);
    // The revision is read from the state just before sending, so the move can't fail as stale.
    const Json bikeMoved = submit("inventory_transfer",
                                  {{"target_point_id", other},
                                   {"bike_id", bike},
                                   {"reason", "Пополнение точки"},
                                   {"expected_revision", state->entity("bikes", bike)->revision}},
                                  kAdministrator);
    ASSERT_EQ(bikeMoved.at("outcome"), "applied") << bikeMoved.dump();
    EXPECT_EQ(payloadOf("bikes", bike).at("point_id"), other);
    // Bike 1 isn't free in the seed, and that alone stops the move: the point and the reason are
    // the ones that were accepted for bike 2.
    const Json rented =
        submit("inventory_transfer",
               {{"target_point_id", other}, {"bike_id", seedId(SeedKind::bike, 1)}, {"reason", "Пополнение точки"}},
               kAdministrator);
    EXPECT_EQ(codeOf(rented), "inventory_transfer_not_free") << rented.dump();
}

// Sells goods and a bike in one operation, then tries to sell more than is left: stock, bike and
// cash change together or not at all.
TEST_F(StandinOperationsTest, AShopSaleTakesItsGoodsOffTheStockAndItsMoneyIntoTheDrawer) {
    const std::string part = seedId(SeedKind::part, 1);
    const std::string bike = seedId(SeedKind::bike, 1);
    const double before = drawer();
    // The bike goes in inventory_sale and the goods in stock_lines: a bike is one row with a
    // status, while a part is a count that goes down.
    const Json sold = submit(
        "shop_sale",
        {{"shift_id", shift},
         {"total_amount", 2400},
         {"bonus_amount", 0},
         {"stock_lines", Json::array({{{"part_id", part}, {"quantity", 2}, {"bonus_eligible", false}}})},
         {"cash_entries",
          Json::array({{{"id", "cash-shop"}, {"type", "income"}, {"amount", 2400}, {"payment_method", "cash"}}})},
         {"inventory_sale", {{"bike_id", bike}}}});
    ASSERT_EQ(sold.at("outcome"), "applied") << sold.dump();
    // 4 seeded, 2 sold.
    EXPECT_EQ(payloadOf("parts", part).at("qty"), 2);
    EXPECT_EQ(payloadOf("bikes", bike).at("status"), "sold");
    EXPECT_DOUBLE_EQ(drawer(), before + 2400);
    // 3 are asked of the 2 left. The sale brings a cash entry of 3600, so an unchanged drawer
    // shows that its money wasn't booked before the stock was checked.
    const Json refused = submit(
        "shop_sale", {{"shift_id", shift},
                      {"stock_lines", Json::array({{{"part_id", part}, {"quantity", 3}, {"bonus_eligible", false}}})},
                      {"cash_entries", Json::array({{{"id", "cash-shop-2"}, {"type", "income"}, {"amount", 3600}}})}});
    EXPECT_EQ(codeOf(refused), "insufficient_stock");
    EXPECT_EQ(payloadOf("parts", part).at("qty"), 2);
    EXPECT_DOUBLE_EQ(drawer(), before + 2400);
}

// A part's stock is its qty, else its quantity, for every writer: each
// writes the count back under the member the row keeps, never beside it.
TEST_F(StandinOperationsTest, EveryStockWriterKeepsThePartsOwnStockMember) {
    const std::string other = seedId(SeedKind::point, 2);
    // expected is the stock left of the 5 each part starts with. The payload is built by a
    // function because the part's id differs from case to case.
    struct Case {
        const char* name;
        const char* kind;
        double expected;
        std::function<Json(const std::string& part)> payload;
    };
    // From 5 the figures are: receipt 5 + 2 = 7, write-off 5 - 2 = 3, a count that sets 1, sale 5
    // - 1 = 4, repair issue 5 - 3 = 2, transfer 5 - 4 = 1.
    const std::vector<Case> cases = {
        {"receipt", "stock_receipt", 7,
         [](const std::string& part) {
             return Json{{"reason", "Поступление"}, {"lines", Json::array({{{"part_id", part}, {"quantity", 2}}})}};
         }},
        {"write-off", "stock_writeoff", 3,
         [](const std::string& part) {
             return Json{{"reason", "Брак"}, {"lines", Json::array({{{"part_id", part}, {"quantity", 2}}})}};
         }},
        {"count", "stock_correction", 1,
         [](const std::string& part) {
             // Revision 0 fits because the part has just been written and none of the stock
             // operations has touched it yet.
             return Json{{"reason", "Пересчёт"},
                         {"lines",
                          Json::array({{{"part_id", part}, {"counted_quantity", 1}, {"expected_stock_revision", 0}}})}};
         }},
        {"shop sale", "shop_sale", 4,
         [this](const std::string& part) {
             return Json{{"shift_id", shift},
                         {"stock_lines", Json::array({{{"part_id", part}, {"quantity", 1}}})},
                         {"cash_entries", Json::array()}};
         }},
        {"repair issue", "repair_issue", 2,
         [this](const std::string& part) {
             // An issue needs a repair to issue, so this case first writes one in "ready", named
             // after the part. That is its first write, which is why revision 1 is expected. The
             // total is 0, so no payment is called for.
             state->writeEntity("repairs", part + "-repair",
                                Json{{"point_id", point}, {"status", "ready"}, {"total_amount", 0}}, "upsert",
                                standinNow());
             return Json{{"shift_id", shift},
                         {"repair_id", part + "-repair"},
                         {"expected_revision", 1},
                         {"payment_status", "paid"},
                         {"part_lines", Json::array({{{"line_id", "no-line"}, {"part_id", part}, {"qty", 3}}})},
                         {"cash_entries", Json::array()}};
         }},
        {"transfer", "stock_transfer", 1,
         [&other](const std::string& part) {
             // The destination's id is the part's own with "-there" added; the loop below finds
             // the made part by the same rule.
             return Json{{"target_point_id", other},
                         {"reason", "Пополнение точки"},
                         {"lines", Json::array({{{"source_part_id", part},
                                                 {"destination_part_id", part + "-there"},
                                                 {"destination_is_new", true},
                                                 {"quantity", 4},
                                                 {"expected_source_stock_revision", 0}}})}};
         }},
    };
    for (const char* member : {"qty", "quantity"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " of a part kept in " + member);
            // The state is shared by all twelve runs, so the part's id holds both the kind and the
            // member: no run meets stock changed by another.
            const std::string part = std::string("part-") + c.kind + "-" + member;
            // The part gets just one of the two stock members, the one under test.
            state->writeEntity("parts", part,
                               Json{{"name", "Камера 26\""}, {"point_id", point}, {member, 5}, {"price", 350}},
                               "upsert", standinNow());
            const Json result = submit(c.kind, c.payload(part), kAdministrator);
            ASSERT_EQ(result.at("outcome"), "applied") << result.dump();
            // The name of the member that must not appear. It hides the outer other, the second
            // point, which the transfer case has captured by reference and still uses.
            const std::string other = std::string(member) == "qty" ? "quantity" : "qty";
            const Json stored = payloadOf("parts", part);
            EXPECT_EQ(stored.at(member), c.expected) << stored.dump();
            EXPECT_FALSE(stored.contains(other)) << stored.dump();
            if (std::string(c.kind) == "stock_transfer") {
                // The made part takes over the source's member too, with the 4 that were moved.
                const Json made = payloadOf("parts", part + "-there");
                EXPECT_EQ(made.at(member), 4) << made.dump();
                EXPECT_FALSE(made.contains(other)) << made.dump();
            }
        }
    }
}

// A sale changed and then cancelled by an administrator: the goods the sale
// no longer holds go back on the stock, the money difference is a row under
// the id the desk derives, and the cancellation gives back the bike and the
// client's bonuses; a sale cancelled once is not corrected again.
TEST_F(StandinOperationsTest, ASaleCorrectionAndCancellationMoveGoodsBikeAndBonusesBack) {
    const std::string part = seedId(SeedKind::part, 2);  // 10 tubes
    const std::string bike = seedId(SeedKind::bike, 2);
    const std::string client = seedId(SeedKind::client, 1);
    // The client starts with exactly the 300 bonuses that the sale spends, so 0 after the sale and
    // 300 after the cancellation are easy to tell apart.
    state->writeEntity("clients", client, Json{{"full_name", "Иванов Пётр Сергеевич"}, {"bonus_balance", 300}},
                       "upsert", standinNow());
    const std::string sale = "5eed00ee-0000-4000-8000-000000000001";
    // The 5700 is settled by two entries, 5400 in cash and 300 in bonuses, and only the first is
    // money for the drawer. Both entries name the sale, so its id must be known before the command
    // is built.
    Json saleCommand = command("sale", "shop_sale",
                               {{"point_id", point},
                                {"shift_id", shift},
                                {"occurred_at", "2026-12-17T10:30:00Z"},
                                {"client_id", client},
                                {"total_amount", 5700},
                                {"bonus_amount", 300},
                                {"stock_lines", Json::array({{{"part_id", part}, {"quantity", 3}}})},
                                {"inventory_sale", {{"bike_id", bike}}},
                                {"cash_entries", Json::array({{{"id", "cash-sale"},
                                                               {"type", "income"},
                                                               {"amount", 5400},
                                                               {"payment_method", "cash"},
                                                               {"entity_id", sale}},
                                                              {{"id", "bonus-sale"},
                                                               {"type", "income"},
                                                               {"amount", 300},
                                                               {"payment_method", "bonus"},
                                                               {"entity_id", sale}}})}});
    // The sale's id is the operation's id, and the later corrections name it as sale_id. The hash
    // is taken after the payload's id is set.
    saleCommand["operation_id"] = sale;
    saleCommand["payload"]["id"] = sale;
    saleCommand["payload_hash"] = canonicalJsonSha256(saleCommand["payload"]);
    const Json sold = standin::applySubmittedCommands(*state, {{"commands", {saleCommand}}}, kCashier, standinNow());
    ASSERT_EQ(sold.at("results").at(0).at("outcome"), "applied") << sold.dump();
    // 10 - 3 = 7 tubes, and the client's 300 bonuses are spent. The steps below count from these
    // figures, so the test stops here if they are wrong.
    ASSERT_EQ(payloadOf("parts", part).at("qty"), 7);
    ASSERT_EQ(payloadOf("clients", client).at("bonus_balance"), 0);
    const double drawerAfterSale = drawer();

    // Fills in what all corrections of this sale share and sends it as the administrator. The
    // expected revision is left to the caller, because the stale case depends on it; the hash
    // comes last, after every change of the payload.
    const auto correction = [&](const std::string& id, Json payload) {
        payload["sale_id"] = sale;
        payload["target_employee_id"] = kCashier.employeeId;
        payload["audit_reason"] = "Ошибка кассира";
        Json c = command(id, "shop_sale_correction", payload);
        c["operation_id"] = id;
        c["payload"]["id"] = id;
        c["payload"]["point_id"] = point;
        c["payload"]["occurred_at"] = "2026-12-17T11:00:00Z";
        c["payload_hash"] = canonicalJsonSha256(c["payload"]);
        return standin::applySubmittedCommands(*state, {{"commands", {c}}}, kAdministrator, standinNow())
            .at("results")
            .at(0);
    };
    // One tube less: it goes back, 350 refunded in cash.
    const std::string update = "0c0c0c0c-0000-4000-8000-00000000000a";
    // target_stock_lines says what the sale is to hold afterwards, not what goes back: 2 in place
    // of 3 returns one tube. The total falls from 5700 to 5350, and the difference of 350 is the
    // refund.
    const Json updated =
        correction(update, {{"action", "update"},
                            {"expected_revision", 1},
                            {"total_amount", 5350},
                            {"target_stock_lines", Json::array({{{"part_id", part}, {"quantity", 2}}})},
                            {"settlement_direction", "refund"},
                            {"settlement_method", "cash"},
                            {"settlement_amount", 350}});
    ASSERT_EQ(updated.at("outcome"), "applied") << updated.dump();
    EXPECT_EQ(payloadOf("parts", part).at("qty"), 8);
    // The direction and the method are parts of the name, so the test can derive the row's id from
    // the correction's operation id.
    const std::string refundRow = deriveNameBasedUuid(update, "shop-sale-correction-v2:refund:cash");
    EXPECT_EQ(payloadOf("cash_operations", refundRow).at("type"), "expense");
    EXPECT_EQ(payloadOf("cash_operations", refundRow).at("entity_type"), "shop_sale_correction_refund");
    EXPECT_DOUBLE_EQ(drawer(), drawerAfterSale - 350);
    // The update speaks of stock lines only, and the bike sold with them must stay sold.
    EXPECT_EQ(payloadOf("bikes", bike).at("status"), "sold");

    // A correction against the sale's first revision is stale now.
    const Json stale = correction("0c0c0c0c-0000-4000-8000-00000000000b", {{"action", "cancel"},
                                                                           {"expected_revision", 1},
                                                                           {"settlement_direction", "refund"},
                                                                           {"settlement_method", "cash"},
                                                                           {"settlement_amount", 5050}});
    EXPECT_EQ(codeOf(stale), "shop_sale_revision_conflict") << stale.dump();

    const std::string cancel = "0c0c0c0c-0000-4000-8000-00000000000c";
    // The cash still held for the sale is 5400 - 350 = 5050, and all of it goes back. The empty
    // target list returns the 2 tubes the sale still had, 8 + 2 = 10.
    const Json cancelled = correction(cancel, {{"action", "cancel"},
                                               {"expected_revision", 2},
                                               {"total_amount", 0},
                                               {"target_stock_lines", Json::array()},
                                               {"settlement_direction", "refund"},
                                               {"settlement_method", "cash"},
                                               {"settlement_amount", 5050}});
    ASSERT_EQ(cancelled.at("outcome"), "applied") << cancelled.dump();
    EXPECT_EQ(payloadOf("parts", part).at("qty"), 10);
    EXPECT_EQ(payloadOf("bikes", bike).at("status"), "available");
    EXPECT_EQ(payloadOf("clients", client).at("bonus_balance"), 300);
    // Both refunds together, 350 + 5050, give the sale's 5400 cash back, so the drawer stands
    // where it was before the sale.
    EXPECT_DOUBLE_EQ(drawer(), drawerAfterSale - 5400);
    // The bonuses return by a row of their own with the method "bonus", which keeps them out of
    // the drawer's sum.
    EXPECT_EQ(payloadOf("cash_operations", deriveNameBasedUuid(cancel, "shop-sale-correction-v2:bonus-reversal"))
                  .at("payment_method"),
              "bonus");
    // Revision 3 is the one the cancellation left, so this isn't stale; the sale's cancelled state
    // is the reason for the refusal.
    const Json again = correction("0c0c0c0c-0000-4000-8000-00000000000d",
                                  {{"action", "cancel"}, {"expected_revision", 3}, {"settlement_direction", "none"}});
    EXPECT_EQ(codeOf(again), "shop_sale_already_cancelled") << again.dump();
}

TEST_F(StandinOperationsTest, AClientIsCreatedOnceAndFoundAgainByPhone) {
    const Json created = submit("client_resolve_or_create", {{"requested_client_id", "cl-new"},
                                                             {"full_name", "Петрова Анна Сергеевна"},
                                                             {"normalized_phone", "+79990001122"},
                                                             {"club_card", false}});
    ASSERT_EQ(created.at("outcome"), "applied") << created.dump();
    EXPECT_EQ(payloadOf("clients", "cl-new").at("full_name"), "Петрова Анна Сергеевна");
    // The name and the requested id differ and the phone begins with 8 in place of +7, yet it is
    // the same number, so the first client is found. The desk has to go on with the client_id of
    // the result, as its own id was not used.
    const Json found =
        submit("client_resolve_or_create",
               {{"requested_client_id", "cl-other"}, {"full_name", "Петрова А."}, {"normalized_phone", "89990001122"}});
    EXPECT_EQ(found.at("result").at("client_id"), "cl-new");
    EXPECT_FALSE(state->entity("clients", "cl-other"));
}

// A return to work keeps what the desk keeps of it (the issue's dates gone,
// the moment and the count of reopens), so that the pulled row still asks
// for a reason at the next status change; a cancelled repair is never resumed.
TEST_F(StandinOperationsTest, AReopenedRepairKeepsItsReopenAsTheDeskDoes) {
    const std::string repair = seedId(SeedKind::repair, 5);
    // The seeded repair has to be issued already, since that is the state a return to work starts
    // from.
    ASSERT_EQ(payloadOf("repairs", repair).at("status"), "issued");
    // Reads the current revision at each call, so a refusal can't be put down to a stale one. The
    // moment is a parameter because the test checks that it is stored.
    const auto reopen = [&](const std::string& at) {
        return submit("repair_reopen",
                      {{"repair_id", repair},
                       {"expected_revision", state->entity("repairs", repair)->revision},
                       {"reason", "Скрипит снова"},
                       {"occurred_at", at}},
                      kAdministrator);
    };
    // Sent by the cashier while the repair is issued and could be reopened. The code is the same
    // one a wrong status gives, so the two reasons are told apart only by who sends it and when.
    EXPECT_EQ(codeOf(submit("repair_reopen", {{"repair_id", repair}, {"reason", "x"}})), "repair_reopen_forbidden");

    ASSERT_EQ(reopen("2026-12-17T10:30:00Z").at("outcome"), "applied");
    Json row = payloadOf("repairs", repair);
    EXPECT_EQ(row.at("status"), "in_progress");
    // The dates are kept as null and not dropped, so a desk that takes over the changed members
    // clears its own.
    EXPECT_TRUE(row.at("issued_at").is_null()) << row.dump();
    EXPECT_TRUE(row.at("closed_at").is_null()) << row.dump();
    EXPECT_EQ(row.at("reopened_at"), "2026-12-17T10:30:00Z");
    EXPECT_EQ(row.at("reopen_count"), 1);
    EXPECT_EQ(codeOf(reopen("2026-12-17T10:31:00Z")), "repair_reopen_forbidden") << "a repair in work is not reopened";

    // The reopened repair is issued once more, which sets issued_at anew and makes a second reopen
    // possible.
    const Json issued = submit("repair_issue", {{"repair_id", repair},
                                                {"expected_revision", state->entity("repairs", repair)->revision},
                                                {"shift_id", shift},
                                                {"occurred_at", "2026-12-17T11:00:00Z"}});
    ASSERT_EQ(issued.at("outcome"), "applied") << issued.dump();
    EXPECT_EQ(payloadOf("repairs", repair).at("issued_at"), "2026-12-17T11:00:00Z");
    ASSERT_EQ(reopen("2026-12-17T12:00:00Z").at("outcome"), "applied");
    row = payloadOf("repairs", repair);
    // The count goes up with every reopen, while reopened_at holds the moment of the last one
    // only.
    EXPECT_EQ(row.at("reopen_count"), 2);
    EXPECT_EQ(row.at("reopened_at"), "2026-12-17T12:00:00Z");

    const std::string cancelled = "rep-cancelled";
    // Written straight into the state, so that no earlier operation has a part in the result. The
    // reopen that follows comes from the administrator, which leaves the cancelled status as the
    // reason for the refusal.
    state->writeEntity("repairs", cancelled, Json{{"id", cancelled}, {"status", "cancelled"}, {"point_id", point}},
                       "upsert", standinNow());
    const std::int64_t cursor = state->cursor();
    EXPECT_EQ(codeOf(submit("repair_reopen", {{"repair_id", cancelled}, {"reason", "x"}}, kAdministrator)),
              "repair_reopen_forbidden");
    EXPECT_EQ(state->cursor(), cursor);
    EXPECT_EQ(payloadOf("repairs", cancelled).at("status"), "cancelled");
}

}  // namespace
}  // namespace nurv::testing
