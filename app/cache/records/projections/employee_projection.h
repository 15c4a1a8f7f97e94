#pragma once
// Employee records of cached `employees` entities and their deduplication:
// which rows take part (no deleted rows, blank or placeholder names), how
// rows that name one person are merged, and which real employee an
// automatically created master mirror stands for.

#include "cache/records/employee_record.h"
#include "cache/records/projections/rental_points_map.h"
#include "cache/store/cached_entity_record.h"
#include "core/base/json.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

struct EmployeeCandidate {
    std::string entity_id;  // the row's, as stored
    EmployeeRecord employee;
    bool auto_mirror = false;
};

// The entity ids of employees that a live cached user account refers to.
using EmployeeAccountLinks = std::set<std::string, std::less<>>;

// The record's `passport` field holds the payload's notes.
EmployeeRecord projectEmployeeRecord(const CachedEntityRecord& row, const RentalPointsByExternalId& points);

// None for a deleted row and for a blank or placeholder name.
std::optional<EmployeeCandidate> employeeCandidateOfRow(const CachedEntityRecord& row,
                                                        const RentalPointsByExternalId& points);
// The same for a row dropped after it: its texts move into the record.
std::optional<EmployeeCandidate> employeeCandidateOfRow(CachedEntityRecord&& row,
                                                        const RentalPointsByExternalId& points);

// The notes name the server's automatic master mirror of a user account.
bool isAutoMirrorEmployee(const Json& payload);
// A staff word, an optional number sign and digits ("Сотрудник #7").
bool isPlaceholderEmployeeName(std::string_view name);

// The trimmed text forms of a JSON list's elements, empty ones and repeats
// dropped; anything but a list (a text included) gives none.
std::vector<std::string> readPointIdList(const Json& value);

// One record per name key, in the order the keys were first met. Mirrors
// take part only when every candidate is one; a row an account refers to
// beats one it does not; otherwise isBetterEmployeeCandidate decides.
std::vector<EmployeeRecord> dedupeEmployeeCandidates(const std::vector<EmployeeCandidate>& candidates,
                                                     const EmployeeAccountLinks& accountLinks);
// The same, moving the kept records out of the candidates.
std::vector<EmployeeRecord> dedupeEmployeeCandidates(std::vector<EmployeeCandidate>&& candidates,
                                                     const EmployeeAccountLinks& accountLinks);
// The positions of the kept candidates, in the order of their name keys.
std::vector<std::size_t> keptEmployeeCandidates(const std::vector<EmployeeCandidate>& candidates,
                                                const EmployeeAccountLinks& accountLinks);

// Not a mirror, then a phone, then notes, then a point name; else the
// smaller hash of local_ref.
bool isBetterEmployeeCandidate(const EmployeeCandidate& candidate, const EmployeeCandidate& kept);

// A real employee's own record; for a mirror the deduplicated employee with
// the same name key, else the first whose name holds every word (longer than
// one character) of the mirror's name when it has at least two such words.
std::optional<EmployeeRecord> matchMirrorEmployee(const EmployeeCandidate& candidate,
                                                  const std::vector<EmployeeRecord>& employees);

}  // namespace nurv
