#pragma once
// The temporary main database with an entity cache and an outbox over it,
// for the targets that apply server answers to queued events.

#include "cache/store/entity_cache_store.h"
#include "sync/outbox/outbox_repository.h"

#include "fuzz_database.h"
#include "support/fake_clock.h"

namespace nurv::fuzz {

struct OutboxDatabase {
    OutboxDatabase()
        : database(dataLocationIn(folder)),
          cache(database, clock),
          outbox(
              database, [] { return std::optional<std::string>("u1"); }, clock) {
        cache.openPrepared();
    }

    SqliteDatabase& db() { return *database.open(); }

    TemporaryFolder folder{"nurv-fuzz-db"};  // first in, last out: after the database closes
    testing::FakeClock clock;
    MainDatabase database;
    EntityCacheStore cache;
    OutboxRepository outbox;
};

}  // namespace nurv::fuzz
