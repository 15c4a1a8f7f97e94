// The club card activation started from the new-rental form against a
// recording shell: the point and employee refusals, the save with the card
// requested, the saved client from the cache or the flagged copy, and the
// selection and status only while the view is shown.

#include "rentals/screens/submission/club_card_from_rental_form.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/async_test.h"

namespace nurv {
namespace {

// Stands in for the application around the form and logs the calls in order. By default everything
// is in place for an ordinary employee, so a test changes only what it is about. loginRecord,
// viewShown and postStatus are left out of the log, and the texts go to statuses.
class RecordingClubCardShell final : public ClubCardActivationShell {
public:
    RecordingClubCardShell() {
        login.role = "employee";
        login.employeeId = 4;
        point.id = 2;
        point.name = "Набережная";
        // The spaces are deliberate test data: the save has to carry the id without them.
        point.external_id = " point-ext-2 ";
        employee.id = 4;
        employee.local_ref = "emp-srv-4";
        // Copies, so a test can reset or alter these two and still use point and employee as
        // patterns.
        scopedPoint = point;
        ownEmployee = employee;
    }

    // Points at the member, so a role changed by a test is seen at the next call.
    const LoginRecord* loginRecord() override { return &login; }
    std::optional<RentalPoint> currentScopedPoint() override {
        calls.push_back("currentScopedPoint");
        return scopedPoint;
    }
    std::vector<RentalPoint> pointsInUserScope() override {
        calls.push_back("pointsInUserScope");
        return scope;
    }
    std::optional<EmployeeRecord> findEmployeeForCurrentUser() override {
        calls.push_back("findEmployeeForCurrentUser");
        return ownEmployee;
    }
    // The second way to an employee, asked when findEmployeeForCurrentUser gives none. It is empty
    // by default, so a test that needs it has to set resolvedEmployee.
    QCoro::Task<std::optional<EmployeeRecord>> resolveCurrentEmployee() override {
        calls.push_back("resolveCurrentEmployee");
        co_return std::optional<EmployeeRecord>(resolvedEmployee);
    }
    QCoro::Task<std::string> saveClientWithClubCardRequest(ClubCardClientSave save) override {
        calls.push_back("save");
        saves.push_back(save);
        co_return std::string(answerId);
    }
    std::optional<ClientRecord> findCachedClientById(const std::string& id) override {
        calls.push_back("findCachedClientById:" + id);
        // Answers just for the id that the save returned, so a lookup by the form's own client id
        // would miss and end in the flagged copy.
        if (cached && id == answerId) return cached;
        return std::nullopt;
    }
    void upsertWorkspaceClient(ClientRecord c) override {
        calls.push_back("upsert");
        upserted.push_back(c);
    }
    void refreshClientViews() override { calls.push_back("refreshClientViews"); }
    bool viewShown() override { return shown; }
    void selectClient(ClientRecord c) override {
        calls.push_back("select");
        selected.push_back(c);
    }
    void postStatus(std::string text) override { statuses.push_back(std::move(text)); }

    LoginRecord login;
    RentalPoint point;
    EmployeeRecord employee;
    std::optional<RentalPoint> scopedPoint;
    std::vector<RentalPoint> scope;
    std::optional<EmployeeRecord> ownEmployee;
    std::optional<EmployeeRecord> resolvedEmployee;
    std::string answerId = "client-srv-9";
    std::optional<ClientRecord> cached;
    bool shown = true;

    std::vector<std::string> calls;
    std::vector<ClubCardClientSave> saves;
    std::vector<ClientRecord> upserted;
    std::vector<ClientRecord> selected;
    std::vector<std::string> statuses;
};

class ClubCardFromRentalFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        client.id = 9;
        client.last_name = "Петров";
        client.first_name = "Иван";
        client.middle_name = "Сергеевич";
        // The stored and the normalised phone are written differently, so a test can tell which of
        // them was sent.
        client.phone = "8 (999) 000-00-01";
        client.phone_normalized = "+79990000001";
        client.referral_source = "сайт";
    }
    // Runs the coroutine to its end, so the shell's records are complete when this returns.
    ClientRecord activate() { return testing::runTask(activateClubCardFromRentalForm(&shell, client)); }
    // Turns a StateError into its text. Another type of exception passes through and fails the
    // test, and a run that is not refused gives "no refusal", which matches no expected text.
    std::string refusal() {
        try {
            activate();
        } catch (const StateError& error) {
            return error.what();
        }
        return "no refusal";
    }

