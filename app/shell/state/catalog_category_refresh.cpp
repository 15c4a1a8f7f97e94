#include "shell/state/catalog_category_refresh.h"

#include "navigation/catalog/fetch_with_cached_fallback.h"

#include <optional>

namespace nurv {

bool keepCatalogSectionList(CatalogGlobals& globals, const std::string& section,
                            const std::vector<std::string>& names) {
    const bool services = section == "services";
    if (names.empty() || (!services && section != "parts")) return false;
    if (services ? globals.serviceCategoriesFromCatalog : globals.partCategoriesFromCatalog) return false;
    std::vector<std::string>& list = services ? globals.serviceCategories : globals.partCategories;
    if (list == names) return false;
    list = names;
    return true;
}

QCoro::Task<void> refreshCatalogCategories(CatalogCategoryRefreshSteps steps) {
    if (steps.clearEngineMarks) steps.clearEngineMarks();
    if (steps.client) {
        int obtained = 0;
        for (const char* kind : {"service_category", "part_category"}) {
            const std::optional<CatalogDelivery> delivery = co_await fetchWithCachedFallback(steps.client, kind);
            if (!delivery) continue;
            ++obtained;
            if (steps.applyCatalog) steps.applyCatalog(delivery->document);
        }
        if (obtained == 2) co_return;
    }
    if (!steps.fetchNames) co_return;
    std::string token;
    if (steps.accessToken) token = co_await steps.accessToken();
    const std::vector<std::string> services = co_await steps.fetchNames(token, "services");
    const std::vector<std::string> parts = co_await steps.fetchNames(token, "parts");
    if (!steps.cacheSectionList) co_return;
    steps.cacheSectionList("services", services);
    steps.cacheSectionList("parts", parts);
}

}  // namespace nurv
