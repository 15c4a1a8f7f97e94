// Writes a season's data folder for the cold-start measurement: the main
// database with a season's cached entities (season_cache.h) as the server
// sends them, through the entity cache's own writes, in the demo data folder
// below the given APPDATA folder. A folder
// that already holds the database is left as it is.
// Usage: nurv_season_seed <APPDATA folder>.

#include "cache/store/entity_cache_store.h"
#include "core/database/main_database.h"
#include "season_cache.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <APPDATA folder>\n", argv[0]);
        return 2;
    }
    nurv::AppDataLocation location;
    location.appDataEnv = argv[1];
    nurv::MainDatabase database(location);
    if (std::filesystem::exists(database.expectedFilePath())) return 0;
    nurv::EntityCacheStore store(database);

    nurv::bench::seedSeasonCache(store);
    std::printf("seeded %d cached entities into %s\n",
                nurv::bench::kSeasonClients + nurv::bench::kSeasonRentals + nurv::bench::kSeasonItems +
                    nurv::bench::kSeasonCash + nurv::bench::kSeasonServices + nurv::bench::kSeasonRepairs +
                    nurv::bench::kSeasonRepairLines,
                database.expectedFilePath().string().c_str());
    return 0;
}
