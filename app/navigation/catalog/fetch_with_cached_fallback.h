#pragma once
// The server-first read of one catalogue kind: the fresh answer verified and
// stored, else the stored copy of the client's user verified again.

#include "navigation/catalog/catalog_engine_client.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv {

// The fresh document, else the cached one (not fresh) when its kind is the
// requested one; none when neither is usable.
QCoro::Task<std::optional<CatalogDelivery>> fetchWithCachedFallback(CatalogEngineClientPtr client, std::string kind);

// The cached copy alone, verified again; none when absent or unusable.
std::optional<CatalogDocument> readCachedSignedCatalog(const CatalogEngineClient& client, const std::string& kind);

}  // namespace nurv
