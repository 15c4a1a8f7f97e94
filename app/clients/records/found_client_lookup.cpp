#include "clients/records/found_client_lookup.h"

#include "clients/records/client_duplicate_phone.h"

#include <exception>

namespace nurv {

namespace {

struct FoundClientKey {
    bool fromCurrentBackend = false;
    std::string id;
};

FoundClientKey splitFoundClientKey(const std::string& key) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = key.find(':', start);
        parts.push_back(key.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    FoundClientKey found;
    found.fromCurrentBackend = parts.size() >= 3 && parts[1] == "next";
    const std::size_t first = parts.size() >= 3 ? 2 : (parts.size() == 2 ? 1 : parts.size());
    for (std::size_t i = first; i < parts.size(); ++i) {
        if (i > first) found.id += ":";
        found.id += parts[i];
    }
    return found;
}

std::optional<ClientRecord> firstFoundClient(const FoundClientKey& key, const std::vector<ClientRecord>& clients) {
    for (const ClientRecord& client : clients)
        if (clientMatchesSearchReference(client, key.id, key.fromCurrentBackend)) return client;
    return std::nullopt;
}

std::optional<ClientRecord> firstFoundClientIn(const FoundClientKey& key,
                                               const std::function<std::vector<ClientRecord>()>& source) {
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
    if (sources.currentBackend)
        if (std::optional<ClientRecord> client = firstFoundClientIn(found, sources.cachedClients)) return client;
    if (!found.fromCurrentBackend)
        if (std::optional<ClientRecord> client = firstFoundClientIn(found, sources.legacyClients)) return client;
    return std::nullopt;
}

}  // namespace nurv
