/*
 * Decides which rows the employee and account lists show, which choices their filters offer, and
 * when two records or points count as the same. Filter options come from the same records as the
 * list, and a stored filter applies while it is still among them. The list functions return
 * indexes into the caller's vector, in its order, so they must be computed again when that vector
 * changes. Nothing is kept between calls.
 */
#include "staff/screens/staff_list_rules.h"

#include "core/base/text.h"
#include "core/search/search_query_matcher.h"
#include "core/words/word_key.h"
#include "staff/employees/staff_shared.h"

#include <algorithm>
#include <map>

namespace nurv {

namespace {

// Blank values and exact repeats are dropped after trimming, then the rest is sorted by lower-case
// text. Repeats are compared with case: «Центр», « Центр » and «центр» leave two entries, «Центр»
// and «центр», in the order met, because the sort is stable.
std::vector<std::string> sortedOnceByLowerText(const std::vector<std::string>& values) {
    std::vector<std::string> out;
    for (const std::string& raw : values) {
        const std::string value = trimText(raw);
        if (!value.empty() && std::find(out.begin(), out.end(), value) == out.end()) out.push_back(value);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const std::string& a, const std::string& b) { return toLowerText(a) < toLowerText(b); });
    return out;
}

bool sameReferenceOrId(const std::optional<std::string>& aRef, std::int64_t aId, const std::optional<std::string>& bRef,
                       std::int64_t bId) {
    const std::string a = trimText(aRef.value_or(std::string()));
    const std::string b = trimText(bRef.value_or(std::string()));
    // References decide only when both sides have one: «r1» and «r2» differ even with equal ids.
    // If one is missing or blank the ids decide, so «r1» with id 5 equals a record without a
    // reference and with id 5.
    if (!a.empty() && !b.empty()) return a == b;
    return aId == bId;
}

int completenessScore(const EmployeeRecord& e) {
    // Each weight exceeds the sum of those below it, so the fields rank strictly: a reference
    // alone gives 8 and beats a point id, point name and phone together, 4 + 2 + 1 = 7.
    int score = 0;
    if (!trimText(e.local_ref.value_or(std::string())).empty()) score += 8;
    if (e.point_id) score += 4;
    if (!trimText(e.point_name).empty()) score += 2;
    if (!trimText(e.phone).empty()) score += 1;
    return score;
}

bool isDeletedRecord(const EmployeeRecord& e) { return toLowerText(trimText(e.local_state)) == "deleted"; }

// Whether `later` replaces `kept` within one name group.
bool replacesKept(const EmployeeRecord& kept, const EmployeeRecord& later, std::optional<std::int64_t> linkedId) {
    // A test decides only where the two records differ: first the linked employee, then a record
    // not marked deleted, then the higher score, then the smaller id. With linked id 7, record 7
    // wins even if it is deleted and record 3 is complete.
    if (linkedId && (kept.id == *linkedId) != (later.id == *linkedId)) return later.id == *linkedId;
    if (isDeletedRecord(kept) != isDeletedRecord(later)) return !isDeletedRecord(later);
    const int a = completenessScore(kept);
    const int b = completenessScore(later);
    if (a != b) return b > a;
    return later.id < kept.id;
}

bool samePoint(const RentalPoint& a, const RentalPoint& b) { return staffPointKey(a) == staffPointKey(b); }

}  // namespace

std::string staffListCountText(std::size_t shown, std::size_t total) {
    if (shown == total) return "всего " + std::to_string(total);
    return "строк " + std::to_string(shown) + " из " + std::to_string(total);
}

std::vector<std::string> employeePointNames(const EmployeeRecord& employee) {
    std::vector<std::string> names;
    for (const std::string& raw : employee.point_names) {
        const std::string name = trimText(raw);
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    const std::string own = trimText(employee.point_name);
    // The employee's own point goes to the front when the list lacks it; a name already listed
    // keeps its place. Own «B» with a list of «A» gives «B», «A».
    if (!own.empty() && std::find(names.begin(), names.end(), own) == names.end()) names.insert(names.begin(), own);
    return names;
}

std::vector<std::string> employeePointFilterOptions(const std::vector<EmployeeRecord>& employees) {
    std::vector<std::string> all;
    for (const EmployeeRecord& employee : employees)
        for (const std::string& name : employeePointNames(employee)) all.push_back(name);
    return sortedOnceByLowerText(all);
}

std::string effectiveListFilter(const std::string& stored, const std::vector<std::string>& options) {
    // A stored choice that has left the options becomes the empty string, which the list functions
    // treat as no filter, so the list does not turn up empty because of a point or role that no
    // longer occurs.
    return std::find(options.begin(), options.end(), stored) != options.end() ? stored : std::string();
}

std::vector<std::size_t> shownEmployeeIndexes(const std::vector<EmployeeRecord>& employees, const std::string& search,
                                              const std::string& pointFilter) {
    const std::string filter = effectiveListFilter(pointFilter, employeePointFilterOptions(employees));
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < employees.size(); ++i) {
        const EmployeeRecord& e = employees[i];
        if (!filter.empty()) {
            const std::vector<std::string> names = employeePointNames(e);
            // The filter accepts any of the employee's point names, while the search below gets
            // only the own point name besides name and phone.
            if (std::find(names.begin(), names.end(), filter) == names.end()) continue;
        }
        if (!matchesSearchQuery(search, {e.name, e.point_name, e.phone})) continue;
        shown.push_back(i);
    }
    return shown;
}

bool isSameEmployeeRecord(const EmployeeRecord& a, const EmployeeRecord& b) {
    return sameReferenceOrId(a.local_ref, a.id, b.local_ref, b.id);
}

