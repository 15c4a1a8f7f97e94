#pragma once
// The shell side of the new-rental form's submit: the checks before anything
// is written (items, account, responsible employee, point, shift, payment
// choice, bikes taken meanwhile), the attempt log lines, and the creation run
// as the shell's exclusive busy action; plus the responsible employee picker.

#include "rentals/screens/submission/new_rental_shell.h"
#include "rentals/screens/submission/rental_submission.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// Called with the created flag; the form closes itself on true.
using RentalSubmitCallback = std::function<void(bool created)>;

QCoro::Task<void> submitNewRental(NewRentalShell* shell, NewRentalSubmission submission,
                                  RentalSubmitCallback callback = {});

// Checks that renting may start and opens the form; its submit runs
// submitNewRental.
QCoro::Task<void> startNewRental(NewRentalShell* shell, std::optional<RentalSlotPrefill> slot = std::nullopt,
                                 std::optional<std::int64_t> preselectedPointId = std::nullopt);
// The form's hours: a slot's minutes rounded up to hours within 1..24;
// without a slot the whole number in the duration field as it stands, or 1.
std::int64_t newRentalFormHours(const std::optional<std::int64_t>& slotMinutes, const std::string& durationField);

// A point id list holds the point's id, else its external id is in the
// external id list; a single point by its id, else by the normalised name.
bool employeeMatchesPoint(const EmployeeRecord& employee, const RentalPoint& point);
// The loaded employees with a server id that work at (onlyPointWorkers) or
// match the point, sorted by name.
std::vector<EmployeeRecord> responsibleEmployeeCandidates(const std::vector<EmployeeRecord>& employees,
                                                          const RentalPoint& point, bool onlyPointWorkers);
QCoro::Task<std::optional<EmployeeRecord>> pickResponsibleEmployee(NewRentalShell* shell, RentalPoint point,
                                                                   std::string title, bool onlyPointWorkers = false);

}  // namespace nurv
