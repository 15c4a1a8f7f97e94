#pragma once
// The open cash shifts of a point as the operations' shift rules read them,
// and the one shift a money operation at the point takes of them.

#include "cache/records/shift_record.h"
#include "cache/store/entity_cache_store.h"
#include "cache/store/rental_point.h"
#include "core/enums/enums_core.h"
#include "rentals/operations/scope/rental_command_scope.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace nurv {

// The open shifts of the point (of every point when none is given): the
// shifts the workspace loaded on the legacy backend, else the open cash
// shifts of the entity cache, each named from `points`.
std::vector<EmployeeShiftRecord> openCashShiftsOf(BackendKind backend,
                                                  const std::vector<EmployeeShiftRecord>& legacyShifts,
                                                  EntityCacheStore& cache, const std::vector<RentalPoint>& points,
                                                  const std::optional<RentalPoint>& point);

// The point's first open shift of the employee when one is given and has
// one (another employee's may be open there too), else its first of anybody.
std::optional<EmployeeShiftRecord> openShiftOfPointOwnFirst(const std::vector<EmployeeShiftRecord>& openShifts,
                                                            const RentalPoint& point,
                                                            std::optional<std::int64_t> employeeId);

// The shift a money operation at the point takes: the point's open shift,
// the user's own first, kept only when `findUsableShiftAtPoint` accepts it.
std::optional<EmployeeShiftRecord> usableShiftOfPoint(const RentalResponsibleContext& context,
                                                      const std::vector<EmployeeShiftRecord>& openShifts,
                                                      const RentalPoint& point);

}  // namespace nurv
