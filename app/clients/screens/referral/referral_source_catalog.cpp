#include "clients/screens/referral/referral_source_catalog.h"

#include "navigation/catalog/fetch_with_cached_fallback.h"

#include <utility>

namespace nurv {
namespace {

QCoro::Task<std::optional<ReferralSourceOptions>> readOptions(std::function<CatalogEngineClientPtr()> client) {
    // The client is taken before the await: a conditional temporary inside
    // the awaited call is what GCC 12 coroutines destroy twice.
    CatalogEngineClientPtr current;
    if (client) current = client();
    const std::optional<CatalogDelivery> delivery = co_await readReferralSourceCatalog(std::move(current));
    if (!delivery) co_return std::nullopt;
    co_return referralSourceOptionsFromCatalog(delivery->document);
}

QCoro::Task<std::optional<ReferralSourceOptions>> editOptions(std::function<CatalogEngineClientPtr()> client,
                                                              OpenCatalogRevisionsDialog openCatalogRevisionsDialog) {
    CatalogEngineClientPtr current;
    if (client) current = client();
    co_return co_await editReferralSourceCatalog(std::move(current), std::move(openCatalogRevisionsDialog));
}

}  // namespace

std::optional<ReferralSourceOptions> referralSourceOptionsFromCatalog(const CatalogDocument& document) {
    const std::vector<CatalogEntry> entries = enabledCatalogEntries(document);
    if (entries.empty()) return std::nullopt;
    ReferralSourceOptions options;
    options.fromCatalog = true;
    for (const CatalogEntry& entry : entries) {
        options.titles.push_back(entry.title);
        const bool freeText = entry.properties.is_object() && entry.properties.contains("free_text") &&
                              entry.properties["free_text"].is_boolean() && entry.properties["free_text"].get<bool>();
        if (freeText && !options.customTitle) options.customTitle = entry.title;
    }
    return options;
}

QCoro::Task<std::optional<CatalogDelivery>> readReferralSourceCatalog(CatalogEngineClientPtr client) {
    if (!client) co_return std::nullopt;
    co_return co_await fetchWithCachedFallback(client, kReferralSourceCatalogKind);
}

QCoro::Task<std::optional<ReferralSourceOptions>> editReferralSourceCatalog(
    CatalogEngineClientPtr client, OpenCatalogRevisionsDialog openCatalogRevisionsDialog) {
    if (!client || !openCatalogRevisionsDialog) co_return std::nullopt;
    const std::optional<CatalogDocument> published = co_await openCatalogRevisionsDialog(
        kReferralSourceRecordPrefix, catalogRevisionOperations(client, kReferralSourceCatalogKind),
        kReferralSourceCatalogTitle);
    if (!published) co_return std::nullopt;
    co_return referralSourceOptionsFromCatalog(*published);
}

ReferralSourceCatalogHooks referralSourceCatalogHooks(std::function<CatalogEngineClientPtr()> client,
                                                      std::function<bool()> isAdministrator,
                                                      OpenCatalogRevisionsDialog openCatalogRevisionsDialog) {
    ReferralSourceCatalogHooks hooks;
    hooks.readCatalog = [client] { return readOptions(client); };
    hooks.isAdministrator = std::move(isAdministrator);
    if (openCatalogRevisionsDialog) {
        hooks.editCatalog = [client, openCatalogRevisionsDialog] {
            return editOptions(client, openCatalogRevisionsDialog);
        };
    }
    return hooks;
}

}  // namespace nurv
