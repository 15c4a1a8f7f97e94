// The cash rows of a rental's money corrections on both sides: the desk
// applies the operation to its own cache and queues it; the stand-in, over
// the same rows, carries out the queued payload. Both must then hold the
// same live cash rows of the rental (id, direction, category, amount to the
// kopeck, method, kind) and have removed the same ones, or the till of the
// next sign-in differs from the one the desk showed.

#include "standin_operations.h"
#include "standin_state.h"

#include "core/json/canonical_json.h"
#include "core/json/lenient_values.h"
#include "rentals/changes/corrections/build_rental_amount_correction_operation.h"
#include "rentals/operations/bodies/build_rental_admin_correction_operation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "rental_seed_fixture.h"
#include "support/async_test.h"

namespace nurv {
namespace {

using testing::kSeedBikeA;
using testing::kSeedClient;
using testing::kSeedEmployee;
using testing::kSeedItemA;
using testing::kSeedRental;

// Only adminCorrection passes this id; the club card case builds its inputs without one.
const char* const kOperation = "0c0c0c0c-0000-4000-8000-000000000001";
// The one cash row that exists before a correction, so the row counts expected by the cases start
// from one.
const char* const kPaymentRow = "ca5ca5ca-0000-4000-8000-000000000001";

class StandinCashRowsAgreementTest : public testing::RentalSeedTest {
public:
    // Public because the cases' lambdas take the fixture by a reference to this class, while a
    // TEST_F body belongs to a derived class, which can't reach protected members through such a
    // reference. adminCorrection is public for the same reason.
    BusinessOperationStore* operations() { return store.get(); }

protected:
    // An active rental of one item, 1000 ₽, paid in cash by one row.
    void seedRental() {
        seedRow("bikes", kSeedBikeA,
                Json::object({{"id", kSeedBikeA},
                              {"point_id", testing::kSeedPoint},
                              {"category", "adult"},
                              {"status", "rented"},
                              {"revision", 3}}),
                3);
        // Revision 7 is what both kinds of correction send as expectedRevision, and what
        // startStandin brings its own copy up to; the three places have to change together.
        seedRow("rentals", kSeedRental,
                Json::object({{"id", kSeedRental},
                              {"point_id", testing::kSeedPoint},
                              {"client_id", kSeedClient},
                              {"status", "active"},
                              {"total_amount", 1000.0},
                              {"paid_amount", 1000.0},
                              {"payment_method", "cash"},
                              {"payment_status", "paid"},
                              {"revision", 7}}),
                7);
        seedRow("rental_items", kSeedItemA,
                Json::object({{"id", kSeedItemA},
                              {"rental_id", kSeedRental},
                              {"bike_id", kSeedBikeA},
                              {"price", 1000.0},
                              {"status", "active"},
                              {"revision", 2}}),
                2);
        // The amount equals the rental's paid_amount, and entity_type with entity_id ties the row
        // to the rental. The 1000 in cash is also what adminCorrection states as the current
        // composition.
        seedRow("cash_operations", kPaymentRow,
                Json::object({{"id", kPaymentRow},
                              {"type", "income"},
                              {"category", "Прокат"},
                              {"amount", 1000.0},
                              {"payment_method", "cash"},
                              {"point_id", testing::kSeedPoint},
                              {"entity_type", "rental"},
                              {"entity_id", kSeedRental}}));
    }