    RecordingClubCardShell shell;
    ClientRecord client;
};

constexpr const char* kActivated = "Клубная карта активирована локально и поставлена в очередь синхронизации";

TEST_F(ClubCardFromRentalFormTest, SavesWithTheCardRequestedAndTakesTheCachedClient) {
    ClientRecord fromCache = client;
    fromCache.has_card = true;
    fromCache.local_client_id = "client-srv-9";
    // The form's client does not have this balance, so finding 150 later shows that the cached
    // record was used and not a copy of the form's.
    fromCache.bonus_balance = Money::fromRoubles(150);
    shell.cached = fromCache;

    const ClientRecord saved = activate();
    // The full order matters: point and employee are settled before the save, and the client is
    // looked up by the id the save returned. The scope list and the second employee lookup are
    // absent because the first sources already answered.
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"currentScopedPoint", "findEmployeeForCurrentUser", "save",
                                                     "findCachedClientById:client-srv-9", "upsert",
                                                     "refreshClientViews", "select"}));
    ASSERT_EQ(shell.saves.size(), 1U);
    const ClubCardClientSave& save = shell.saves[0];
    EXPECT_TRUE(save.clubCardRequested);
    // The id sent is the record's local_ref, not its number 4.
    EXPECT_EQ(save.employeeServerId, std::optional<std::string>("emp-srv-4"));
    EXPECT_EQ(save.firstName, "Иван");
    EXPECT_EQ(save.lastName, "Петров");
    EXPECT_EQ(save.middleName, "Сергеевич");
    EXPECT_EQ(save.phone, "+79990000001");
    // Sent trimmed, from " point-ext-2 ".
    EXPECT_EQ(save.pointExternalId, "point-ext-2");
    EXPECT_EQ(save.pointName, "Набережная");
    EXPECT_EQ(save.referralSource, std::optional<std::string>("сайт"));

    EXPECT_EQ(saved.bonus_balance.roubles(), 150);
    EXPECT_EQ(saved.local_client_id, std::optional<std::string>("client-srv-9"));
    ASSERT_EQ(shell.upserted.size(), 1U);
    EXPECT_EQ(shell.upserted[0].bonus_balance.roubles(), 150);
    ASSERT_EQ(shell.selected.size(), 1U);
    EXPECT_EQ(shell.selected[0].bonus_balance.roubles(), 150);
    EXPECT_EQ(shell.statuses, (std::vector<std::string>{kActivated}));
}

TEST_F(ClubCardFromRentalFormTest, WithoutACachedClientACopyWithTheFlagSetIsKept) {
    // A single space counts as an empty phone, so the stored form is used.
    client.phone_normalized = " ";
    const ClientRecord saved = activate();
    // Nothing is cached here, so the result is the form's client with just the card flag raised.
    EXPECT_TRUE(saved.has_card);
    EXPECT_EQ(saved.id, 9);
    EXPECT_EQ(saved.last_name, "Петров");
    ASSERT_EQ(shell.upserted.size(), 1U);
    EXPECT_TRUE(shell.upserted[0].has_card);
    // An empty normalised phone sends the stored one.
    EXPECT_EQ(shell.saves.at(0).phone, "8 (999) 000-00-01");
}

TEST_F(ClubCardFromRentalFormTest, AGoneViewStillStoresTheClientButSelectsAndTellsNothing) {
    shell.shown = false;
    const ClientRecord saved = activate();
    EXPECT_TRUE(saved.has_card);
    EXPECT_EQ(shell.upserted.size(), 1U);
    // The list of clients is refreshed even without the view; the selection that would come next
    // is left out.
    EXPECT_EQ(shell.calls.back(), "refreshClientViews");
    EXPECT_TRUE(shell.selected.empty());
    EXPECT_TRUE(shell.statuses.empty());
}

TEST_F(ClubCardFromRentalFormTest, AClientWithTheCardIsReturnedUntouched) {
    client.has_card = true;
    const ClientRecord same = activate();
    EXPECT_TRUE(same.has_card);
    // The card is checked before the point and the employee, so not even a lookup is logged.
    EXPECT_TRUE(shell.calls.empty());
    EXPECT_TRUE(shell.statuses.empty());
}

