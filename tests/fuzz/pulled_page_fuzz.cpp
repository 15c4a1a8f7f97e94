// Pulled pages applied to a temporary main database: the input is a page
// ({"cursor", "changes", "point_scope", "outbox"}) or a list of pages, applied
// in order after the outbox events a page lists are queued. A page is
// written or refused with the documented FormatError (no cursor, or one
// below the stored cursor); the stored cursor never moves back, and
// PRAGMA integrity_check stays "ok".

#include "cache/store/entity_cache_store.h"
#include "cache/store/pulled_changes.h"
#include "core/base/errors.h"
#include "core/database/main_database.h"
#include "core/json/lenient_values.h"

#include "fuzz_database.h"
#include "fuzz_support.h"
#include "support/fake_clock.h"

namespace nurv {
namespace {

constexpr std::size_t kMaxPages = 8;

struct PullFixture {
    PullFixture() : database(fuzz::dataLocationIn(folder)), store(database, clock) { store.openPrepared(); }

    SqliteDatabase& db() { return *database.open(); }

    // Each input starts from an empty cache, outbox and cursor.
    void reset() {
        fuzz::emptyTables(db(), {"next_entity_cache", "next_outbox_events"},
                          {kSyncCursorKey, "next_cash_drawer_refresh_pending%"});
    }

    std::optional<std::int64_t> storedCursor() { return fuzz::storedSyncCursor(db()); }

    void applyPage(const Json& page) {
        PulledPageContext context;
        context.pointScope = page.is_object() ? jsonTextForm(page.value("point_scope", Json("p1"))) : "p1";
        context.cachedAt = "2026-01-01T00:00:00.000Z";
        context.cursor = readPulledPageCursor(page);
        context.changes = page.is_object() ? page.value("changes", Json()) : Json();
        if (page.is_object()) fuzz::queueOutboxRows(db(), page.value("outbox", Json()), sequence);

        const std::optional<std::int64_t> before = storedCursor();
        std::size_t offered = context.changes.is_array() ? context.changes.size() : 0;
        try {
            const PulledPageResult result = store.runEntityCacheTransaction(
                [&](SqliteDatabase& tx) { return applyPulledChangesToEntityCache(store, tx, context); });
            fuzz::require(context.cursor.has_value() && context.cursor >= before.value_or(0), "a page moved back");
            fuzz::require(storedCursor() == context.cursor, "the stored cursor is not the page's");
            fuzz::require(result.written >= 0 && static_cast<std::size_t>(result.written) <= offered,
                          "more rows written than offered");
        } catch (const FormatError&) {
            fuzz::require(!context.cursor || *context.cursor < before.value_or(0), "a readable page was refused");
            fuzz::require(storedCursor() == before, "a refused page changed the cursor");
        }
    }

    void checkIntegrity() { fuzz::requireIntegrity(db()); }

    fuzz::TemporaryFolder folder{"nurv-fuzz-pull"};  // first in, last out: after the database closes
    testing::FakeClock clock;
    MainDatabase database;
    EntityCacheStore store;
    std::int64_t sequence = 0;
};

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    static PullFixture fixture;
    const std::optional<Json> document = fuzz::inputJson(data, size);
    if (!document) return 0;
    fixture.reset();
    if (document->is_array()) {
        std::size_t pages = 0;
        for (const Json& page : *document) {
            if (++pages > kMaxPages) break;
            fixture.applyPage(page);
        }
    } else {
        fixture.applyPage(*document);
    }
    fixture.checkIntegrity();
    return 0;
}
