#include "shell/state/catalog_delivery_refresh.h"

#include "navigation/workspace/catalog_update.h"
#include "shell/state/app_shell_state.h"

#include <exception>
#include <vector>

namespace nurv {

QCoro::Task<void> refreshCatalogDeliveries(AppShellState* shell) {
    CatalogDeliverySource* source = shell->catalogDeliverySource ? shell->catalogDeliverySource() : nullptr;
    if (!source || !shell->loginRecord() || shell->catalogDeliveryRunning) co_return;
    shell->catalogDeliveryRunning = true;
    std::optional<std::map<std::string, std::int64_t>> heads;
    try {
        heads = co_await source->headRevisions();
    } catch (...) {
        heads.reset();
    }
    if (!heads) {
        shell->catalogDeliveryRunning = false;
        co_return;
    }
    if (!heads->contains("kassa")) applyNoRegisterCatalogue(shell->workspace, shell->workspaceHooks);
    std::exception_ptr failure;
    try {
        const std::vector<std::string> kinds = catalogKindsToFetch(shell->workspace.catalogRevisions, *heads);
        for (const std::string& kind : kinds) {
            const CatalogDelivery delivery = co_await source->fetchWithCachedFallback(kind);
            if (!shell->mounted()) break;
            if (delivery.fresh) applyCatalogUpdate(shell->workspace, shell->workspaceHooks, delivery.document);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) shell->appendDebugLog("catalog delivery skipped: " + failureText(failure));
    shell->catalogDeliveryRunning = false;
}

}  // namespace nurv
