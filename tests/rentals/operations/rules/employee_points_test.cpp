/*
 * Checks at which points an employee may work and which point a form or a rental line falls back
 * on. An explicit list of points outranks everything else; without one, the all-points ids, the
 * employee's own point id and the point name each suffice. The all-points ids are state shared
 * across tests, set by a free function, so the fixture resets them after each test.
 */
#include "rentals/operations/rules/employee_points.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

class EmployeePointsTest : public ::testing::Test {
protected:
    // Without this reset, an id set in one test would still open all points to that employee in
    // the next.
    void TearDown() override { setAllPointsEmployeeIds({}); }
};

RentalPoint point(std::int64_t id, const std::string& name, std::optional<std::string> external = std::nullopt) {
    return RentalPoint{id, name, std::move(external)};
}

TEST_F(EmployeePointsTest, PointListDecides) {
    // The id matches the employee below despite its spaces and capitals, so the refusals show that
    // a given point list beats the all-points right.
    setAllPointsEmployeeIds({" EMP-1 "});
    EmployeeRecord employee;
    employee.local_ref = "emp-1";
    // This flag tells an empty list from one that was not supplied; without it, point_id 3 would
    // admit the employee to point 3.
    employee.point_ids_given = true;
    employee.point_id = 3;
    const RentalPoint centre = point(3, "Центр");
    EXPECT_FALSE(employeeWorksAtPoint(&employee, &centre));  // an empty list rules out every point
    employee.point_ids = {5};
    EXPECT_FALSE(employeeWorksAtPoint(&employee, &centre));
    const RentalPoint five = point(5, "Парк");
    EXPECT_TRUE(employeeWorksAtPoint(&employee, &five));
    // Point 3 is still not in point_ids, so the match comes from the external id, compared without
    // case or outer spaces.
    employee.point_external_ids = {" EXT-3 "};
    const RentalPoint byExternal = point(3, "Центр", "ext-3");
    EXPECT_TRUE(employeeWorksAtPoint(&employee, &byExternal));
    // A blank external id matches nothing.
    const RentalPoint noExternal = point(4, "Центр", "  ");
    EXPECT_FALSE(employeeWorksAtPoint(&employee, &noExternal));
    EXPECT_FALSE(employeeWorksAtPoint(nullptr, &five));
    EXPECT_FALSE(employeeWorksAtPoint(&employee, nullptr));
}

TEST_F(EmployeePointsTest, WithoutListByAllPointsIdAndName) {
    EmployeeRecord employee;
    employee.point_id = 3;
    employee.point_name = "Центр";
    const RentalPoint three = point(3, "Другое");
    // The id differs, so this point can match only by name, trimmed and without case.
    const RentalPoint named = point(9, " центр ");
    const RentalPoint other = point(8, "Парк");
    EXPECT_TRUE(employeeWorksAtPoint(&employee, &three));
    EXPECT_TRUE(employeeWorksAtPoint(&employee, &named));
    EXPECT_FALSE(employeeWorksAtPoint(&employee, &other));
    employee.local_ref = "Emp-2";
    setAllPointsEmployeeIds({"emp-2"});
    EXPECT_TRUE(isAllPointsEmployee(employee));
    EXPECT_TRUE(employeeWorksAtPoint(&employee, &other));
    employee.point_name = "";
    employee.point_id.reset();
    setAllPointsEmployeeIds({});
    // Both names are empty, and two empty names must not count as a match.
    const RentalPoint blank = point(1, "");
    EXPECT_FALSE(employeeWorksAtPoint(&employee, &blank));
}

TEST_F(EmployeePointsTest, FormAndLinePoints) {
    const std::vector<RentalPoint> two = {point(1, "Центр"), point(2, "Парк")};
    InventoryItemRecord far;
    far.point_name = "Вокзал";
    InventoryItemRecord park;
    park.point_name = " ПАРК ";
    // The first item's point is not in the list, so the search goes on to the second.
    EXPECT_EQ(initialFormPoint({far, park}, std::nullopt, two)->id, 2);
    // A point passed in wins even though 7 is not in the list.
    EXPECT_EQ(initialFormPoint({far}, point(7, "Дано"), two)->id, 7);
    EXPECT_FALSE(initialFormPoint({}, std::nullopt, two));
    // A single available point needs no hint; with two, as above, nothing is guessed.
    EXPECT_EQ(initialFormPoint({}, std::nullopt, {point(1, "Центр")})->id, 1);
    RentalRecord line;
    line.point_name = "центр";
    EXPECT_EQ(resolveRentalPoint(line, two)->id, 1);
    line.point_name = "";
    EXPECT_FALSE(resolveRentalPoint(line, two));
    // The same fallback holds for a line without a point name.
    EXPECT_EQ(resolveRentalPoint(line, {point(2, "Парк")})->id, 2);
}

}  // namespace
}  // namespace nurv