std::string accountRoleLabel(const std::string& role) {
    const std::string word = toLowerText(trimText(role));
    if (word == "super_admin" || word == "superadmin") return "Суперадмин";
    if (word == "admin" || word == "administrator") return "Администратор";
    if (word == "user" || word == "employee" || word == "staff") return "Сотрудник";
    if (word == "partner") return "Партнёр";
    // An unknown role word is shown as stored, trimmed but with its case kept.
    return trimText(role);
}

std::string linkedEmployeeName(const UserRecord& user, const std::vector<EmployeeRecord>& employees) {
    // The result is empty both without a link and when the linked employee is not in the list.
    if (!user.employee_id) return {};
    for (const EmployeeRecord& employee : employees)
        if (employee.id == *user.employee_id) return employee.name;
    return {};
}

std::vector<std::string> accountRoleFilterOptions(const std::vector<UserRecord>& users) {
    std::vector<std::string> roles;
    for (const UserRecord& user : users) roles.push_back(user.role);
    return sortedOnceByLowerText(roles);
}

std::vector<std::size_t> shownUserIndexes(const std::vector<UserRecord>& users,
                                          const std::vector<EmployeeRecord>& employees, const std::string& search,
                                          const std::string& roleFilter) {
    const std::string filter = effectiveListFilter(roleFilter, accountRoleFilterOptions(users));
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < users.size(); ++i) {
        const UserRecord& u = users[i];
        // The options were trimmed, so the role is trimmed before comparing. Case still counts:
        // «Admin» and «admin» are separate choices.
        if (!filter.empty() && trimText(u.role) != filter) continue;
        // The search gets the stored role word, not the label that accountRoleLabel makes of it.
        if (!matchesSearchQuery(search, {u.username, u.fullname, u.role, u.permissions,
                                         linkedEmployeeName(u, employees), u.local_state}))
            continue;
        shown.push_back(i);
    }
    return shown;
}

bool isSameAccountRecord(const UserRecord& a, const UserRecord& b) {
    return sameReferenceOrId(a.local_ref, a.id, b.local_ref, b.id);
}

std::vector<EmployeeRecord> accountEmployeeOptions(const std::vector<EmployeeRecord>& employees,
                                                   std::optional<std::int64_t> linkedId) {
    std::vector<std::string> order;
    std::map<std::string, EmployeeRecord> kept;
    for (const EmployeeRecord& employee : employees) {
        const std::string name = normaliseWordKey(employee.name);
        // Employees with the same normalised name share one option. Nameless ones are keyed by id
        // so that they do not fall into one group, and the prefixes keep an employee named «id:5»
        // apart from a nameless record 5.
        const std::string key = name.empty() ? "id:" + std::to_string(employee.id) : "name:" + name;
        const auto found = kept.find(key);
        if (found == kept.end()) {
            order.push_back(key);
            kept.emplace(key, employee);
        } else if (replacesKept(found->second, employee, linkedId)) {
            // The winner takes over the group's entry; the key is already in order, so the name
            // still yields one option.
            found->second = employee;
        }
    }
    std::vector<EmployeeRecord> options;
    for (const std::string& key : order) options.push_back(kept.at(key));
    std::stable_sort(options.begin(), options.end(), [](const EmployeeRecord& a, const EmployeeRecord& b) {
        const std::string an = employeeDisplayName(a);
        const std::string bn = employeeDisplayName(b);
        // Different groups can still have equal display names; the id then fixes their order.
        if (an != bn) return an < bn;
        return a.id < b.id;
    });
    return options;
}

std::string staffPointKey(const RentalPoint& point) {
    const std::string external = trimText(point.external_id.value_or(std::string()));
    if (!external.empty()) return external;
    // Without an external id the key joins id and name, as in «local:7:Центр», so renaming such a
    // point makes it a different one for samePoint.
    return "local:" + std::to_string(point.id) + ":" + point.name;
}

PointChipChange pointChipChanged(const std::vector<RentalPoint>& points, const std::vector<RentalPoint>& selected,
                                 const std::optional<RentalPoint>& primary, const RentalPoint& chip, bool ticked) {
    PointChipChange change;
    const auto isSelected = [&](const RentalPoint& p) {
        return std::any_of(selected.begin(), selected.end(), [&](const RentalPoint& s) { return samePoint(s, p); });
    };
    // The kept selection is rebuilt in the order of points, and a selected point missing from
    // points drops out. The chip is left out here and appended if ticked, so it appears once, at
    // the end: points A, B, C with B and C selected and A ticked give B, C, A.
    for (const RentalPoint& point : points)
        if (isSelected(point) && !samePoint(point, chip)) change.selection.push_back(point);
    if (ticked) change.selection.push_back(chip);
    const bool primaryWasSelected = primary && std::any_of(selected.begin(), selected.end(), [&](const RentalPoint& s) {
                                        return samePoint(s, *primary);
                                    });
    // A ticked chip becomes primary when there was no primary or it was not among the selected
    // points; an existing selected primary is left alone.
    if (ticked && !primaryWasSelected) change.primary = std::optional<RentalPoint>(chip);
    // Unticking the primary passes the role to the first point left: with A and B selected and A
    // primary, unticking A makes B primary. With nothing left the primary is set to empty.
    if (!ticked && primary && samePoint(*primary, chip)) {
        change.primary = change.selection.empty() ? std::optional<RentalPoint>()
                                                  : std::optional<RentalPoint>(change.selection.front());
    }
    return change;
}

}  // namespace nurv