    // The stand-in over the desk's rows as they are before the operation,
    // each at the revision the desk holds.
    void startStandin() {
        Json tables = Json::object();
        for (const Json& row : db().query("SELECT entity_type, payload_json FROM next_entity_cache WHERE operation <> "
                                          "'delete'")) {
            // The first row of a type finds no entry yet: indexing creates a null and push_back
            // turns it into an array. A payload that doesn't parse throws here instead of being
            // skipped.
            tables[row.at("entity_type").get<std::string>()].push_back(
                tryParseJson(row.at("payload_json").get<std::string>()).value());
        }
        const Json seed{{"accounts", Json::array()}, {"seed_anchor", "2026-01-02T09:00:00Z"}, {"tables", tables}};
        // emplace destroys the state left by the preceding case before it builds the new one.
        standin.emplace(standin::StandinState::create(tempPath("standin.json"),
                                                      standin::stateFromSeed(seed, at(), "20260102-0a1b2c3d")));
        // The seed numbers every row revision 1: the rental as the desk saw it.
        standin->writeEntity("rentals", kSeedRental, standin->entity("rentals", kSeedRental)->payload, "upsert", at());
        // The loop variable is the revision before each write: the seed gives 1, the write above
        // makes it 2, and the five passes for 2 to 6 end at 7. The payload is written back
        // unchanged, so only the revision moves.
        for (int i = 2; i < 7; ++i)
            standin->writeEntity("rentals", kSeedRental, standin->entity("rentals", kSeedRental)->payload, "upsert",
                                 at());
    }
    // One fixed instant, equal to the seed's anchor, serves the seeding, the administrator's
    // correction and the submission, so these don't depend on the clock of the machine.
    static Instant at() { return *Instant::parseIso8601("2026-01-02T09:00:00Z"); }

    // The queued operation carried out at the stand-in; its outcome.
    std::string carryOutQueued() {
        // The query has no filter or order, so it relies on the correction having queued exactly
        // one event.
        const Json payload =
            tryParseJson(db().queryValue("SELECT payload_json FROM next_outbox_events").get<std::string>()).value();
        // The id and kind are copied out of the payload, so the envelope can't disagree with it.
        // The hash is taken over the canonical form of the same payload that is sent; change the
        // payload after this point and the two no longer match.
        const Json command{{"event_id", "e-1"},
                           {"operation_id", payload.at("id")},
                           {"kind", payload.at("kind")},
                           {"operation", "create"},
                           {"payload", payload},
                           {"payload_hash", canonicalJsonSha256(payload)},
                           {"revision", 1}};
        const Json answer =
            standin::applySubmittedCommands(*standin, {{"commands", Json::array({command})}},
                                            standin::OperationActor{"u-super", "super_admin", kSeedEmployee}, at());
        const Json result = answer.at("results").at(0);
        // The outcome comes first so that the caller can test it with starts_with("applied"); the
        // whole reply follows, so a refusal shows its reason in the failed assertion.
        return result.at("outcome").get<std::string>() + " " + result.dump();
    }

    // Joins the compared fields into one string, with an absent text field as an empty part. The
    // amount becomes whole kopecks, so 1000 and 1000.0 both give 100000; llround matters because
    // 0.29 * 100 falls just under 29 in a double and a plain cast would give 28.
    static std::string rowKey(const std::string& id, const Json& row) {
        return id + "|" + row.value("type", "") + "|" + row.value("category", "") + "|" +
               std::to_string(std::llround(toDoubleLenient(row.value("amount", Json())) * 100)) + "|" +
               row.value("payment_method", "") + "|" + row.value("entity_type", "");
    }
    // The argument is the tail of an SQL comparison, "<> 'delete'" for live rows or "= 'delete'"
    // for removed ones. The result is a multiset, so the order of the query doesn't matter but a
    // repeated row still counts.
    std::multiset<std::string> deskRows(const std::string& operation) {
        std::multiset<std::string> rows;
        for (const Json& row : db().query("SELECT entity_id, payload_json FROM next_entity_cache WHERE entity_type = "
                                          "'cash_operations' AND operation " +
                                          operation)) {
            const std::string id = row.at("entity_id").get<std::string>();
            const Json payload = tryParseJson(row.at("payload_json").get<std::string>()).value();
            rows.insert(operation == "= 'delete'" ? id : rowKey(id, payload));
        }
        return rows;
    }
    std::multiset<std::string> standinRows(bool deleted) {
        std::multiset<std::string> rows;
        std::set<std::string> seen;
        // Reads the change feed from its beginning, with a limit far above what one case writes.
        const std::vector<standin::StoredEntity> feed = standin->changesAfter(0, 100000);
        // Walks from the newest change to the oldest, so the first one met for an id is the row's
        // final state.
        for (auto change = feed.rbegin(); change != feed.rend(); ++change) {
            // The type is tested first, so ids of other entity types never enter the set.
            if (change->type != "cash_operations" || !seen.insert(change->id).second) continue;
            // This test has to follow the insertion into seen. For a row written and later
            // deleted, the deletion is met first and marks the id; if it were skipped before being
            // marked, the older write would pass as a live row.
            if ((change->operation == "delete") != deleted) continue;
            rows.insert(deleted ? change->id : rowKey(change->id, change->payload));
        }
        return rows;
    }

