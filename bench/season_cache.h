#pragma once
// A season's entity cache as the server sends it: 200000 cached entities
// (clients, rentals at four points and their items, cash operations) beside
// the four points and their 800 bikes,
// written through the entity cache's own writes. Shared by the season seed
// of the cold-start measurement and the section benchmarks.

#include "cache/store/entity_cache_store.h"

namespace nurv::bench {

inline constexpr int kSeasonClients = 40000;
inline constexpr int kSeasonRentals = 60000;
inline constexpr int kSeasonItems = 60000;
inline constexpr int kSeasonCash = 40000;
inline constexpr int kSeasonPoints = 4;
inline constexpr int kSeasonBikes = 800;

// The rentals, items, bikes and cash operations name the points "p0".."p3";
// the items name the bikes "b0".."b799".
void seedSeasonCache(EntityCacheStore& store);

}  // namespace nurv::bench
