#pragma once
// The client behind a global search result: the hit's key names the client
// by its entity id ("client:next:<id>") or its legacy numeric id
// ("client:legacy:<id>"), and the client is looked up in the loaded and
// shown lists first, then in the entity cache or the legacy table.

#include "cache/records/client_record.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct FoundClientSources {
    const std::vector<ClientRecord>* loaded = nullptr;
    const std::vector<ClientRecord>* shown = nullptr;
    // The workspace runs on the current backend.
    bool currentBackend = false;
    // The entity cache's clients (listCachedClients); asked only on the
    // current backend. A failure counts as no match.
    std::function<std::vector<ClientRecord>()> cachedClients;
    // The legacy client table (listAllLegacyClients); asked only for a key
    // that is not a current-backend key. A failure counts as no match.
    std::function<std::vector<ClientRecord>()> legacyClients;
};

// The first client that matches the key, none when no source has it.
std::optional<ClientRecord> resolveFoundClient(const std::string& key, const FoundClientSources& sources);

}  // namespace nurv
