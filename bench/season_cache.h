#pragma once
// A season's entity cache as the server sends it: 200000 cached entities
// (clients, rentals at four points and their items, cash operations) beside
// the four points and their 800 bikes, the workshop's season (3000 repairs
// over the points with two service lines each, 40 of them still open) and
// its catalogue of 150 services, written through the entity cache's own
// writes. Shared by the season seed of the cold-start measurement and the
// section benchmarks.

#include "cache/store/entity_cache_store.h"

#include <string>

namespace nurv::bench {

inline constexpr int kSeasonClients = 40000;
inline constexpr int kSeasonRentals = 60000;
inline constexpr int kSeasonItems = 60000;
inline constexpr int kSeasonCash = 40000;
inline constexpr int kSeasonPoints = 4;
inline constexpr int kSeasonBikes = 800;
inline constexpr int kSeasonServices = 150;
inline constexpr int kSeasonRepairs = 3000;
inline constexpr int kSeasonOpenRepairs = 40;
inline constexpr int kSeasonRepairLines = 2 * kSeasonRepairs;

// The rentals, items, bikes and cash operations name the points "p0".."p3";
// the items name the bikes "b0".."b799". The repairs "rp-0".."rp-2999",
// spread over the points and the season's days (the newest 40 open), name
// the season's clients and the masters "e0".."e29"; their service lines
// name the services "sv-0".."sv-149".
void seedSeasonCache(EntityCacheStore& store);

// The season's day the given number of days after its first, 1 April 2026,
// at the hour (UTC), as the server writes its times.
std::string seasonTime(int day, int hour);

// The points the user may work at, as the server sends them: the
// sign-in's workspace load reads the lists of the chosen point with them
// (without them it reads every point's, and the sections read the point's
// own lists again when they open).
void seedSeasonUserAccess(EntityCacheStore& store, const std::string& userId);

}  // namespace nurv::bench
