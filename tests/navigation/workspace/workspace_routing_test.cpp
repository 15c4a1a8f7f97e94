#include "navigation/workspace/client_card_helpers.h"
#include "navigation/workspace/user_employee_lists.h"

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
