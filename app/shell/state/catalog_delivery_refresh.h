#pragma once
// The signed catalogue delivery refresh of the 45 s workspace timer: the
// server's head revisions are compared with the applied ones, and every kind
// whose revision differs (a kind never applied included) is fetched and,
// when it came fresh from the server, applied to the workspace.

#include "navigation/catalog/catalog_engine_client.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace nurv {

class AppShellState;

// The catalogue engine client of the current server.
class CatalogDeliverySource {
public:
    virtual ~CatalogDeliverySource() = default;
    // Kind to current revision; none when the server has none.
    virtual QCoro::Task<std::optional<std::map<std::string, std::int64_t>>> headRevisions() = 0;
    virtual QCoro::Task<CatalogDelivery> fetchWithCachedFallback(std::string kind) = 0;
};

// One run; nothing without a source, without a login or while a run is in
// progress. Never fails: a failure ends the run with "catalog delivery
// skipped: " and the error in the log.
QCoro::Task<void> refreshCatalogDeliveries(AppShellState* shell);

}  // namespace nurv
