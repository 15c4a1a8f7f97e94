// The review of the employee's unfinished contract requests: the clean-up
// of stale unsigned requests (in order, stopping at the first failure), the
// rows the dialog receives, and the cancel after its confirmation.

#include "rentals/screens/contracts/pending_rental_contracts.h"

#include <gtest/gtest.h>

#include "new_rental_shell_fixture.h"

namespace nurv {
namespace {

// Each test saves intents of chosen ages, runs the review with scripted dialogs in place of real
// ones, then compares the intents' states with what the dialogs were given.
class PendingRentalContractsTest : public testing::NewRentalShellTest {
protected:
    // An intent without an offer whose last change was `ago` before now.
    void addIntent(const std::string& id, Duration ago) {
        const Instant at = fakeClock().now() - ago;
        // One live intent per rental: each request is of a rental of its own.
        const std::string number = std::to_string(++rentals);
        // The counter is padded to twelve digits to form a valid UUID, so the first intent of a
        // test gets the rental ending in 000000000001. A test that names this rental depends on
        // the order of its addIntent calls.
        const std::string rental = "00000000-0000-4000-8000-" + std::string(12 - number.size(), '0') + number;
        db().transaction([&] {
            upsertRentalContractIntent(
                db(), "actor-1", id, "rental_create",
                Json::object(
                    {{"id", "op-" + id}, {"kind", "rental_create"}, {"rental_id", rental}, {"total_amount", 900}}),
                Json::object(), rental, at);
        });
        // The age of a request is counted from updated_at, so it is set to the past moment given
        // above.
        db().execute("UPDATE next_rental_contract_intents SET updated_at = occurred_at WHERE intent_id = ?", {id});
    }
    std::string stateOf(const std::string& id) {
        return db()
            .queryValue("SELECT state FROM next_rental_contract_intents WHERE intent_id = ?", {id})
            .get<std::string>();
    }
    // Both answers are fixed in advance and copied into the callbacks. The callbacks are
    // coroutines that read these copies from the lambda object, so the dialogs must live until the
    // review has ended.
    ContractRequestDialogs scripted(std::optional<ContractRequestChoice> choice, bool confirm) {
        ContractRequestDialogs dialogs;
        dialogs.showRequests =
            [this, choice](std::vector<ContractRequestRow> rows) -> QCoro::Task<std::optional<ContractRequestChoice>> {
            // The list is replaced on each showing, so after a test it holds the rows of the
            // latest one.
            shownRows = rows;
            co_return choice;
        };
        dialogs.confirmCancel = [this, confirm](ContractRequestRow row) -> QCoro::Task<bool> {
            // The id is noted before the answer is given, so a declined confirmation is recorded
            // too.
            confirmed.push_back(row.intentId);
            co_return confirm;
        };
        return dialogs;
    }

    // Hides the list of rentals with the same name in the base fixture. Here it is just the
    // counter behind addIntent.
    int rentals = 0;
    std::vector<ContractRequestRow> shownRows;
    std::vector<std::string> confirmed;
};

TEST_F(PendingRentalContractsTest, StaleRequestsAreCancelledFirstAndTheRestListed) {
    using std::chrono::hours;
    using std::chrono::minutes;
    // The limit is two hours and includes the exact value: 1:59 stays, 2:00 is cancelled.
    addIntent("fresh", hours(1) + minutes(59));
    addIntent("two-hours", hours(2));
    addIntent("old", hours(5));
    testing::runTask(reviewPendingRentalContracts(this, scripted(std::nullopt, false)));
    EXPECT_EQ(stateOf("old"), "cancelled");
    EXPECT_EQ(stateOf("two-hours"), "cancelled");
    EXPECT_NE(stateOf("fresh"), "cancelled");
    EXPECT_TRUE(logHas("rental_contract:stale_cancelled intent=two-hours kind=rental_create"));
    EXPECT_TRUE(logHas("rental_contract:stale_cancelled intent=old kind=rental_create"));
    ASSERT_EQ(shownRows.size(), 1U);
    EXPECT_EQ(shownRows[0].intentId, "fresh");
    // The 900 in the saved operation is in roubles, which makes 90000 kopecks.
    EXPECT_EQ(shownRows[0].amount, Money::fromKopecks(90000));
    // Closing without a choice changes nothing.
    EXPECT_NE(stateOf("fresh"), "cancelled");
    EXPECT_TRUE(confirmed.empty());
}

TEST_F(PendingRentalContractsTest, TheFirstFailedCleanUpKeepsTheLaterStaleRequests) {
    // Stale requests are handled from the newest to the oldest, so the one of three hours comes
    // before the one of four. Its failure must leave the older one untouched.
    addIntent("newer", std::chrono::hours(3));
    addIntent("older", std::chrono::hours(4));
    // The newer one has an offer, and the server has no cancel route for it.
    Json offer = contractOffer("awaiting_signature");
    // The offer must name the rental of the intent it is stored for, and the first addIntent call
    // produced this number.
    offer["rental_id"] = "00000000-0000-4000-8000-000000000001";  // the newer one's rental
    intents->storeContractOffer("newer", "actor-1", parseRentalContractOffer(offer));
    // Storing the offer is itself a change of the intent. The time is set back so that the request
    // still counts as stale.
    db().execute("UPDATE next_rental_contract_intents SET updated_at = occurred_at WHERE intent_id = 'newer'");
    testing::runTask(reviewPendingRentalContracts(this, scripted(std::nullopt, false)));
    EXPECT_TRUE(logHas("rental_contract:stale_kept intent=newer error="));
    EXPECT_NE(stateOf("older"), "cancelled");
    // The older request is neither cancelled nor reported as kept, because the clean-up ended
    // before reaching it.
    EXPECT_FALSE(logHas("intent=older"));
    // A failed clean-up does not stop the review: both requests are still offered to the employee.
    EXPECT_EQ(shownRows.size(), 2U);
}

TEST_F(PendingRentalContractsTest, ACancelRunsOnlyAfterItsConfirmation) {
    // Ten minutes is well below the stale limit, so only the employee's own choice can cancel this
    // request.
    addIntent("wanted", std::chrono::minutes(10));
    // The second value of the choice asks for a cancel. With the confirmation declined, the
    // question was put but the state stays as it was.
    testing::runTask(reviewPendingRentalContracts(this, scripted(ContractRequestChoice{"wanted", true}, false)));
    EXPECT_EQ(confirmed, std::vector<std::string>{"wanted"});
    EXPECT_NE(stateOf("wanted"), "cancelled");
    testing::runTask(reviewPendingRentalContracts(this, scripted(ContractRequestChoice{"wanted", true}, true)));
    EXPECT_EQ(stateOf("wanted"), "cancelled");
    EXPECT_EQ(lastStatus(), "Оформление отменено. Выдача и кассовая оплата по заявке не создавались.");
}

TEST_F(PendingRentalContractsTest, APartnerOrNobodySeesNothing) {
    addIntent("wanted", std::chrono::minutes(10));
    login->role = "partner";
    testing::runTask(reviewPendingRentalContracts(this, scripted(std::nullopt, false)));
    EXPECT_TRUE(shownRows.empty());
    // The role is put back, so that the second refusal can come only from the missing actor.
    login->role = "admin";
    actorId.reset();
    testing::runTask(reviewPendingRentalContracts(this, scripted(std::nullopt, false)));
    EXPECT_TRUE(shownRows.empty());
}

}  // namespace
}  // namespace nurv
