#pragma once
// How a change that still waits in a send queue reads in the local change
// history: the entity types of an area word and the Russian title and
// details of one queued payload.

#include "core/base/json.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

struct LocalChangeDescription {
    std::string title;
    std::string details;
    std::string kind;      // the lower-cased entity type described
    std::string recordId;  // the described record's id
};

// The entity types (or legacy tables) of an area word; none means all.
std::vector<std::string> sectionEntityTypes(const std::string& areaWord);
// Adds cash_operations after income or expense and cash_shifts after shifts.
std::vector<std::string> expandEntityTypes(const std::vector<std::string>& types);
bool isClientsSection(const std::string& areaWord);
void addBookingItemBike(std::map<std::string, std::set<std::string>>& bikesByBooking, const Json& bookingItem);

struct PayloadRecordMatch {
    const Json* record = nullptr;
    bool inCashEntries = false;
};
PayloadRecordMatch findRecordInPayload(const Json& payload, const std::string& recordId);

std::string localChangeStatusText(const std::string& value, const std::optional<std::string>& domain = std::nullopt);
// "с …", "до …" or "… — …" of start_time and end_time in local time.
std::string formatChangePeriod(const Json& payload);

LocalChangeDescription describeLocalChange(const std::string& entityType, const Json& payload,
                                           const std::string& recordId, const std::string& pointName = {},
                                           const std::string& clientName = {},
                                           const std::vector<std::string>& bikeNames = {});

}  // namespace nurv
