#include "navigation/workspace/client_card_helpers.h"
#include "navigation/workspace/user_employee_lists.h"
#include "navigation/workspace/website_requests.h"

#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

ClientPhotoOutboxRow photoRow(const std::string& localId, std::int64_t clientId) {
    ClientPhotoOutboxRow row;
    row.local_id = localId;
    row.client_id = clientId;
    return row;
}

EmployeeRecord employee(std::int64_t id, std::optional<std::int64_t> mainPoint, std::vector<std::int64_t> points = {}) {
    EmployeeRecord e;
    e.id = id;
    e.point_id = mainPoint;
    e.point_ids = std::move(points);
    return e;
}

std::vector<std::int64_t> ids(const std::vector<EmployeeRecord>& list) {
    std::vector<std::int64_t> result;
    for (const EmployeeRecord& e : list) result.push_back(e.id);
    return result;
}

class UserEmployeeListsTest : public ::testing::Test {
protected:
    UserEmployeeListsTest() {
        state.employees = {employee(1, 10), employee(2, 20, {30}), employee(3, std::nullopt, {10}), employee(4, 30),
                           employee(5, 40)};
    }
    void signIn(const char* role, std::optional<std::int64_t> employeeId) {
        LoginRecord login;
        login.id = 9;
        login.role = role;
        login.employeeId = employeeId;
        state.login = login;
    }
    PointScopeState<RentalPoint, EmployeeRecord> state;
};

TEST_F(UserEmployeeListsTest, ScheduleListsTheUserAndEveryoneSharingAPoint) {
    signIn("admin", std::nullopt);
    EXPECT_EQ(ids(scheduleEmployeesForUser(state)), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    signIn("employee", std::nullopt);
    EXPECT_TRUE(scheduleEmployeesForUser(state).empty());
    // Employee 2 works at 20 and 30: 4 shares 30 through its main point.
    signIn("employee", 2);
    EXPECT_EQ(ids(scheduleEmployeesForUser(state)), (std::vector<std::int64_t>{2, 4}));
    // Employee 1's main point 10 is in employee 3's point list.
    signIn("employee", 1);
    EXPECT_EQ(ids(scheduleEmployeesForUser(state)), (std::vector<std::int64_t>{1, 3}));
    signIn("employee", 77);  // bound to an employee that is not loaded
    EXPECT_TRUE(scheduleEmployeesForUser(state).empty());
}

TEST_F(UserEmployeeListsTest, PayrollListsOnlyTheUserUnlessAdministrator) {
    signIn("super_admin", std::nullopt);
    EXPECT_EQ(payrollEmployeesForUser(state).size(), 5u);
    signIn("employee", 2);
    EXPECT_EQ(ids(payrollEmployeesForUser(state)), (std::vector<std::int64_t>{2}));
    signIn("employee", std::nullopt);
    EXPECT_TRUE(payrollEmployeesForUser(state).empty());
    state.login.reset();
    EXPECT_TRUE(payrollEmployeesForUser(state).empty());
}

TEST(ClientPickerTest, TheLoadedListWinsOverTheFilteredOne) {
    ClientRecord a;
    a.id = 1;
    ClientRecord b;
    b.id = 2;
    EXPECT_EQ(loadedClientsForPicker<ClientRecord>({a, b}, {b}).size(), 2u);
    EXPECT_EQ(loadedClientsForPicker<ClientRecord>({}, {b}).front().id, 2);
}

RepairRecord workspaceRoutingRepair(std::int64_t id, std::optional<std::string> createdAt) {
    RepairRecord r;
    r.id = id;
    r.created_at = std::move(createdAt);
    return r;
}

TEST(WebsiteRequestsTest, PendingRepairRequestsNewestFirst) {
    const std::vector<RepairRecord> repairs = {
        workspaceRoutingRepair(3, "2026-12-01T10:00:00Z"), workspaceRoutingRepair(8, "2026-12-03T10:00:00Z"),
        workspaceRoutingRepair(5, std::nullopt), workspaceRoutingRepair(9, "2026-12-02T10:00:00Z"),
        workspaceRoutingRepair(1, std::nullopt)};
    // Repair 9 is not a request (or was dismissed).
    auto pending = pendingWebsiteRepairRequests(repairs, [](const RepairRecord& r) { return r.id != 9; });
    std::vector<std::int64_t> order;
    for (const RepairRecord& r : pending) order.push_back(r.id);
    // Dated ones by date, the undated ones by id among them.
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order.front(), 8);
    EXPECT_LT(std::find(order.begin(), order.end(), 8), std::find(order.begin(), order.end(), 3));
    EXPECT_LT(std::find(order.begin(), order.end(), 5), std::find(order.begin(), order.end(), 1));
    EXPECT_EQ(furtherWebsiteRepairRequestCount(pending), 3);
    EXPECT_EQ(furtherWebsiteRepairRequestCount({workspaceRoutingRepair(1, std::nullopt)}), 0);
    EXPECT_EQ(furtherWebsiteRepairRequestCount({}), 0);
}

