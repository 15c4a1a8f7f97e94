/*
 * Checks the plain functions that decide what the staff lists, the account form and the rights
 * block show. Each test builds records in memory and compares the returned names, indexes, labels
 * or permissions with literal values, so no window or database takes part. The expected vectors
 * fix order as well as content, which is why a change of sorting or of duplicate handling fails
 * here. The tests share just the two record builders and keep no state between them.
 */
#include "staff/screens/staff_list_rules.h"

#include "staff/screens/employee_editor_form.h"
#include "staff/screens/section_rights_block.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

EmployeeRecord listedEmployee(std::int64_t id, std::string name, std::string point = "",
                              std::vector<std::string> points = {}) {
    EmployeeRecord e;
    e.id = id;
    e.name = std::move(name);
    e.point_name = std::move(point);
    e.point_names = std::move(points);
    return e;
}

UserRecord listedUser(std::int64_t id, std::string login, std::string role) {
    UserRecord u;
    u.id = id;
    u.username = std::move(login);
    u.role = std::move(role);
    return u;
}

TEST(StaffListRulesTest, PointNamesFiltersAndCounters) {
    const std::vector<EmployeeRecord> employees = {
        listedEmployee(1, "Анна", " Парк ", {"Центр", " ", "Парк", "Центр"}),
        listedEmployee(2, "Борис", "вокзал"),
        listedEmployee(3, "Вера"),
    };
    // The blank entry drops out, the second "Центр" collapses into the first, and the padded "
    // Парк " from point_name adds no third entry.
    EXPECT_EQ(employeePointNames(employees[0]), (std::vector<std::string>{"Центр", "Парк"}));
    EXPECT_EQ(employeePointNames(employees[1]), (std::vector<std::string>{"вокзал"}));
    // Sorting ignores case: by raw code units the small "в" would put "вокзал" after both
    // capitalised names.
    EXPECT_EQ(employeePointFilterOptions(employees), (std::vector<std::string>{"вокзал", "Парк", "Центр"}));
    // The result holds positions in the vector, not ids: Анна has id 1 and sits at index 0.
    EXPECT_EQ(shownEmployeeIndexes(employees, "", "Парк"), (std::vector<std::size_t>{0}));
    // A stored point nobody carries shows everyone.
    EXPECT_EQ(shownEmployeeIndexes(employees, "", "Склад").size(), 3u);
    EXPECT_EQ(shownEmployeeIndexes(employees, "бор", "").size(), 1u);
    EXPECT_EQ(staffListCountText(3, 3), "всего 3");
    EXPECT_EQ(staffListCountText(1, 3), "строк 1 из 3");
}

TEST(StaffListRulesTest, SameRecordsAndRoles) {
    EmployeeRecord a = listedEmployee(5, "Анна");
    EmployeeRecord b = listedEmployee(5, "Анна");
    a.local_ref = "x";
    b.local_ref = "y";
    EXPECT_FALSE(isSameEmployeeRecord(a, b));
    // Two differing refs keep equal ids apart; once one side has no ref, the equal ids decide.
    b.local_ref.reset();
    EXPECT_TRUE(isSameEmployeeRecord(a, b));

    const std::vector<UserRecord> users = {listedUser(1, "a", "Admin"), listedUser(2, "b", "admin"),
                                           listedUser(3, "c", " manager ")};
    // Options are trimmed but keep their case, so "Admin" and "admin" stay separate filters.
    EXPECT_EQ(accountRoleFilterOptions(users), (std::vector<std::string>{"Admin", "admin", "manager"}));
    EXPECT_EQ(accountRoleLabel("Admin"), "Администратор");
    EXPECT_EQ(accountRoleLabel(" manager "), "manager");
    EXPECT_EQ(accountRoleLabel("employee"), "Сотрудник");
    // The role filter is case-sensitive: "admin" picks index 1 and leaves out "Admin" at index 0.
    EXPECT_EQ(shownUserIndexes(users, {}, "", "admin"), (std::vector<std::size_t>{1}));
    UserRecord linked = listedUser(4, "d", "user");
    linked.employee_id = 99;
    EXPECT_EQ(linkedEmployeeName(linked, {listedEmployee(98, "Кто-то")}), "");
}

