#pragma once
// The colleagues the work schedule puts at a point today, named in the
// shift opening so that the opener sees who else is expected.

#include "cache/records/employee_record.h"
#include "cache/store/entity_cache_store.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"

#include <functional>
#include <string>
#include <vector>

namespace nurv {

struct ScheduledColleague {
    std::string employee_id;  // trimmed, lower case; may be empty
    std::string employee_name;
};

// Empty when the opener is among the colleagues (the same id, or the same
// name compared lower-case with "ё" read as "е" and blanks collapsed); else
// the distinct non-empty names, compared alike, in list order.
std::vector<std::string> scheduledColleagueNames(const std::string& openerId, const std::string& openerName,
                                                 const std::vector<ScheduledColleague>& colleagues);

// Today's live work-schedule shift rows of the point (by its server id) that
// name an employee, in the reader's order; none without a server id.
std::vector<ScheduledColleague> readScheduledShiftRows(EntityCacheStore& store, const Instant& today,
                                                       const RentalPoint& point);

// The names of today's scheduled colleagues of the opening employee; a
// failure is logged ("shift_opener:schedule_lookup skipped error=…") and
// gives none.
std::vector<std::string> lookupScheduledColleagues(EntityCacheStore& store, const Clock& clock,
                                                   const RentalPoint& point, const EmployeeRecord& employee,
                                                   const std::function<void(const std::string&)>& log);

}  // namespace nurv
