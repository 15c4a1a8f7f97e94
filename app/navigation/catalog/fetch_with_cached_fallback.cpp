/*
 * Asks the server for one catalogue kind and falls back to the stored copy, which goes through the
 * signature check again. The flag in the result tells a fresh document from a stored one.
 */
#include "navigation/catalog/fetch_with_cached_fallback.h"

#include "navigation/catalog/signed_catalog_delivery.h"

#include <exception>

namespace nurv {

std::optional<CatalogDocument> readCachedSignedCatalog(const CatalogEngineClient& client, const std::string& kind) {
    if (!client.readSetting) return std::nullopt;
    try {
        const std::optional<std::string> stored = client.readSetting(catalogCacheKey(client, kind));
        if (!stored) return std::nullopt;
        VerifiedCatalog verified = verifySignedCatalogDelivery(Json::parse(*stored), client.keyring);
        // A valid signature does not show that the document is of the requested kind, so that is
        // compared separately.
        if (verified.document.kind != kind) return std::nullopt;
        return std::move(verified.document);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The parameters are taken by value, so the coroutine keeps them alive while it is suspended.
QCoro::Task<std::optional<CatalogDelivery>> fetchWithCachedFallback(CatalogEngineClientPtr client, std::string kind) {
    if (!client) co_return std::nullopt;
    std::optional<CatalogDocument> fresh;
    try {
        const Json answer = co_await sendCatalogRequest(client, kind, "GET", "", std::nullopt);
        fresh = storeVerifiedCatalog(*client, kind, answer);
    } catch (const std::exception&) {
        // A failed request and a rejected answer end alike: the stored copy is tried.
        fresh.reset();
    }
    if (fresh) co_return CatalogDelivery{std::move(*fresh), true};
    std::optional<CatalogDocument> cached = readCachedSignedCatalog(*client, kind);
    if (!cached) co_return std::nullopt;
    co_return CatalogDelivery{std::move(*cached), false};
}

}  // namespace nurv
