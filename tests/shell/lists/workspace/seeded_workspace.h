#pragma once
// The seeded entity cache of the cache tests with the point of its 51 tied
// finished repairs, a signed-in administrator working there, and writers of
// single repairs.

#include "cache/store/entity_cache_store.h"
#include "session/records/login_record.h"
#include "session/store/auth_session_store.h"
#include "shell/state/app_shell_state.h"

#include "seeded_entity_cache.h"
#include "support/settle_task.h"

#include <string>

namespace nurv::testing {

inline void seedWorkspaceCache(EntityCacheStore& store) {
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        seedCatalogAndStaffRows(store, db);
        seedClientsAndOperationsRows(store, db);
        seedTimelineRows(store, db);
        store.writeEntityCacheRecord(db, "2026-04-01T00:00:00Z", "pt-tied", "rental_points", "upsert",
                                     Json{{"id", "pt-tied"}, {"name", "Тупик"}});
    });
}

// Stores the session and puts its login into the shell, working at pt-tied.
inline void signInAtTiedPoint(FakeClock& clock, AuthSessionStore& sessions, AppShellState& shell) {
    SessionUser user;
    user.id = "u-anna";
    user.login = "anna";
    user.role = "admin";
    user.fullName = "Анна Смирнова";
    settleOnClock(clock, sessions.saveAuthSession("", {"access-1", "refresh-1", "bearer"}, user));
    shell.session.loginRecord = loginRecordFromSessionUser(user);
    shell.actorUserId = user.id;
    shell.setMounted(true);
    shell.workspace.rememberedPointText = "pt-tied";
}

inline void putTiedRepair(EntityCacheStore& store, const std::string& id, const std::string& status,
                          const std::string& description) {
    store.runEntityCacheTransaction([&](SqliteDatabase& db) {
        store.writeEntityCacheRecord(db, "2026-05-01T00:00:00Z", id, "repairs", "upsert",
                                     Json{{"id", id},
                                          {"point_id", "pt-tied"},
                                          {"status", status},
                                          {"problem_description", description},
                                          {"updated_at", "2026-05-01T00:00:00Z"}});
    });
}

}  // namespace nurv::testing
