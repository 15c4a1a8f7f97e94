#pragma once
// Repair records from cached repairs: a `repairs` entity with its
// `repair_services` and `repair_parts` lines becomes a RepairRecord with its
// client, point and master, the id lists and one-line summary of its lines,
// the labour and parts split, the status and the close time.

#include "cache/records/projections/projection_lookup_maps.h"
#include "cache/records/repair_record.h"
#include "cache/store/cached_entity_record.h"
#include "core/text/money.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// The most entries one line puts in a repair's id list, as many as the
// repair editor lets a line count: a server's quantity beyond it still counts
// in the line's money and label, only not one entry per unit.
inline constexpr std::int64_t kMaxRepairLineEntries = 99;

// What the lines of one repair add up to while it is projected.
struct RepairLineTally {
    std::vector<std::string> serviceIds;  // one entry per counted unit
    std::vector<std::string> partIds;     // one entry per unit used
    Money servicesTotal;
};

// Services by name are keyed by normaliseWordKey of the name. A part line
// whose quantity passes kMaxStockQuantity is left out of the record with a
// log line; the part's entries in parts_ids are held to kMaxRepairLineEntries
// per line.
RepairRecord projectRepairRecord(const CachedEntityRecord& repair, std::span<const CachedEntityRecord> serviceLines,
                                 std::span<const CachedEntityRecord> partLines, const CachedPointsMap& points,
                                 const CachedClientsMap& clients, const CachedEmployeesMap& employees,
                                 const CachedPartsMap& parts, const CachedServicesMap& servicesByName,
                                 const CachedServicesMap& servicesById);

// Adds one service line to the tally and returns its label; a line without
// a name adds nothing and has an empty label. The money of a line is its
// quantity times its price; the quantity rounded and held to
// 1..kMaxRepairLineEntries is the number of its entries in the id list.
std::string describeRepairServiceLine(const CachedEntityRecord& line, RepairLineTally& tally,
                                      const CachedServicesMap& servicesByName, const CachedServicesMap& servicesById);

// The first of closed_at, issued_at, completed_at that is later than the
// payload's reopened_at (an unreadable time counts as later).
std::optional<std::string> repairClosedAt(const Json& payload);
std::string normalizeRepairPayloadStatus(std::string_view status);
// Removes the manual price audit note that the repair editor appends to the
// problem description.
std::string stripRepairPriceAudit(std::string_view text);

// Negative when `a` comes first: newest update, else close, else creation.
int compareRepairRecordsByRecency(const RepairRecord& a, const RepairRecord& b);

}  // namespace nurv