TEST(WebsiteRequestsTest, SameDateFallsBackToTheLargerId) {
    auto pending = pendingWebsiteRepairRequests(
        {workspaceRoutingRepair(2, "2026-12-01T10:00:00Z"), workspaceRoutingRepair(7, "2026-12-01T10:00:00Z")},
        [](const RepairRecord&) { return true; });
    EXPECT_EQ(pending.front().id, 7);
}

class WebsiteBookingTest : public ::testing::Test {
protected:
    WebsiteBookingTest() {
        hooks.rebuild = [this](const std::function<void()>& change) {
            ++rebuilds;
            change();
        };
        hooks.showStatusNotice = [this](const std::string& text) { notices.push_back(text); };
    }
    static BookingRecord booking(std::int64_t id, std::string comment) {
        BookingRecord b;
        b.id = id;
        b.comment = std::move(comment);  // stands for the site reference here
        return b;
    }
    static std::string reference(const BookingRecord& b) { return b.comment; }

    WorkspaceState state;
    WorkspaceShellHooks hooks;
    int rebuilds = 0;
    std::vector<std::string> notices;
};

TEST_F(WebsiteBookingTest, OpensTheLoadedBookingByIdThenBySiteReference) {
    const std::vector<BookingRecord> loaded = {booking(4, "S-1"), booking(11, " S-2 ")};
    openWebsiteBooking(state, hooks, loaded, booking(4, ""), reference);
    EXPECT_EQ(state.currentSection, AppSection::bookings);
    EXPECT_EQ(state.selectedBookingId, 4);
    EXPECT_EQ(notices.back(), "Открыта онлайн-бронь: S-1");

    openWebsiteBooking(state, hooks, loaded, booking(-900, "S-2"), reference);
    EXPECT_EQ(state.selectedBookingId, 11);
    EXPECT_EQ(notices.back(), "Открыта онлайн-бронь: S-2");

    openWebsiteBooking(state, hooks, loaded, booking(-900, "  "), reference);
    EXPECT_EQ(state.selectedBookingId, -900);
    EXPECT_EQ(notices.back(), "Открыта онлайн-бронь #900");
    EXPECT_EQ(rebuilds, 3);
}

TEST_F(WebsiteBookingTest, DismissAndNewest) {
    EXPECT_FALSE(newestWebsiteBookingRequest({}));
    EXPECT_EQ(newestWebsiteBookingRequest({booking(3, ""), booking(2, "")})->id, 3);
    dismissWebsiteBooking(state, hooks, booking(3, ""));
    EXPECT_TRUE(state.dismissedWebsiteBookings.contains(3));
    EXPECT_EQ(rebuilds, 1);
}

TEST(ClientCardHelpersTest, DocumentLockPromoFieldAndPhotoBusy) {
    EXPECT_TRUE(isClientDocumentLocked(" 4510 123456 ", false));
    EXPECT_FALSE(isClientDocumentLocked(" 4510 123456 ", true));
    EXPECT_FALSE(isClientDocumentLocked("   ", false));

    EXPECT_FALSE(clientPromoCodeField(false, false));
    EXPECT_FALSE(clientPromoCodeField(true, true));
    const auto field = clientPromoCodeField(true, false);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->label, "Промокод на прокат");
    EXPECT_EQ(field->helperText, "Код сохранится с клиентом. Скидка проверяется при оформлении проката.");

    EXPECT_TRUE(isClientPhotoBusy(5, {5}, std::nullopt, {}));
    EXPECT_FALSE(isClientPhotoBusy(5, {}, 6, {}));
    // Captured last, only a server row so far: still busy.
    EXPECT_TRUE(isClientPhotoBusy(5, {}, 5, {photoRow("srv:81", 5), photoRow("local-1", 6)}));
    EXPECT_FALSE(isClientPhotoBusy(5, {}, 5, {photoRow("local-2", 5)}));
}

}  // namespace
}  // namespace nurv
