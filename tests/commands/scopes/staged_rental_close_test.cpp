/*
 * Checks three things around closing a rental: the validation of a staged close, the fixed
 * failures of operations that are switched off, and the lock taken by the payout permit prefetch.
 * The validation rows each start from a new valid close, change it and compare the FormatError
 * text. Several checks share one text, so a row shows which group of checks refused and not which
 * field. The prefetch test runs two coroutines over one keyed lock and uses a gate to decide when
 * the first lets go.
 */
#include "commands/scopes/staged_rental_close.h"

#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Gives a close that passes every check, which the table depends on: a row expecting "passed"
// would fail, and a refusal would prove nothing, if this value were already invalid.
StagedRentalClose stagedCloseFixture() {
    StagedRentalClose close;
    close.operationId = "5d1c7a9e-3b2f-4c8d-9e1a-7b6c5d4e3f21";
    close.rentalId = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
    close.sourceOperationId = "1b2c3d4e-5f60-4b7c-9d8e-0f1a2b3c4d5e";
    close.shiftId = "2c3d4e5f-6071-4c8d-ae9f-1a2b3c4d5e6f";
    close.expectedRentalRevision = 3;
    close.amountKopecks = 150000;
    // Two items whose ids all differ, so that a row can copy one id onto the other item to make a
    // duplicate.
    close.returnedItems = {{"3d4e5f60-7182-4d9e-bf0a-2b3c4d5e6f70", "4e5f6071-8293-4eaf-80b1-3c4d5e6f7081", 2},
                           {"5f607182-93a4-4fb0-91c2-4d5e6f708192", "60718293-a4b5-40c1-a2d3-5e6f708192a3", 1}};
    // Both digests need 64 lower-case hexadecimal characters; the rows break the case of one and
    // the length of the other.
    close.priceEvidenceSha256 = std::string(64, 'a');
    close.settlementSha256 = std::string(64, '0');
    close.heldCashDepositKopecks = 500000;
    return close;
}

// Gives the refusal text, or "passed" if the close is accepted. Only FormatError is caught, so any
// other exception fails the test.
std::string stagedCloseRefusalOf(const StagedRentalClose& close) {
    try {
        static_cast<void>(makeStagedRentalClose(close));
    } catch (const FormatError& error) {
        return error.what();
    }
    return "passed";
}

// refusal is a plain pointer, but it is compared with a std::string, so the texts are compared and
// not the addresses.
struct StagedCloseCase {
    const char* what;
    std::function<void(StagedRentalClose&)> edit;
    const char* refusal;
};

// Identity covers the operation, rental and source operation ids. Limits covers the rental
// revision, the amount, the number of items and both digests. Item covers the ids and revision of
// each item and repeats among them.
constexpr const char* kStagedIdentity = "Invalid staged rental close identity.";
constexpr const char* kStagedShift = "Invalid staged rental close shift.";
constexpr const char* kStagedLimits = "Invalid staged rental close limits.";
constexpr const char* kStagedItem = "Invalid staged rental close item.";
constexpr const char* kStagedDeposit = "Invalid staged held cash deposit amount.";

