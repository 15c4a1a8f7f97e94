/*
 * Turns cached employee rows into employee records and merges the rows that name one person. A row
 * passes the deleted test, has its payload read once through a shared key table, and becomes a
 * candidate unless its name is blank or a placeholder. The candidates then go as one list through
 * keptEmployeeCandidates, which picks a winner per normalised name, and both dedupe overloads
 * build their result from the positions it returns. matchMirrorEmployee works last, on that
 * deduplicated list, to find whom a mirror stands for.
 */
#include "cache/records/projections/employee_projection.h"

#include "cache/records/values/payload_values.h"
#include "cache/records/values/row_value_rules.h"
#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "core/json/lenient_values.h"
#include "core/words/word_key.h"

#include <algorithm>
#include <unordered_map>

namespace nurv {

namespace {

constexpr std::string_view kStaffWords[] = {"сотрудник", "employee", "стафф", "staff"};

// Bytes of multi-byte UTF-8 characters fall outside this range whether char is signed or not, so
// scanning byte by byte never takes part of a letter for a digit.
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Moves by whole code points, so the returned byte position stays on a character boundary; it
// equals text.size() when only white space was left.
std::size_t skipWhiteSpace(std::string_view text, std::size_t pos) {
    while (pos < text.size()) {
        const Utf8CodePoint cp = decodeUtf8At(text, pos);
        if (!isUnicodeWhiteSpace(cp.codePoint)) break;
        pos += cp.length;
    }
    return pos;
}

// The words of a name key longer than one character.
std::set<std::string> significantWords(const std::string& key) {
    std::set<std::string> words;
    for (std::string& word : splitAtWhiteSpace(key)) {
        // Counted in code points because a single Cyrillic letter already takes two bytes; this is
        // what keeps initials out of the word match.
        if (codePointCount(word) > 1) words.insert(std::move(word));
    }
    return words;
}

bool isNotEmptyTrimmed(const std::string& text) { return !isBlank(text); }

// -1 when only the kept one has the quality, 1 when only the new one has it.
int preferHaving(bool candidateHas, bool keptHas) { return candidateHas == keptHas ? 0 : (candidateHas ? 1 : -1); }

}  // namespace

namespace {

// The payload keys the employee record reads, found in one walk.
enum EmployeeKey : std::size_t {
    // The order must match the key list in employeeKeys: each enumerator is the index of its key
    // there, so kEmployeePointId is 1 and "point_id" stands second. Insert or move an entry in
    // both places, or fields are read from the wrong key.
    kEmployeeName,
    kEmployeePointId,
    kEmployeePointIds,
    kEmployeePhone,
    kEmployeeAddress,
    kEmployeeNotes,
    kEmployeeSalaryPerShift,
    kEmployeeRepairPercent,
    kEmployeePartsPercent,
    kEmployeeCreatedAt,
};

const PayloadKeyTable& employeeKeys() {
    static const PayloadKeyTable keys{"name",  "point_id",         "point_ids",      "phone",         "address",
                                      "notes", "salary_per_shift", "repair_percent", "parts_percent", "created_at"};
    return keys;
}

// The texts are taken from the fields: copied from a kept row, moved out of
// a dropped one.
EmployeeRecord projectEmployeeFields(const CachedEntityRecord& row, PayloadFields& fields,
                                     const RentalPointsByExternalId& points) {
    EmployeeRecord employee;
    employee.id = entityNumber(row.entity_id);
    employee.local_ref = row.entity_id;
    employee.local_state.clear();
    employee.name = fields.takeText(kEmployeeName);

    if (const RentalPoint* point = findReferencedPoint(points, fields[kEmployeePointId])) {
        employee.point_id = point->id;
        employee.point_name = point->name;
    }

    employee.point_external_ids = readPointIdList(fields[kEmployeePointIds]);
    for (const std::string& externalId : employee.point_external_ids) {
        const auto found = points.find(externalId);
        // An id without a known point stays in point_external_ids but adds nothing to the other
        // two lists. With three external ids and the second unknown, point_ids and point_names
        // hold two entries each: these two run in step with each other, not with the external ids.
        if (found == points.end()) continue;
        employee.point_ids.push_back(found->second.id);
        employee.point_names.push_back(found->second.name);
    }
    // Tells a payload without the key from one whose list is empty, as both leave
    // point_external_ids empty.
    employee.point_ids_given = fields.contains(kEmployeePointIds);

    employee.phone = fields.takeText(kEmployeePhone);
    employee.address = fields.takeText(kEmployeeAddress);
    employee.passport = fields.takeText(kEmployeeNotes);
    employee.salary_per_shift = lenientMoneyOf(fields[kEmployeeSalaryPerShift]);
    employee.repair_percent = toDoubleLenient(fields[kEmployeeRepairPercent]);
    employee.parts_percent = toDoubleLenient(fields[kEmployeePartsPercent]);
    employee.created_at = fields.takeOptionalText(kEmployeeCreatedAt);
    return employee;
}

bool isAutoMirrorNotes(const Json* notes) {
    // Lower-cased first, so the markers below must be written in lower case. Absent notes become
    // an empty text, which holds neither marker.
    const std::string text = toLowerText(trimText(notes == nullptr ? std::string() : valueTextForm(*notes)));
    return text.find("auto:user-master-mirror") != std::string::npos ||
           text.find("auto-created from user repair assignment") != std::string::npos;
}

std::optional<EmployeeCandidate> candidateOfFields(const CachedEntityRecord& row, PayloadFields& fields,
                                                   const RentalPointsByExternalId& points) {
    // The notes are read before the record takes them.
    const bool mirror = isAutoMirrorNotes(fields.contains(kEmployeeNotes) ? &fields[kEmployeeNotes] : nullptr);
    EmployeeRecord employee = projectEmployeeFields(row, fields, points);
    // Tested on the finished record, so every candidate has a name that is neither blank nor a
    // placeholder.
    if (isBlank(employee.name) || isPlaceholderEmployeeName(employee.name)) return std::nullopt;
    return EmployeeCandidate{row.entity_id, std::move(employee), mirror};
}

}  // namespace

EmployeeRecord projectEmployeeRecord(const CachedEntityRecord& row, const RentalPointsByExternalId& points) {
    PayloadFields fields(row, employeeKeys());
    return projectEmployeeFields(row, fields, points);
}

std::optional<EmployeeCandidate> employeeCandidateOfRow(const CachedEntityRecord& row,
                                                        const RentalPointsByExternalId& points) {
    if (isDeletedRow(row)) return std::nullopt;
    PayloadFields fields(row, employeeKeys());
    return candidateOfFields(row, fields, points);
}

std::optional<EmployeeCandidate> employeeCandidateOfRow(CachedEntityRecord&& row,
                                                        const RentalPointsByExternalId& points) {
    // Tested before the move below, since the test reads the row.
    if (isDeletedRow(row)) return std::nullopt;
    PayloadFields fields(std::move(row), employeeKeys());
    return candidateOfFields(row, fields, points);
}

bool isAutoMirrorEmployee(const Json& payload) { return isAutoMirrorNotes(findMember(payload, "notes")); }

bool isPlaceholderEmployeeName(std::string_view name) {
    const std::string text = toLowerText(trimText(name));
    for (std::string_view word : kStaffWords) {
        // No staff word is the beginning of another, so the first one that matches settles the
        // answer and the returns inside the loop skip no other match.
        if (!std::string_view(text).starts_with(word)) continue;
        std::size_t pos = skipWhiteSpace(text, word.size());
        // For "staff #12" the word ends at 5, the space leads to 6, the sign to 7, and the digits
        // run from 7 to 9, the end of the text: a placeholder.
        if (pos < text.size() && text[pos] == '#') pos = skipWhiteSpace(text, pos + 1);
        const std::size_t digitsStart = pos;
        while (pos < text.size() && isAsciiDigit(text[pos])) ++pos;
        // A staff word without a number counts as a real name, and so does one with other text
        // after the digits, such as "staff 7b".
        if (pos == digitsStart) return false;
        return skipWhiteSpace(text, pos) == text.size();
    }
    return false;
}

std::vector<std::string> readPointIdList(const Json& value) {
    std::vector<std::string> ids;
    if (!value.is_array()) return ids;
    for (const Json& element : value) {
        std::string id = trimText(valueTextForm(element));
        // The linear search keeps the first occurrence and the order of the list, which a set
        // would lose.
        if (id.empty() || std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
        ids.push_back(std::move(id));
    }
    return ids;
}

bool isBetterEmployeeCandidate(const EmployeeCandidate& candidate, const EmployeeCandidate& kept) {
    const EmployeeRecord& a = candidate.employee;
    const EmployeeRecord& b = kept.employee;
    // Listed by priority: the first verdict that is not 0 decides. A candidate with notes but no
    // phone loses to one with a phone but no notes, as -1 for the phone comes before 1 for the
    // notes.
    const int tests[] = {
        preferHaving(!candidate.auto_mirror, !kept.auto_mirror),
        preferHaving(isNotEmptyTrimmed(a.phone), isNotEmptyTrimmed(b.phone)),
        preferHaving(isNotEmptyTrimmed(a.passport), isNotEmptyTrimmed(b.passport)),
        preferHaving(isNotEmptyTrimmed(a.point_name), isNotEmptyTrimmed(b.point_name)),
    };
    for (int verdict : tests) {
        if (verdict != 0) return verdict > 0;
    }
    // Depends on the rows' own ids and not on their order in the list, so the same two rows give
    // the same winner either way round. On equal hashes the kept one stays.
    return stablePositiveHash31(a.local_ref.value_or("")) < stablePositiveHash31(b.local_ref.value_or(""));
}

std::vector<std::size_t> keptEmployeeCandidates(const std::vector<EmployeeCandidate>& candidates,
                                                const EmployeeAccountLinks& accountLinks) {
    // As soon as one real employee is present, mirrors are left out altogether, even those whose
    // name no real row shares.
    const bool allMirrors =
        std::all_of(candidates.begin(), candidates.end(), [](const EmployeeCandidate& c) { return c.auto_mirror; });
    // The kept candidate of each name key, in the order the keys were first
    // met.
    std::vector<std::size_t> kept;
    // Maps a name key to its index in `kept`, not to a candidate; a later winner overwrites that
    // slot, so the key keeps its place in the order.
    std::unordered_map<std::string, std::size_t> slotOfKey;
    slotOfKey.reserve(candidates.size());
    for (std::size_t at = 0; at < candidates.size(); ++at) {
        const EmployeeCandidate& candidate = candidates[at];
        if (candidate.auto_mirror && !allMirrors) continue;
        std::string key = normaliseWordKey(candidate.employee.name);
        // A name can be more than blank and still normalise to nothing; such rows would otherwise
        // all merge under the empty key.
        if (key.empty()) continue;
        const auto [found, added] = slotOfKey.try_emplace(std::move(key), kept.size());
        if (added) {
            kept.push_back(at);
            continue;
        }
        std::size_t& slot = kept[found->second];
        const EmployeeCandidate& held = candidates[slot];
        const bool newLinked = accountLinks.contains(candidate.entity_id);
        const bool keptLinked = accountLinks.contains(held.entity_id);
        // An account link outranks every quality of the record: a linked row without a phone
        // replaces an unlinked one that has it. The qualities are compared only when both or
        // neither are linked.
        if (newLinked != keptLinked) {
            if (newLinked) slot = at;
        } else if (isBetterEmployeeCandidate(candidate, held)) {
            slot = at;
        }
    }
    return kept;
}

std::vector<EmployeeRecord> dedupeEmployeeCandidates(const std::vector<EmployeeCandidate>& candidates,
                                                     const EmployeeAccountLinks& accountLinks) {
    std::vector<EmployeeRecord> employees;
    const std::vector<std::size_t> kept = keptEmployeeCandidates(candidates, accountLinks);
    employees.reserve(kept.size());
    for (const std::size_t at : kept) employees.push_back(candidates[at].employee);
    return employees;
}

std::vector<EmployeeRecord> dedupeEmployeeCandidates(std::vector<EmployeeCandidate>&& candidates,
                                                     const EmployeeAccountLinks& accountLinks) {
    std::vector<EmployeeRecord> employees;
    const std::vector<std::size_t> kept = keptEmployeeCandidates(candidates, accountLinks);
    employees.reserve(kept.size());
    // The positions are distinct, so no record is moved from twice. The choice is complete by now;
    // the kept candidates are left with moved-from records.
    for (const std::size_t at : kept) employees.push_back(std::move(candidates[at].employee));
    return employees;
}

std::optional<EmployeeRecord> matchMirrorEmployee(const EmployeeCandidate& candidate,
                                                  const std::vector<EmployeeRecord>& employees) {
    // A real employee gets its own record back even when deduplication kept another row of that
    // name.
    if (!candidate.auto_mirror) return candidate.employee;
    const std::string key = normaliseWordKey(candidate.employee.name);
    // A full pass for equal keys comes first, so an exact match late in the list beats a looser
    // one near its start.
    for (const EmployeeRecord& employee : employees) {
        if (normaliseWordKey(employee.name) == key) return employee;
    }
    const std::set<std::string> words = significantWords(key);
    // One shared word, such as a first name alone, is too little to identify a person.
    if (words.size() <= 1) return std::nullopt;
    for (const EmployeeRecord& employee : employees) {
        const std::set<std::string> own = significantWords(normaliseWordKey(employee.name));
        // std::includes needs both ranges sorted, which the sets provide. Word order therefore
        // does not matter: {north, west} is found in {east, north, west}, but not the other way
        // round.
        if (std::includes(own.begin(), own.end(), words.begin(), words.end())) return employee;
    }
    return std::nullopt;
}

}  // namespace nurv