TEST(StaffListRulesTest, EmployeeOptionsKeepOnePerName) {
    // The double space and the capitals do not make a different name, so ids 1 and 2 compete for
    // one option.
    EmployeeRecord plain = listedEmployee(1, "Анна  Петрова");
    EmployeeRecord server = listedEmployee(2, "анна петрова");
    // The ref makes id 2 win over id 1 when no employee is chosen yet.
    server.local_ref = "e-2";
    EmployeeRecord other = listedEmployee(3, "Борис");
    const auto ids = [](const std::vector<EmployeeRecord>& options) {
        std::vector<std::int64_t> out;
        for (const EmployeeRecord& e : options) out.push_back(e.id);
        return out;
    };
    // By the texts' code units: a capital letter comes before a small one.
    EXPECT_EQ(ids(accountEmployeeOptions({plain, server, other}, std::nullopt)), (std::vector<std::int64_t>{3, 2}));
    // The employee already chosen, id 1, is kept for its name even though id 2 has a ref.
    EXPECT_EQ(ids(accountEmployeeOptions({plain, server, other}, 1)), (std::vector<std::int64_t>{1, 3}));
    server.local_state = "deleted";
    EXPECT_EQ(ids(accountEmployeeOptions({plain, server, other}, std::nullopt)), (std::vector<std::int64_t>{1, 3}));
}

TEST(StaffListRulesTest, PointChipsMoveThePrimaryPoint) {
    const RentalPoint a{1, "Центр", std::string("p-1")};
    const RentalPoint b{2, "Парк", std::string("p-2")};
    const RentalPoint gone{9, "Старая", std::string("p-9")};
    PointChipChange first = pointChipChanged({a, b}, {}, std::nullopt, a, true);
    EXPECT_EQ(first.selection.size(), 1u);
    // The primary has two levels, and both must be set before the point inside is read.
    ASSERT_TRUE(first.primary && *first.primary);
    EXPECT_EQ((*first.primary)->id, 1);
    // Unticking the primary hands the role to a remaining listed point, here id 2.
    PointChipChange cleared = pointChipChanged({a, b}, {a, b, gone}, a, a, false);
    ASSERT_EQ(cleared.selection.size(), 1u);  // the point missing from the list is dropped
    EXPECT_EQ((*cleared.primary)->id, 2);
    PointChipChange last = pointChipChanged({a, b}, {b}, b, b, false);
    // With no point left the outer level is set and the inner one empty, which clears the primary.
    EXPECT_TRUE(last.primary && !*last.primary);
}

TEST(StaffListRulesTest, RoleEntriesAndRightsSets) {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(accountRoleEntries("user", false).size(), 3u);
    EXPECT_EQ(accountRoleEntries("partner", false).back().first, "partner");
    EXPECT_EQ(accountRoleEntries("super_admin", true).back(),
              (Entries::value_type{"super_admin", "Суперадминистратор"}));
    // A role without a label of its own is still offered, last, under its raw text.
    EXPECT_EQ(accountRoleEntries("cashier", true).back(), (Entries::value_type{"cashier", "cashier"}));
    EXPECT_EQ(workShiftRight("cash"), (SectionPermission{true, true, true, false}));
    EXPECT_EQ(workShiftRight(" Payroll "), (SectionPermission{true, false, false, false}));
    EXPECT_EQ(workShiftRight("control_staff"), SectionPermission::none());
    SectionRightsBlockInputs inputs;
    inputs.role = "Super Admin";
    EXPECT_EQ(shownSectionRight(inputs, "cash"), SectionPermission::all());
    inputs.role = "manager";
    // Default inputs carry no stored rights, so a manager gets none, while the super administrator
    // above gets all from the role alone.
    EXPECT_EQ(shownSectionRight(inputs, "cash"), SectionPermission::none());
    EXPECT_EQ(sectionRightsRows({}).size(), 29u);
}

}  // namespace
}  // namespace nurv
