#pragma once
// The rules behind the section callbacks for records and points: the
// deletion access of a repair and of a rental from their lifecycles, the
// point of an observed record selection, and the booking selection notice.

#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"
#include "cache/store/rental_point.h"
#include "session/access/section_access.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct LoginRecord;

inline constexpr std::size_t kObservedPointLookupLimit = 256;

// Trimmed, lower-cased, "ё" read as "е", runs of white space one blank.
std::string normalizedPointNameText(const std::string& name);
// Trimmed, lower-cased, "ё" read as "е", runs of white space or hyphens one "_".
std::string normalizedRecordStatus(const std::string& status);

struct RecordLifecycle {
    std::string status;  // normalised
    std::vector<std::optional<std::string>> closingMarks;
    std::optional<std::string> reopenedAt;
    std::int64_t reopenCount = 0;

    bool reopened() const;
    bool closingMarkSet() const;
};

RecordLifecycle repairLifecycle(const RepairRecord& repair);
RecordLifecycle rentalItemLifecycle(const RentalRecord& item);

bool isPlainlyOpenRepair(const RecordLifecycle& repair);
// At least one item, none reopened, each open without a closing mark or
// finished, and one of them open: the rentals' untouched rule over the rows.
bool isPlainlyOpenRental(const std::vector<RecordLifecycle>& items);

AccessDecision repairDeleteAccess(const LoginRecord* login, const RepairRecord& repair);
AccessDecision decideRentalDeletionAccess(const LoginRecord* login, const std::vector<RentalRecord>& items);

// The one point of the scope that a record names: for a repair by id and/or
// normalised name (both when both are given), for a rental item by name
// only. None for two or more matches and for a scope above 256 points.
std::optional<RentalPoint> observedRecordPoint(const std::vector<RentalPoint>& scope,
                                               const std::optional<std::int64_t>& pointId,
                                               const std::string& pointName);

}  // namespace nurv
