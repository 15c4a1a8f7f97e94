// The way into a rental edit: the card shown only with the view right, the
// edit started only when the user chose it and the sign-in and the edit
// right held while the card was open; and the group lock that ignores a
// second edit of the same rental while the first runs and lets go on every
// way out.

#include "rentals/screens/card/rental_edit_entry.h"

#include "core/async/async_completion.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "support/async_test.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::runTask;
using testing::spinPending;
using testing::StartedTask;

const char* const kViewAndEdit = R"({"__complete":true,"rental":{"access":true,"edit":true}})";
const char* const kViewOnly = R"({"__complete":true,"rental":{"access":true}})";

RentalRecord record(std::int64_t id, std::optional<std::string> group) {
    RentalRecord r;
    r.id = id;
    r.group_id = std::move(group);
    return r;
}

class FakeEditShell : public RentalEditShell {
public:
    std::optional<LoginRecord> login;
    std::int64_t generation = 1;
    RentalEditLocks locks;
    std::vector<std::vector<RentalRecord>> edits;

    const LoginRecord* signedInLogin() const override { return login ? &*login : nullptr; }
    std::int64_t loginGeneration() const override { return generation; }
    RentalEditLocks& rentalEditLocks() override { return locks; }
    QCoro::Task<void> editRentalFromList(std::vector<RentalRecord> records) override {
        edits.push_back(std::move(records));
        co_return;
    }
};

LoginRecord withRights(const char* permissions) {
    LoginRecord login;
    login.id = 5;
    login.role = "cashier";
    login.permissions = permissions;
    return login;
}

TEST(PreviewRentalThenEdit, StartsTheEditOnlyWhenEverythingStillHolds) {
    struct Row {
        const char* name;
        std::optional<const char*> permissions;
        bool records;
        bool choice;
        // What happens while the card is open.
        bool signsAgain;
        std::optional<const char*> rightsBecome;
        bool cardShown;
        bool expectedEditFlag;
        bool edited;
    };
    const Row rows[] = {
        {"edit chosen", kViewAndEdit, true, true, false, std::nullopt, true, true, true},
        {"card closed", kViewAndEdit, true, false, false, std::nullopt, true, true, false},
        {"view right only", kViewOnly, true, true, false, std::nullopt, true, false, false},
        {"no view right", R"({"__complete":true})", true, true, false, std::nullopt, false, false, false},
        {"nobody signed in", std::nullopt, true, true, false, std::nullopt, false, false, false},
        {"no records", kViewAndEdit, false, true, false, std::nullopt, false, false, false},
        {"signed in again meanwhile", kViewAndEdit, true, true, true, std::nullopt, true, true, false},
        {"edit right taken meanwhile", kViewAndEdit, true, true, false, kViewOnly, true, true, false},
    };
    for (const Row& row : rows) {
        FakeEditShell shell;
        if (row.permissions) shell.login = withRights(*row.permissions);
        std::vector<RentalRecord> records;
        if (row.records) records = {record(1, "g-1"), record(2, "g-1")};
        bool shown = false;
        bool editFlag = false;
        runTask(previewRentalThenEdit(&shell, records, [&](const std::vector<RentalRecord>& given, bool canEdit) {
            shown = true;
            editFlag = canEdit;
            EXPECT_EQ(given.size(), 2U);
            if (row.signsAgain) ++shell.generation;
            if (row.rightsBecome) shell.login->permissions = *row.rightsBecome;
            return row.choice;
        }));
        EXPECT_EQ(shown, row.cardShown) << row.name;
        EXPECT_EQ(editFlag, row.expectedEditFlag) << row.name;
        ASSERT_EQ(shell.edits.size(), row.edited ? 1U : 0U) << row.name;
        if (row.edited) {
            EXPECT_EQ(shell.edits[0].size(), 2U);
        }
    }
}

// An edit that waits on a gate the test opens.
QCoro::Task<void> gatedEdit(Completion<void> gate, int* runs) {
    ++*runs;
    co_await gate;
}

TEST(RentalEditLocked, SecondEditOfTheSameGroupIsIgnoredWhileTheFirstRuns) {
    RentalEditLocks locks;
    Completion<void> gate;
    int runs = 0;
    const auto edit = [&] { return gatedEdit(gate, &runs); };
    StartedTask<bool> first(runRentalEditLocked(&locks, {record(1, "g-1"), record(2, "g-1")}, edit));
    spinPending();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(locks.isEditing("g-1"));
    EXPECT_FALSE(runTask(runRentalEditLocked(&locks, {record(2, "g-1")}, edit)));
    EXPECT_EQ(runs, 1);
    // Another group is not held up.
    int otherRuns = 0;
    Completion<void> open;
    open.setValue();
    EXPECT_TRUE(
        runTask(runRentalEditLocked(&locks, {record(9, std::nullopt)}, [&] { return gatedEdit(open, &otherRuns); })));
    EXPECT_EQ(otherRuns, 1);
    gate.setValue();
    testing::spinUntil([&] { return first.done(); });
    ASSERT_TRUE(first.done());
    EXPECT_TRUE(first.result());
    EXPECT_FALSE(locks.isEditing("g-1"));
    // The gate is open now: the next edit of the group runs to its end.
    EXPECT_TRUE(runTask(runRentalEditLocked(&locks, {record(1, "g-1")}, edit)));
    EXPECT_EQ(runs, 2);
}

QCoro::Task<void> failingEdit(Completion<void> gate) {
    co_await gate;
    throw StateError("Сумма залога в кэше некорректна.");
}

TEST(RentalEditLocked, FailuresPropagateAndReleaseTheLock) {
    RentalEditLocks locks;
    Completion<void> gate;
    StartedTask<bool> edit(runRentalEditLocked(&locks, {record(3, " g-3 ")}, [&] { return failingEdit(gate); }));
    spinPending();
    EXPECT_TRUE(locks.isEditing("g-3"));
    gate.setValue();
    testing::spinUntil([&] { return edit.done(); });
    ASSERT_TRUE(edit.done());
    EXPECT_THROW(edit.result(), StateError);
    EXPECT_FALSE(locks.isEditing("g-3"));
    // No records, no key: nothing runs.
    int runs = 0;
    EXPECT_FALSE(runTask(runRentalEditLocked(&locks, {}, [&] { return gatedEdit(gate, &runs); })));
    EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace nurv
