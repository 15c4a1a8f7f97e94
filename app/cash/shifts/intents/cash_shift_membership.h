#pragma once
// Who is in an open cash shift, and the staging of one membership command
// (a colleague joins or leaves): server ids checked, the shift still open,
// the membership state agreeing with the command, then in one transaction
// the pending business operation and its outbox event, or nothing. The same
// command staged again writes nothing; other data under a used id fails.

#include "cache/records/employee_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"
#include "rentals/operations/store/business_operation_store.h"

#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kShiftMembershipIdReusedMessage =
    "Идентификатор операции смены уже использован с другими данными.";
inline constexpr const char* kShiftAlreadyClosedMessage = "Смена на точке уже закрыта.";
inline constexpr const char* kLastShiftMemberMessage = "В смене больше никого нет: закройте смену со сверкой кассы.";

// Members whose `left_at` is empty, in list order.
std::vector<CashShiftMember> activeShiftMembers(const EmployeeShiftRecord& shift);
// The trimmed, lower-cased server id among the active members; an empty id
// never is one.
bool isActiveShiftMember(const EmployeeShiftRecord& shift, const std::string& employeeServerId);
// With members listed, the employee's server id among the active ones; with
// none, whether the shift's opener is this employee (local id).
bool isEmployeeInShift(const EmployeeShiftRecord& shift, const EmployeeRecord& employee);
// The opener counts as the only member of a shift without a member list.
int activeMemberCount(const EmployeeShiftRecord& shift);

enum class ShiftMembershipKind { join, leave };

struct ShiftMembershipInput {
    ShiftMembershipKind kind = ShiftMembershipKind::join;
    EmployeeRecord employee;
    Instant at;
    std::string operationId;
    RentalPoint point;
    EmployeeShiftRecord shift;
};

// The operation id; a refusal is a StateError and writes nothing.
std::string joinCashShift(BusinessOperationStore& store, const ShiftMembershipInput& input);

}  // namespace nurv
