#pragma once
// Saving the employee part of the staff editor form, changing only an
// employee's points, and deleting an employee: on the next backend an
// `employees` entity with its outbox event in one transaction, on the legacy
// backend an employees_cache row with its queued table operation, also in
// one transaction.

#include "cache/legacy/snapshot/legacy_cache_rows.h"
#include "cache/records/employee_record.h"
#include "cache/store/entity_cache_store.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "session/workspace/staff_editor_form.h"
#include "sync/outbox/outbox_repository.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

class MainDatabase;

inline constexpr const char* kEmployeeNotSavedTitle = "Сотрудник не сохранён";
inline constexpr const char* kEmployeeNotDeletedTitle = "Сотрудник не удалён";

// The duplicate test of a new employee: the same phone digits, or one name's
// words (two at least) all among the other's.
bool isLikelySameEmployee(const EmployeeRecord& employee, const std::string& name, const std::string& phone);
// The first loaded employee that is likely the typed one.
std::optional<EmployeeRecord> findLikelySameEmployee(const std::vector<EmployeeRecord>& employees,
                                                     const std::string& name, const std::string& phone);
// The typed pay of a shift (readTypedMoney, not negative): the refusal, or none.
std::optional<std::string> employeeShiftPayRefusal(const std::string& text);
// A typed percent (up to two decimals, not negative): the refusal, or none.
std::optional<std::string> employeePercentRefusal(const std::string& text);
// The pay per shift and a percent of fields the form's checks have passed; a
// StateError for any other text.
Money employeeTypedPay(const std::string& text);
double employeeTypedPercent(const std::string& text);
// The checks of the form: the status text, or none.
std::optional<std::string> employeeFormRefusal(const StaffEditorForm& form, bool pointsOnly);

// The selected points' server ids in selection order without repeats;
// StateError for a point without one or for none at all.
std::vector<std::string> pointServerIds(const std::vector<RentalPoint>& points);
// The primary point's server id when it is among `ids`; else StateError.
std::string primaryPointServerId(const std::optional<RentalPoint>& primary, const std::vector<std::string>& ids);

class StaffRepository {
public:
    StaffRepository(EntityCacheStore& cache, OutboxRepository& outbox, Clock& clock)
        : cache_(cache), outbox_(outbox), clock_(clock) {}

    // The whole employee part; answers the employee's UUID.
    std::string saveEmployeeNext(const StaffEditorForm& form);
    // Only the points of an existing employee; answers its UUID.
    std::string saveEmployeePointsNext(const EmployeeRecord& employee, const std::vector<RentalPoint>& points,
                                       const std::optional<RentalPoint>& primary);
    void deleteEmployeeNext(const EmployeeRecord& employee);

private:
    EntityCacheStore& cache_;
    OutboxRepository& outbox_;
    Clock& clock_;
};

struct LegacyEmployeeWrites {
    MainDatabase* database = nullptr;
    Clock* clock = nullptr;
    std::string deviceId;
};
// The columns of an employees_cache row.
LegacyCacheRow employeeCacheRow(const EmployeeRecord& employee);
// A new employee: its queued "table.create" and its pending row with a
// negative id; the cached record.
EmployeeRecord createEmployeeLegacy(const LegacyEmployeeWrites& writes, const StaffEditorForm& form,
                                    const std::optional<RentalPoint>& point);
// A new or an edited employee at the given point (the legacy backend knows
// one point per employee).
void saveEmployeeLegacy(const LegacyEmployeeWrites& writes, const StaffEditorForm& form,
                        const std::optional<RentalPoint>& point);
void deleteEmployeeLegacy(const LegacyEmployeeWrites& writes, const EmployeeRecord& employee);

}  // namespace nurv
