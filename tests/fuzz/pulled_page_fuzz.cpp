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

#include "fuzz_support.h"
#include "support/fake_clock.h"

#include <cstdlib>
#include <filesystem>

namespace nurv {
namespace {

constexpr std::size_t kMaxPages = 8;
constexpr std::size_t kMaxOutboxEvents = 16;

struct PullFixture {
    PullFixture() : database(location()), store(database, clock) { store.openPrepared(); }

    static AppDataLocation location() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nurv-fuzz-pull-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) fuzz::finding("no temporary folder");
        AppDataLocation l;
        l.appDataEnv = pattern;
        l.platformSupportDir = std::filesystem::path(pattern) / "platform";
        return l;
    }

    SqliteDatabase& db() { return *database.open(); }

    // Each input starts from an empty cache, outbox and cursor.
    void reset() {
        db().transaction([&] {
            db().execute("DELETE FROM next_entity_cache");
            db().execute("DELETE FROM next_outbox_events");
            db().execute("DELETE FROM app_meta WHERE key = ? OR key LIKE 'next_cash_drawer_refresh_pending%'",
                         {kSyncCursorKey});
        });
    }

    std::optional<std::int64_t> storedCursor() {
        const std::optional<Json> row = db().queryOne("SELECT value FROM app_meta WHERE key = ?", {kSyncCursorKey});
        if (!row) return std::nullopt;
        return toIntLenient((*row)["value"], 0);
    }

    void queueOutboxEvents(const Json& events) {
        if (!events.is_array()) return;
        std::size_t count = 0;
        for (const Json& event : events) {
            if (!event.is_object() || ++count > kMaxOutboxEvents) break;
            ++sequence;
            const Json& payload = event.contains("payload") ? event["payload"] : Json();
            db().execute(
                "INSERT INTO next_outbox_events (event_id, entity_type, entity_id, payload_json, payload_hash, "
                "status, created_at, updated_at, local_sequence) VALUES (?, ?, ?, ?, 'h', ?, 'c', 'u', ?)",
                {"ev-" + std::to_string(sequence), jsonTextForm(event.value("entity_type", Json())),
                 jsonTextForm(event.value("entity_id", Json())), payload.is_string() ? payload : Json(payload.dump()),
                 jsonTextForm(event.value("status", Json("Pending"))), sequence});
        }
    }

    void applyPage(const Json& page) {
        PulledPageContext context;
        context.pointScope = page.is_object() ? jsonTextForm(page.value("point_scope", Json("p1"))) : "p1";
        context.cachedAt = "2026-01-01T00:00:00.000Z";
        context.cursor = readPulledPageCursor(page);
        context.changes = page.is_object() ? page.value("changes", Json()) : Json();
        if (page.is_object()) queueOutboxEvents(page.value("outbox", Json()));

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

    void checkIntegrity() {
        const Json verdict = db().queryValue("PRAGMA integrity_check");
        fuzz::require(verdict == "ok", "integrity check: " + jsonTextForm(verdict));
    }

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