// Ids must be lower-case UUIDs. Index 14 holds the version digit, where 6 is refused, and index 19
// the variant digit, where c lies outside the standard 8, 9, a and b.
TEST(StagedRentalCloseTest, EachCheckRefusesOneChangeOfTheValidClose) {
    ASSERT_EQ(stagedCloseRefusalOf(stagedCloseFixture()), "passed");
    // An accepted close comes back unchanged, so nothing is normalized on the way.
    EXPECT_EQ(makeStagedRentalClose(stagedCloseFixture()), stagedCloseFixture());
    // Limits are tried on both sides where the edge matters. A rental revision of 2147483646
    // passes and 2147483647 does not, while an item revision may be 2147483647 and fails one
    // higher. An amount of 0 is accepted but a deposit of 0 is refused; an amount of 999999999999
    // passes, and one more is too large.
    const std::vector<StagedCloseCase> cases = {
        {"no shift", [](StagedRentalClose& c) { c.shiftId.reset(); }, "passed"},
        {"comment", [](StagedRentalClose& c) { c.comment = "любой текст"; }, "passed"},
        {"zero amount", [](StagedRentalClose& c) { c.amountKopecks = 0; }, "passed"},
        {"top amount", [](StagedRentalClose& c) { c.amountKopecks = 999999999999; }, "passed"},
        {"revision below top", [](StagedRentalClose& c) { c.expectedRentalRevision = 2147483646; }, "passed"},
        {"item revision top", [](StagedRentalClose& c) { c.returnedItems[0].expectedRevision = 2147483647; }, "passed"},
        {"upper-case operation id",
         [](StagedRentalClose& c) { c.operationId = "5D1C7A9E-3B2F-4C8D-9E1A-7B6C5D4E3F21"; }, kStagedIdentity},
        {"version 6 rental id", [](StagedRentalClose& c) { c.rentalId[14] = '6'; }, kStagedIdentity},
        {"variant c source id", [](StagedRentalClose& c) { c.sourceOperationId[19] = 'c'; }, kStagedIdentity},
        {"bad shift", [](StagedRentalClose& c) { c.shiftId = "not-a-uuid"; }, kStagedShift},
        {"revision zero", [](StagedRentalClose& c) { c.expectedRentalRevision = 0; }, kStagedLimits},
        {"revision top", [](StagedRentalClose& c) { c.expectedRentalRevision = 2147483647; }, kStagedLimits},
        {"negative amount", [](StagedRentalClose& c) { c.amountKopecks = -1; }, kStagedLimits},
        {"amount too large", [](StagedRentalClose& c) { c.amountKopecks = 1000000000000; }, kStagedLimits},
        {"no items", [](StagedRentalClose& c) { c.returnedItems.clear(); }, kStagedLimits},
        {"101 items", [](StagedRentalClose& c) { c.returnedItems.resize(101, c.returnedItems[0]); }, kStagedLimits},
        {"upper-case digest", [](StagedRentalClose& c) { c.priceEvidenceSha256 = std::string(64, 'A'); },
         kStagedLimits},
        {"short digest", [](StagedRentalClose& c) { c.settlementSha256.pop_back(); }, kStagedLimits},
        {"bad item id", [](StagedRentalClose& c) { c.returnedItems[1].rentalItemId = "x"; }, kStagedItem},
        {"bad bike id", [](StagedRentalClose& c) { c.returnedItems[0].bikeId = ""; }, kStagedItem},
        {"item revision zero", [](StagedRentalClose& c) { c.returnedItems[0].expectedRevision = 0; }, kStagedItem},
        {"item revision over top", [](StagedRentalClose& c) { c.returnedItems[0].expectedRevision = 2147483648; },
         kStagedItem},
        {"same item twice",
         [](StagedRentalClose& c) { c.returnedItems[1].rentalItemId = c.returnedItems[0].rentalItemId; }, kStagedItem},
        {"same bike twice", [](StagedRentalClose& c) { c.returnedItems[1].bikeId = c.returnedItems[0].bikeId; },
         kStagedItem},
        {"no deposit", [](StagedRentalClose& c) { c.heldCashDepositKopecks = 0; }, kStagedDeposit},
        {"deposit too large", [](StagedRentalClose& c) { c.heldCashDepositKopecks = 1000000000000; }, kStagedDeposit},
        // The checks run in order: the identity fails first.
        {"identity and deposit",
         [](StagedRentalClose& c) {
             c.rentalId = "";
             c.heldCashDepositKopecks = 0;
         },
         kStagedIdentity},
    };
    for (const StagedCloseCase& row : cases) {
        StagedRentalClose close = stagedCloseFixture();
        row.edit(close);
        EXPECT_EQ(stagedCloseRefusalOf(close), row.refusal) << row.what;
    }
}

TEST(StagedRentalCloseTest, TheDisabledOperationsGiveTheirFixedFailures) {
    // The close is valid, so the failure comes from staging being disabled and not from
    // validation.
    const ProtectedCloseOperationResult staged = stageProtectedRentalClose(stagedCloseFixture(), "permit");
    EXPECT_FALSE(staged.succeeded);
    EXPECT_EQ(staged.code, "rental_close_staging_disabled");
    EXPECT_EQ(staged.message, "Protected rental close staging is disabled.");
    const ProtectedCloseOperationResult prompt = consumeCashPayoutPromptHandle();
    EXPECT_FALSE(prompt.succeeded);
    EXPECT_EQ(prompt.code, "cash_payout_prompt_not_authorized");
    EXPECT_EQ(prompt.message, "A successfully consumed fresh payout handle is required.");
    try {
        raisePayoutPermitUnavailable("some_code");
        // Reached only if the call returns. Without it the test would pass when nothing is thrown,
        // because the expectations sit in the catch block. Unlike the two operations above, this
        // one throws instead of returning a failed result.
        ADD_FAILURE() << "no failure";
    } catch (const NurvV3ClientPilotMutationException& error) {
        EXPECT_EQ(error.code(), "some_code");
        EXPECT_EQ(error.message(), "Cash payout permit is unavailable for the current protected rental context.");
    }
}

// Takes the gate by value so that the coroutine frame holds its own handle. Copies share one
// state, which is why setValue on the test's gate releases this one.
QCoro::Task<void> stagedCloseHoldLock(Completion<void> gate) { co_await gate; }

TEST(StagedRentalCloseTest, ThePermitPrefetchWaitsForTheCredentialTargetLockAndFails) {
    KeyedSerializer lock;
    const std::string target = "NURV/Stable/ClientPilot/RuntimeBinding/v1";
    Completion<void> gate;
    // Started first so that it owns the lock for the target; the prefetch names the same target
    // and has to queue behind it.
    testing::StartedTask<void> holder(lock.run<void>(target, [gate] { return stagedCloseHoldLock(gate); }));
    testing::StartedTask<void> prefetch(fetchCashPayoutPermit(&lock, target));
    // Lets pending work run first; otherwise the prefetch might look unfinished merely because it
    // had no chance to proceed.
    testing::spinPending();
    EXPECT_FALSE(prefetch.done());
    gate.setValue();
    ASSERT_TRUE(testing::spinUntil([&] { return holder.done() && prefetch.done(); }));
    try {
        prefetch.result();
        ADD_FAILURE() << "no failure";
    } catch (const NurvV3ClientPilotMutationException& error) {
        EXPECT_EQ(error.code(), "cash_payout_prefetch_disabled");
    }
    // The prefetch ended with an exception, and the target must be free again all the same, or
    // later work on it would wait forever.
    EXPECT_FALSE(lock.busy(target));
}

}  // namespace
}  // namespace nurv