    // The client's balance on the desk and at the stand-in.
    double deskBalance() {
        // at(0) throws when no client row is cached, so the balance helpers are for cases that
        // seed the client before startStandin.
        const Json row = db().query(
                                 "SELECT payload_json FROM next_entity_cache WHERE entity_type = 'clients' AND "
                                 "entity_id = '" +
                                 std::string(kSeedClient) + "'")
                             .at(0);
        return toDoubleLenient(
            tryParseJson(row.at("payload_json").get<std::string>()).value().value("balance", Json()));
    }
    double standinBalance() {
        return toDoubleLenient(standin->entity("clients", kSeedClient)->payload.value("balance", Json()));
    }

public:
    // An administrator's correction of the seeded rental to `price`, paid
    // `paid` as `split`, the paid change by `adjustment`.
    void adminCorrection(double paid, double price, std::vector<PaymentMethodAmount> split, const char* adjustment) {
        RentalAdminCorrectionInputs in;
        in.actor = &admin;
        in.operationId = kOperation;
        in.rentalId = kSeedRental;
        in.expectedRevision = 7;
        in.operatorEmployee = employee;
        in.point = point;
        in.reason = "Ошибка кассира";
        // The single item carries the whole new price, which keeps the total equal to the sum of
        // the items.
        in.items = {
            RentalItemState{kSeedItemA, kSeedBikeA, Money::fromRoubles(price), "active", std::nullopt, std::nullopt}};
        in.totalAmount = Money::fromRoubles(price);
        in.paidAmount = Money::fromRoubles(paid);
        in.currentComposition = {PaymentMethodAmount{"cash", Money::fromRoubles(1000)}};
        in.newComposition = std::move(split);
        // A null adjustment leaves the method unset; the cases that pass null keep the paid sum at
        // 1000, so there is no difference to pay or return.
        if (adjustment != nullptr) in.adjustmentPaymentMethod = adjustment;
        in.operationTime = at();
        testing::runTask(buildRentalAdminCorrectionOperation(store.get(), in));
    }

protected:
    // Empty until startStandin, because the state can be built only after the rows are seeded; the
    // helpers that read it don't check.
    std::optional<standin::StandinState> standin;
};

TEST_F(StandinCashRowsAgreementTest, EachCorrectionLeavesTheSameCashRowsOnTheDeskAndAtTheServer) {
    struct Case {
        const char* name;
        std::function<void(StandinCashRowsAgreementTest&)> correct;
        // Total of live cash rows, not the number added. It catches the two sides agreeing on a
        // wrong result, such as neither writing anything.
        std::size_t rowsAfter;
    };
    const auto adminCorrection = [](double paid, double price, std::vector<PaymentMethodAmount> split,
                                    const char* adjustment) {
        // Captured by value because the returned lambda runs long after this call has ended; the
        // adjustment pointer stays valid since the cases pass string literals or null.
        return [=](StandinCashRowsAgreementTest& t) { t.adminCorrection(paid, price, split, adjustment); };
    };
    // Gives only the new item price, not a paid sum: 900 against the seeded 1000 leaves the 100 to
    // return by the given method.
    const auto clubCard = [](double price, const char* method) {
        return [=](StandinCashRowsAgreementTest& t) {
            RentalAmountCorrectionInputs in;
            in.login = &t.admin;
            in.adjustmentPaymentMethod = method;
            in.clubCardApplied = true;
            in.expectedRevision = 7;
            in.lines = {
                RentalItemPriceLine{kSeedItemA, kSeedBikeA, Money::fromRoubles(price), 3, std::nullopt, std::nullopt}};
            in.employee = t.employee;
            in.point = t.point;
            in.reason = "Клубная карта клиента";
            in.rentalId = kSeedRental;
            testing::runTask(buildRentalAmountCorrectionOperation(t.operations(), in));
        };
    };
    const std::vector<Case> cases = {
        {"paid lowered, 200 back in cash", adminCorrection(800, 800, {{"cash", Money::fromRoubles(800)}}, "cash"), 3},
        {"paid lowered, 200 back by card", adminCorrection(800, 800, {{"cash", Money::fromRoubles(800)}}, "card"), 3},
        {"price raised, 200 more in cash", adminCorrection(1200, 1200, {{"cash", Money::fromRoubles(1200)}}, "cash"),
         3},
        {"the same paid moved to the card", adminCorrection(1000, 1000, {{"card", Money::fromRoubles(1000)}}, nullptr),
         1},
        {"club card, 100 back in cash", clubCard(900, "cash"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once and will run TearDown after the body, so each
        // pass tears down first and sets up again, which keeps the calls paired.
        TearDown();
        SetUp();
        seedRental();
        startStandin();
        ASSERT_NO_THROW(c.correct(*this));
        const std::string outcome = carryOutQueued();
        // Stops the whole test, later cases included, since comparing rows after a refusal would
        // only add misleading failures.
        ASSERT_TRUE(outcome.starts_with("applied")) << outcome;
        EXPECT_EQ(standinRows(false), deskRows("<> 'delete'"));
        EXPECT_EQ(standinRows(true), deskRows("= 'delete'"));
        EXPECT_EQ(deskRows("<> 'delete'").size(), c.rowsAfter);
    }
}

// A correction whose split pays from the client's balance, or whose paid
// change the balance takes, moves the balance at the stand-in as on the
// desk, and the balance part writes no cash row on either side.
TEST_F(StandinCashRowsAgreementTest, ACorrectionsBalancePartMovesTheSameBalanceOnTheDeskAndAtTheServer) {
    struct Case {
        const char* name;
        double paid;
        std::vector<PaymentMethodAmount> split;
        const char* adjustment;
        double balanceAfter;
    };
    // Each case starts from a balance of 500: 500 - 400 = 100, 500 - 200 = 300 and 500 + 200 =
    // 700. Every split adds up to its paid sum, for example 1000 + 200 = 1200.
    const std::vector<Case> cases = {
        {"400 of the cash paid from the balance instead",
         1000,
         {{"cash", Money::fromRoubles(600)}, {"client_balance", Money::fromRoubles(400)}},
         nullptr,
         100},
        {"200 more, taken from the balance",
         1200,
         {{"cash", Money::fromRoubles(1000)}, {"client_balance", Money::fromRoubles(200)}},
         "client_balance",
         300},
        {"200 less, given back onto the balance", 800, {{"cash", Money::fromRoubles(800)}}, "client_balance", 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        seedRental();
        // Must come before startStandin, which copies the client along with the other rows.
        seedRow("clients", kSeedClient, Json::object({{"id", kSeedClient}, {"name", "Иван"}, {"balance", 500.0}}), 2);
        startStandin();
        ASSERT_NO_THROW(adminCorrection(c.paid, c.paid, c.split, c.adjustment));
        const std::string outcome = carryOutQueued();
        ASSERT_TRUE(outcome.starts_with("applied")) << outcome;
        EXPECT_DOUBLE_EQ(deskBalance(), c.balanceAfter);
        EXPECT_DOUBLE_EQ(standinBalance(), deskBalance());
        EXPECT_EQ(standinRows(false), deskRows("<> 'delete'"));
        EXPECT_EQ(standinRows(true), deskRows("= 'delete'"));
    }
}

}  // namespace
}  // namespace nurv
