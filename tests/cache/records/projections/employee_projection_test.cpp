/*
 * Follows cached employee rows to a list that shows each person once. A row becomes a candidate or
 * is dropped, candidates with the same name key are merged by an ordered comparison, and automatic
 * mirrors are matched to real employees. The first tests give hand-built rows to the single steps.
 * The fixture tests run the steps through the list reader on a seeded store, where the memo passed
 * from call to call lets one pass share its reads.
 */
#include "cache/records/projections/employee_projection.h"
#include "cache/lists/entity_cache_list_reader.h"
#include "cache/records/values/payload_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "core/base/text.h"
#include "seeded_entity_cache.h"

namespace nurv {
namespace {

// The operation keeps its default here. The test that needs a deleted row sets it afterwards.
CachedEntityRecord employeeRow(std::string entityId, Json payload) {
    CachedEntityRecord row;
    row.entity_type = "employees";
    row.entity_id = std::move(entityId);
    row.payload = std::move(payload);
    return row;
}

// For rows that must give a candidate. A dropped row is recorded as a failure, and the default
// candidate then lets the test go on instead of reading an empty optional. The points map is
// empty, so no point name can come from it.
EmployeeCandidate candidate(std::string entityId, Json payload) {
    std::optional<EmployeeCandidate> c =
        employeeCandidateOfRow(employeeRow(std::move(entityId), std::move(payload)), {});
    EXPECT_TRUE(c.has_value());
    return c.value_or(EmployeeCandidate{});
}

// Reduces employees to their refs in list order, so one comparison checks both who was kept and
// where they stand. A missing ref shows as an empty string.
std::vector<std::string> refsOf(const std::vector<EmployeeRecord>& employees) {
    std::vector<std::string> refs;
    for (const EmployeeRecord& e : employees) refs.push_back(e.local_ref.value_or(""));
    return refs;
}

TEST(EmployeeProjectionTest, PlaceholderNames) {
    // A placeholder is a staff word, an optional number sign and digits up to the end, whatever
    // the letter case and outer spaces. "Сотрудник #" has no digits, "Сотрудник #7a" does not end
    // in one, and "Staffer 2" starts with a different word.
    const std::map<std::string, bool> names = {
        {"Сотрудник #7", true},   {"  сотрудник7 ", true},        {"STAFF # 12", true},   {"Employee 3", true},
        {"Стафф#0", true},        {"Сотрудник", false},           {"Сотрудник #", false}, {"Сотрудник Иван", false},
        {"Сотрудник #7a", false}, {"Старший сотрудник 2", false}, {"Staffer 2", false},
    };
    for (const auto& [name, placeholder] : names) EXPECT_EQ(isPlaceholderEmployeeName(name), placeholder) << name;
}

TEST(EmployeeProjectionTest, AutoMirrorNotes) {
    // Letter case and leading spaces do not matter, and more text may follow the marker.
    EXPECT_TRUE(isAutoMirrorEmployee({{"notes", "  AUTO:user-master-mirror #3"}}));
    EXPECT_TRUE(isAutoMirrorEmployee({{"notes", "Auto-created from user repair assignment"}}));
    // The punctuation belongs to the marker, so the same words without the colon and hyphens are
    // an ordinary note.
    EXPECT_FALSE(isAutoMirrorEmployee({{"notes", "auto user master mirror"}}));
    EXPECT_FALSE(isAutoMirrorEmployee(Json::object()));
}

TEST(EmployeeProjectionTest, PointIdLists) {
    // Entries are trimmed and the number 5 becomes text. The empty and null entries are dropped,
    // and so is the second "a", which equals the first once that is trimmed.
    EXPECT_EQ(readPointIdList(Json::array({" a ", 5, "", nullptr, "a", "b"})),
              (std::vector<std::string>{"a", "5", "b"}));
    // This is a text that happens to hold a JSON array. It is not parsed, so it gives no ids.
    EXPECT_TRUE(readPointIdList(Json("[\"a\",\"b\"]")).empty());
    EXPECT_TRUE(readPointIdList(Json::object({{"a", 1}})).empty());

    const EmployeeRecord textList =
        projectEmployeeRecord(employeeRow("e-1", {{"name", "А"}, {"point_ids", "[\"pt-center\"]"}}), {});
    EXPECT_TRUE(textList.point_external_ids.empty());
    // The flag follows the presence of the key, not its value. A text or a null gives no ids but
    // still counts as given, and a missing key does not, so an empty list can be told from no
    // list.
    EXPECT_TRUE(textList.point_ids_given);
    EXPECT_TRUE(projectEmployeeRecord(employeeRow("e-1", {{"point_ids", nullptr}}), {}).point_ids_given);
    EXPECT_FALSE(projectEmployeeRecord(employeeRow("e-1", Json::object()), {}).point_ids_given);
}

TEST(EmployeeProjectionTest, RowsWithoutCandidate) {
    // Each payload is dropped for its own reason: the deleted flag, a placeholder name, a blank
    // name and no name at all.
    const Json payloads[] = {
        {{"name", "Иванов"}, {"is_deleted", true}},
        {{"name", "Сотрудник #7"}},
        {{"name", "  "}},
        Json::object(),
    };
    for (const Json& payload : payloads) {
        EXPECT_EQ(employeeCandidateOfRow(employeeRow("e-1", payload), {}), std::nullopt) << payload.dump();
    }
    CachedEntityRecord tombstone = employeeRow("e-1", {{"name", "Иванов"}});
    // The payload alone would give a candidate, so the delete operation on the row is what drops
    // it.
    tombstone.operation = "delete";
    EXPECT_EQ(employeeCandidateOfRow(tombstone, {}), std::nullopt);
}

TEST(EmployeeProjectionTest, ADroppedRowGivesTheCandidateOfAKeptRowAndAKeptRowStaysWhole) {
    // The second payload has a number for the name and the notes and a null phone, so both ways of
    // passing a row must convert odd types alike.
    const Json payloads[] = {
        {{"name", "Иванов"},
         {"phone", "+7916"},
         {"address", "ул. Речная"},
         {"notes", "auto:user-master-mirror"},
         {"created_at", "2026-04-01"},
         {"point_ids", Json::array({"pt-1"})}},
        {{"name", 42}, {"phone", nullptr}, {"notes", 7}, {"salary_per_shift", "2500,5"}},
        {{"name", "Петров"}},
    };
    // Flattens a candidate into texts so that two of them compare in one step and a mismatch
    // prints its values. The "(none)" mark keeps a missing date apart from an empty one.
    const auto fields = [](const EmployeeCandidate& c) {
        const EmployeeRecord& e = c.employee;
        return std::vector<std::string>{c.entity_id,
                                        e.name,
                                        e.phone,
                                        e.address,
                                        e.passport,
                                        e.created_at.value_or("(none)"),
                                        c.auto_mirror ? "mirror" : "",
                                        e.point_ids_given ? "ids" : "",
                                        std::to_string(e.salary_per_shift.roubles())};
    };
    for (const Json& payload : payloads) {
        // A named row is passed as an lvalue and has to come back unchanged, which the payload
        // comparison below checks.
        const CachedEntityRecord kept = employeeRow("e-1", payload);
        const std::optional<EmployeeCandidate> fromKept = employeeCandidateOfRow(kept, {});
        ASSERT_TRUE(fromKept) << payload.dump();
        EXPECT_EQ(kept.payload, payload);
        // The same row as a temporary, whose values may be moved out. The resulting candidate must
        // not differ for that.
        const std::optional<EmployeeCandidate> fromDropped = employeeCandidateOfRow(employeeRow("e-1", payload), {});
        ASSERT_TRUE(fromDropped) << payload.dump();
        EXPECT_EQ(fields(*fromDropped), fields(*fromKept)) << payload.dump();
    }
    EXPECT_TRUE(employeeCandidateOfRow(employeeRow("e-1", payloads[0]), {})->auto_mirror);  // read before the move
}

TEST(EmployeeProjectionTest, BetterCandidateTestsInOrder) {
    const EmployeeCandidate plain = candidate("e-plain", {{"name", "А"}});
    const EmployeeCandidate phone = candidate("e-phone", {{"name", "А"}, {"phone", "+7916"}});
    const EmployeeCandidate blankPhone = candidate("e-blank", {{"name", "А"}, {"phone", "  "}});
    const EmployeeCandidate notes = candidate("e-notes", {{"name", "А"}, {"notes", "мастер"}});
    const EmployeeCandidate mirrorPhone =
        candidate("e-mirror", {{"name", "А"}, {"phone", "+7916"}, {"notes", "auto:user-master-mirror"}});
    EmployeeCandidate pointed = candidate("e-point", {{"name", "А"}});
    // Set by hand, because the helper projects with an empty points map and would leave the point
    // without a name.
    pointed.employee.point_name = "Центр";

    // Being a real row outranks having a phone: the plain candidate has none and still beats the
    // mirror that does.
    EXPECT_TRUE(isBetterEmployeeCandidate(plain, mirrorPhone));
    EXPECT_FALSE(isBetterEmployeeCandidate(mirrorPhone, plain));
    EXPECT_TRUE(isBetterEmployeeCandidate(phone, notes));
    // A phone of spaces counts as no phone, so the notes decide and the other candidate wins.
    EXPECT_FALSE(isBetterEmployeeCandidate(blankPhone, notes));
    EXPECT_TRUE(isBetterEmployeeCandidate(pointed, plain));
    EXPECT_FALSE(isBetterEmployeeCandidate(plain, pointed));
    // The last test picks the same row whichever comes first.
    EXPECT_NE(isBetterEmployeeCandidate(plain, blankPhone), isBetterEmployeeCandidate(blankPhone, plain));
}

TEST(EmployeeProjectionTest, DedupeMergesNameKeysInFirstMetOrder) {
    const std::vector<EmployeeCandidate> candidates = {
        candidate("e-b1", {{"name", "Борисов Борис"}}),
        candidate("e-a1", {{"name", "Иванов Иван"}}),
        candidate("e-b2", {{"name", " борисов   БОРИС "}, {"phone", "+7916"}}),
        candidate("e-a2", {{"name", "иванов  иван"}, {"phone", "+7916"}}),
    };
    // The names differ only in letter case and spacing, so four candidates make two people. A
    // group keeps the place of its first member: e-b2 was met third but stands first, where e-b1
    // was.
    EXPECT_EQ(refsOf(dedupeEmployeeCandidates(candidates, {})), (std::vector<std::string>{"e-b2", "e-a2"}));
    // The account link beats the phone; a link on both sides leaves it to the tests.
    EXPECT_EQ(refsOf(dedupeEmployeeCandidates(candidates, {"e-a1"})), (std::vector<std::string>{"e-b2", "e-a1"}));
    // Both Иванов rows are linked to accounts, so the link settles nothing and the phone picks
    // e-a2 again.
    EXPECT_EQ(refsOf(dedupeEmployeeCandidates(candidates, {"e-a1", "e-a2"})),
              (std::vector<std::string>{"e-b2", "e-a2"}));
    // The list reader hands its candidates over: the kept records move out
    // whole, the same ones a copy gives.
    std::vector<EmployeeCandidate> handedOver = candidates;
    const std::vector<EmployeeRecord> moved = dedupeEmployeeCandidates(std::move(handedOver), {"e-a1"});
    // Stops the test on a wrong list, because the lines below index its first two elements.
    ASSERT_EQ(refsOf(moved), (std::vector<std::string>{"e-b2", "e-a1"}));
    EXPECT_EQ(moved[0].phone, "+7916");
    EXPECT_EQ(moved[1].name, "Иванов Иван");
}

TEST(EmployeeProjectionTest, MirrorsTakePartOnlyWhenAllAreMirrors) {
    const EmployeeCandidate mirrorA = candidate("e-m1", {{"name", "Петров"}, {"notes", "auto:user-master-mirror"}});
    const EmployeeCandidate mirrorB =
        candidate("e-m2", {{"name", "петров"}, {"phone", "+7"}, {"notes", "auto:user-master-mirror"}});
    const EmployeeCandidate real = candidate("e-real", {{"name", "Сидоров"}});
    // With nothing but mirrors they are merged like other candidates, and the phone picks e-m2.
    EXPECT_EQ(refsOf(dedupeEmployeeCandidates({mirrorA, mirrorB}, {})), (std::vector<std::string>{"e-m2"}));
    // One real employee is enough to leave both mirrors out, even though nobody named Петров
    // remains in the list.
    EXPECT_EQ(refsOf(dedupeEmployeeCandidates({mirrorA, real, mirrorB}, {})), (std::vector<std::string>{"e-real"}));
}

TEST(EmployeeProjectionTest, MirrorMatching) {
    std::vector<EmployeeRecord> employees;
    for (const char* name : {"Петров Пётр Иванович", "Петров", "П. И. Сидоров", "Сидоров И"}) {
        EmployeeRecord e;
        e.name = name;
        e.local_ref = name;
        employees.push_back(e);
    }
    // Gives the name of the employee found, or "-" for none. The notes make the candidate a
    // mirror, and without them it would not be looked up in the list.
    const auto match = [&](const char* name) -> std::string {
        const EmployeeCandidate mirror = candidate("e-m", {{"name", name}, {"notes", "auto:user-master-mirror"}});
        const std::optional<EmployeeRecord> found = matchMirrorEmployee(mirror, employees);
        return found ? found->name : "-";
    };
    EXPECT_EQ(match("Петров Пётр"), "Петров Пётр Иванович");
    // An equal name wins over a longer one that contains it, although "Петров Пётр Иванович" comes
    // earlier in the list.
    EXPECT_EQ(match("  петров "), "Петров");
    // The order of the words does not matter.
    EXPECT_EQ(match("Пётр Иванович Петров"), "Петров Пётр Иванович");
    // Two words agree, but that is not enough when the third one differs.
    EXPECT_EQ(match("Петров Пётр Сергеевич"), "-");
    EXPECT_EQ(match("П И"), "-");                        // single letters only
    EXPECT_EQ(match("п. и. сидоров"), "П. И. Сидоров");  // an equal name still matches
    EXPECT_EQ(match("Иван Сидоров"), "-");               // "Сидоров И" holds one long word only

    // A candidate that is not a mirror comes back as itself, even though no employee in the list
    // has its name.
    const EmployeeCandidate real = candidate("e-real", {{"name", "Кто-то Другой"}});
    EXPECT_EQ(matchMirrorEmployee(real, employees)->local_ref, "e-real");
}

class SeededEmployeesTest : public testing::SeededEntityCacheTest {};

TEST_F(SeededEmployeesTest, EveryRealPersonOnceAndMirrorsMapToThem) {
    const EntityCacheListReader reader(*store);
    // The same memo goes to each read of this pass, including the points that the employee map
    // needs first.
    EntityQueryMemo memo = reader.newMemo();
    EXPECT_EQ(reader.listEmployeeIdsWithUserAccounts(&memo), (EmployeeAccountLinks{"emp-ivanov-account"}));

    const std::vector<EmployeeRecord> employees = reader.listCachedEmployees(memo);
    EXPECT_EQ(refsOf(employees),  // by name, in code unit order
              (std::vector<std::string>{"emp-ivanov-account", "emp-petrov", "emp-sidorova-phone"}));

    const std::map<std::string, EmployeeRecord> byId =
        reader.mapCachedEmployeesById(reader.mapCachedPointsById(&memo), &memo);
    // The list holds three people while the map holds seven ids, because rows left out of the list
    // must still be found by their own id.
    EXPECT_EQ(byId.size(), 7u);  // no placeholder, deleted or blank rows
    // The mirror's id stays a key, but the record under it is the real employee's, so a reference
    // to the mirror leads to emp-petrov. A mirror without a match keeps its own record.
    EXPECT_EQ(byId.at("emp-mirror-petrov").local_ref, "emp-petrov");
    EXPECT_EQ(byId.at("emp-mirror-single").local_ref, "emp-mirror-single");
    // This row of Иванов lost its place in the list to the one with the account. In the map it is
    // not redirected.
    EXPECT_EQ(byId.at("emp-ivanov-phone").local_ref, "emp-ivanov-phone");

    const std::vector<EmployeeRecord> atRiver =
        reader.listCachedEmployees(memo, RentalPoint{0, "Набережная", " pt-river "});
    // The employee emp-petrov names pt-river in its list of points, and that does not bring it in
    // here.
    EXPECT_TRUE(atRiver.empty());  // the point filter reads the employees' point_id column
}

TEST_F(SeededEmployeesTest, APassProjectsTheEmployeesOnceForItsListAndMapAsAReadWithoutMemoDoes) {
    const EntityCacheListReader reader(*store);
    EntityQueryMemo memo = reader.newMemo();
    const RentalPointsByExternalId points = reader.mapCachedPointsById(&memo);
    const std::vector<EmployeeRecord> employees = reader.listCachedEmployees(memo);
    // Counted after the list has been read, so an unchanged count below shows that the map was
    // built without reading rows again.
    const std::size_t reads = memo.rowReadCount();
    const std::map<std::string, EmployeeRecord> byId = reader.mapCachedEmployeesById(points, &memo);
    EXPECT_EQ(memo.rowReadCount(), reads);
    // A null memo is allowed and serves as the reference: sharing reads must not change the
    // result.
    const std::map<std::string, EmployeeRecord> withoutMemo = reader.mapCachedEmployeesById(points, nullptr);
    // With equal sizes, finding each id of one map in the other shows that both hold the same ids.
    // A missing id would make at() throw.
    ASSERT_EQ(byId.size(), withoutMemo.size());
    for (const auto& [id, employee] : byId) {
        EXPECT_EQ(employee.local_ref, withoutMemo.at(id).local_ref) << id;
        EXPECT_EQ(employee.name, withoutMemo.at(id).name) << id;
        EXPECT_EQ(employee.phone, withoutMemo.at(id).phone) << id;
    }
    EXPECT_EQ(refsOf(employees).size(), 3u);
}

TEST_F(SeededEmployeesTest, ProjectsPointsNotesAndRates) {
    const RentalPointsByExternalId points = testing::seededPointsMap(*store);
    const std::optional<CachedEntityRecord> petrovRow = store->findCachedEntityById("employees", "emp-petrov");
    // The optional is dereferenced next, so a missing row must stop the test here.
    ASSERT_TRUE(petrovRow);
    const EmployeeRecord petrov = projectEmployeeRecord(*petrovRow, points);
    EXPECT_EQ(petrov.id, entityNumber("emp-petrov"));
    EXPECT_EQ(petrov.local_ref, "emp-petrov");
    EXPECT_EQ(petrov.point_external_ids, (std::vector<std::string>{"pt-center", "pt-gone", "pt-river"}));
    // pt-gone is not among the known points. It stays in the external ids but gets neither a
    // number nor a name, so three external ids stand against two numbers and two names, and an
    // index into one list does not fit the other.
    EXPECT_EQ(petrov.point_ids, (std::vector<std::int64_t>{entityNumber("pt-center"), entityNumber("pt-river")}));
    EXPECT_EQ(petrov.point_names, (std::vector<std::string>{"Центр", "Набережная"}));
    EXPECT_TRUE(petrov.point_ids_given);
    // A list of points does not fill the single point.
    EXPECT_EQ(petrov.point_id, std::nullopt);
    EXPECT_EQ(petrov.passport, "мастер");
    // 250050 kopecks are 2500.50 roubles. Comparing in kopecks keeps the half rouble out of
    // floating point.
    EXPECT_EQ(petrov.salary_per_shift, Money::fromKopecks(250050));
    EXPECT_EQ(petrov.repair_percent, 10.0);

    const EmployeeRecord ivanov =
        projectEmployeeRecord(*store->findCachedEntityById("employees", "emp-ivanov-account"), points);
    // The opposite case: a single point with its number and name, and no list of points given.
    EXPECT_EQ(ivanov.point_id, entityNumber("pt-center"));
    EXPECT_EQ(ivanov.point_name, "Центр");
    EXPECT_FALSE(ivanov.point_ids_given);
}

}  // namespace
}  // namespace nurv
