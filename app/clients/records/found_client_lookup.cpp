/*
 * Splits the hit's key once into an id and a backend flag, then asks the sources in a fixed order
 * and stops at the first match. The loaded and shown lists are borrowed and may be null; the cache
 * and the legacy table are callbacks, run only when both lists gave nothing. The result is a copy,
 * so it does not depend on the lists afterwards.
 */
#include "clients/records/found_client_lookup.h"

#include "clients/records/client_duplicate_phone.h"

#include "core/search/catalog_record_reference.h"

#include <exception>

namespace nurv {

namespace {

struct FoundClientKey {
    bool fromCurrentBackend = false;
    std::string id;
};

FoundClientKey splitFoundClientKey(const std::string& key) {
    return FoundClientKey{isCatalogRecordFromNextEngine(key), catalogRecordIdFromReference(key)};
}

std::optional<ClientRecord> firstFoundClient(const FoundClientKey& key, const std::vector<ClientRecord>& clients) {
    for (const ClientRecord& client : clients)
        if (clientMatchesSearchReference(client, key.id, key.fromCurrentBackend)) return client;
    return std::nullopt;
}

std::optional<ClientRecord> firstFoundClientIn(const FoundClientKey& key,
                                               const std::function<std::vector<ClientRecord>()>& source) {
    // An unset callback counts as a source without clients; calling an empty std::function would
    // throw.
    if (!source) return std::nullopt;
    try {
        return firstFoundClient(key, source());
    } catch (const std::exception&) {
        // A source that cannot be read has no match; the caller reports the
        // client as gone.
        return std::nullopt;
    }
}

}  // namespace

std::optional<ClientRecord> resolveFoundClient(const std::string& key, const FoundClientSources& sources) {
    const FoundClientKey found = splitFoundClientKey(key);
    // A key without an id names no client: no source is read for it.
    if (found.id.empty()) return std::nullopt;
    for (const std::vector<ClientRecord>* list : {sources.loaded, sources.shown}) {
        if (list == nullptr) continue;
        if (std::optional<ClientRecord> client = firstFoundClient(found, *list)) return client;
    }
    // On the current backend a legacy key may read both callbacks, the cache first. A
    // current-backend key never reaches the legacy table.
    if (sources.currentBackend)
        if (std::optional<ClientRecord> client = firstFoundClientIn(found, sources.cachedClients)) return client;
    if (!found.fromCurrentBackend)
        if (std::optional<ClientRecord> client = firstFoundClientIn(found, sources.legacyClients)) return client;
    return std::nullopt;
}

}  // namespace nurv
