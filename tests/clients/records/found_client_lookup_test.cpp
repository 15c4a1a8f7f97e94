// The client behind a global search result: the key's split, the order of
// the sources and which of them each backend and key may ask.

#include "clients/records/found_client_lookup.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Fills just the fields the lookup tests look at: the numeric id, the optional local id and a last
// name that tells which list a result came from.
ClientRecord foundLookupClient(std::int64_t id, std::optional<std::string> localId, std::string name) {
    ClientRecord client;
    client.id = id;
    client.local_client_id = std::move(localId);
    client.last_name = std::move(name);
    return client;
}

TEST(ResolveFoundClient, FindsTheClientInTheSourcesInOrder) {
    // "e-1" is here and again in the cached list under id 8, so the answer "Loaded" with no cache
    // read shows that the earlier source wins.
    const std::vector<ClientRecord> loaded = {foundLookupClient(1, std::string("e-1"), "Loaded"),
                                              foundLookupClient(7, std::nullopt, "Seven")};
    // The stored id is padded with spaces and the key holds plain "e-2", so a match needs the
    // stored id to be trimmed.
    const std::vector<ClientRecord> shown = {foundLookupClient(2, std::string(" e-2 "), "Shown")};
    // The id "e-3:x" holds a colon itself: the key "client:next:e-3:x" must be split at its first
    // two colons and the rest kept as one id.
    const std::vector<ClientRecord> cached = {foundLookupClient(0, std::string("e-3:x"), "Cached"),
                                              foundLookupClient(8, std::string("e-1"), "CachedCopy")};
    const std::vector<ClientRecord> legacy = {foundLookupClient(-5, std::nullopt, "Unsynced"),
                                              foundLookupClient(9, std::nullopt, "Legacy")};
    struct Row {
        const char* key;
        bool currentBackend;
        bool failingCache;
        bool failingLegacy;
        std::string found;  // last name, empty for none
        int cacheReads;
        int legacyReads;
    };
    // A "next" key reads the cache on the current backend alone. A "legacy" key compares numeric
    // ids, so "client:legacy:e-1" finds nothing even though a loaded client has that local id.
    // "client:9", with no middle part, is taken as legacy. A key without an id, such as
    // "client:next:", reads neither source.
    const Row rows[] = {
        {"client:next:e-1", true, false, false, "Loaded", 0, 0},
        {"client:next:e-2", true, false, false, "Shown", 0, 0},
        {"client:next:e-3:x", true, false, false, "Cached", 1, 0},
        {"client:next:e-3:x", true, true, false, "", 1, 0},
        {"client:next:e-3:x", false, false, false, "", 0, 0},
        {"client:next:e-404", true, false, false, "", 1, 0},
        {"client:legacy:-5", false, false, false, "Unsynced", 0, 1},
        {"client:legacy:-5", false, false, true, "", 0, 1},
        {"client:legacy:7", false, false, false, "Seven", 0, 0},
        {"client:legacy:9", true, false, false, "Legacy", 1, 1},
        {"client:9", false, false, false, "Legacy", 0, 1},
        {"client", false, false, false, "", 0, 0},
        {"client:next:", true, false, false, "", 0, 0},
        {"client:legacy:e-1", false, false, false, "", 0, 1},
    };
    for (const Row& row : rows) {
        int cacheReads = 0;
        int legacyReads = 0;
        FoundClientSources sources;
        sources.loaded = &loaded;
        sources.shown = &shown;
        sources.currentBackend = row.currentBackend;
        sources.cachedClients = [&] {
            // Counted before the throw, so a failing read shows as one call; the lookup then
            // answers no client and lets no exception out.
            ++cacheReads;
            if (row.failingCache) throw std::runtime_error("cache gone");
            return cached;
        };
        sources.legacyClients = [&] {
            ++legacyReads;
            if (row.failingLegacy) throw std::runtime_error("table gone");
            return legacy;
        };
        const std::optional<ClientRecord> client = resolveFoundClient(row.key, sources);
        EXPECT_EQ(client ? client->last_name : std::string(), row.found) << row.key;
        EXPECT_EQ(cacheReads, row.cacheReads) << row.key;
        EXPECT_EQ(legacyReads, row.legacyReads) << row.key;
    }
}

}  // namespace
}  // namespace nurv
