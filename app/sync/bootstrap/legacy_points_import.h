#pragma once
// The points of the legacy backend's offline export, written to the main
// database's points table at the start of the legacy initial load.

#include <QCoroTask>

namespace nurv {

class Clock;
class LegacyApiClient;
class MainDatabase;

inline constexpr const char* kLegacyPointsMissingText = "API не вернул точки";
inline constexpr const char* kLegacyPointsListMissingText = "API не вернул список точек";

// Asks the export for the table "points" (limit 1000) and inserts or
// replaces every item with an id of 1 or more and a non-blank name, in one
// transaction; returns the number of items in the list, skipped ones
// included.
QCoro::Task<int> importLegacyPoints(LegacyApiClient* api, MainDatabase* database, Clock* clock);

}  // namespace nurv