TEST_F(ClubCardFromRentalFormTest, WithoutAScopedPointTheFirstPointInScopeIsUsed) {
    shell.scopedPoint.reset();
    RentalPoint other = shell.point;
    other.name = "Парк";
    other.external_id = "point-ext-3";
    // The other point goes first, so the save shows that the order of the scope list decides.
    shell.scope = {other, shell.point};
    activate();
    ASSERT_EQ(shell.saves.size(), 1U);
    EXPECT_EQ(shell.saves[0].pointExternalId, "point-ext-3");
    EXPECT_EQ(shell.saves[0].pointName, "Парк");
}

TEST_F(ClubCardFromRentalFormTest, ANonAdministratorWithoutOwnRecordUsesTheResolvedEmployee) {
    shell.ownEmployee.reset();
    EmployeeRecord resolved;
    resolved.id = 4;
    resolved.local_ref = "emp-srv-resolved";
    shell.resolvedEmployee = resolved;
    activate();
    // Entries 0 and 1 are the point and the user's own record; the resolving call follows because
    // that record was missing.
    EXPECT_EQ(shell.calls.at(2), "resolveCurrentEmployee");
    EXPECT_EQ(shell.saves.at(0).employeeServerId, std::optional<std::string>("emp-srv-resolved"));
}

TEST_F(ClubCardFromRentalFormTest, RefusalsAreRaisedAndNothingIsSaved) {
    constexpr const char* kNoPoint = "Для клубной карты выберите точку.";
    constexpr const char* kNoEmployee = "Аккаунт обычного пользователя должен быть привязан к сотруднику.";
    EmployeeRecord withoutServerId = shell.employee;
    withoutServerId.local_ref = "  ";
    RentalPoint withoutExternalId = shell.point;
    withoutExternalId.external_id = " ";
    // Each row spoils one thing in a complete shell. Dropping the scoped point is enough for the
    // point refusal because the scope list is empty by default. The administrator's row shows that
    // the role does not lift the need for a point, and blank ids count as missing ones.
    const struct {
        const char* name;
        std::function<void(RecordingClubCardShell&)> arrange;
        const char* text;
    } cases[] = {
        {"no point at all", [](RecordingClubCardShell& s) { s.scopedPoint.reset(); }, kNoPoint},
        {"point without external id", [&](RecordingClubCardShell& s) { s.scopedPoint = withoutExternalId; }, kNoPoint},
        {"administrator without point",
         [](RecordingClubCardShell& s) {
             s.login.role = "admin";
             s.scopedPoint.reset();
         },
         kNoPoint},
        {"no employee anywhere", [](RecordingClubCardShell& s) { s.ownEmployee.reset(); }, kNoEmployee},
        {"employee without server id", [&](RecordingClubCardShell& s) { s.ownEmployee = withoutServerId; },
         kNoEmployee},
        {"resolved employee without server id",
         [&](RecordingClubCardShell& s) {
             s.ownEmployee.reset();
             s.resolvedEmployee = withoutServerId;
         },
         kNoEmployee},
    };
    for (const auto& c : cases) {
        // A new shell for each row, or the changes and logs of one row would carry over into the
        // next.
        shell = RecordingClubCardShell();
        c.arrange(shell);
        EXPECT_EQ(refusal(), c.text) << c.name;
        // The refusal has to come before the save, so neither a save, a stored client nor a status
        // may be left behind.
        EXPECT_TRUE(shell.saves.empty()) << c.name;
        EXPECT_TRUE(shell.upserted.empty()) << c.name;
        EXPECT_TRUE(shell.statuses.empty()) << c.name;
    }
}

TEST_F(ClubCardFromRentalFormTest, AnAdministratorWithoutEmployeeSavesWithoutAnEmployeeId) {
    shell.login.role = "admin";
    shell.ownEmployee.reset();
    // Set on purpose: if the administrator were looked up further after all, the save would carry
    // this employee's id and the last check would fail.
    shell.resolvedEmployee = shell.employee;
    activate();
    // An administrator is not looked up further and needs no employee.
    EXPECT_EQ(std::count(shell.calls.begin(), shell.calls.end(), "resolveCurrentEmployee"), 0);
    ASSERT_EQ(shell.saves.size(), 1U);
    EXPECT_FALSE(shell.saves[0].employeeServerId);
}

}  // namespace
}  // namespace nurv
