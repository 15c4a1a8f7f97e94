// The way into a rental edit: the card shown only with the view right, the
// edit started only when the user chose it and the sign-in and the edit
// right held while the card was open.

#include "rentals/screens/card/rental_edit_entry.h"

#include <gtest/gtest.h>

#include "support/async_test.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::runTask;

// The two permission texts differ only in the edit flag, so a different outcome between their rows
// comes from the edit right alone.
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

    // Points into the shell's own optional, so a permission changed while the card is open is
    // visible at the next look through this pointer. Null stands for nobody signed in.
    const LoginRecord* signedInLogin() const override { return login ? &*login : nullptr; }
    // Counts sign-ins apart from the login itself. A row can raise it while the login and its
    // rights stay equal, which isolates the "signed in again" case.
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
        // Without a value the shell gets no login at all, which differs from a login whose
        // permissions grant nothing.
        std::optional<const char*> permissions;
        bool records;
        bool choice;
        // What happens while the card is open.
        bool signsAgain;
        std::optional<const char*> rightsBecome;
        bool cardShown;
        // The flag the card receives when it opens. It stays true in the last two rows although no
        // edit starts, because the rights change only afterwards.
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
        // Both flags keep false if the callback never runs, so rows without a card expect false
        // for the edit flag too.
        bool shown = false;
        bool editFlag = false;
        // Plays the part of the card: it notes what it was given, then changes the shell, then
        // answers. The changes therefore fall between the first check of the rights and the one
        // after the choice.
        runTask(previewRentalThenEdit(&shell, records, [&](const std::vector<RentalRecord>& given, bool canEdit) {
            shown = true;
            editFlag = canEdit;
            EXPECT_EQ(given.size(), 2U);
            if (row.signsAgain) ++shell.generation;
            // The login is present here, since a row with nobody signed in never opens the card.
            if (row.rightsBecome) shell.login->permissions = *row.rightsBecome;
            return row.choice;
        }));
        EXPECT_EQ(shown, row.cardShown) << row.name;
        EXPECT_EQ(editFlag, row.expectedEditFlag) << row.name;
        // An assertion that stops the test, because edits[0] below must not be read from an empty
        // list.
        ASSERT_EQ(shell.edits.size(), row.edited ? 1U : 0U) << row.name;
        if (row.edited) {
            EXPECT_EQ(shell.edits[0].size(), 2U);
        }
    }
}

}  // namespace
}  // namespace nurv
