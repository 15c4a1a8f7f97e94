#include "navigation/workspace/catalog_update.h"

#include "core/base/text.h"
#include "core/words/payment_method_catalog.h"
#include "navigation/catalog/register_binding.h"
#include "navigation/layout/with_menu_catalog.h"
#include "ui/status_labels.h"

namespace nurv {
namespace {

void applyMenu(WorkspaceState& state, const CatalogDocument& document) {
    state.menuCatalog = document;
    catalogGlobals().permissionSectionRows = permissionSectionRowsFromMenu(document);
    state.commonLayoutWithMenu = applyMenuCatalogToLayout(state.publishedCommonLayout, state.menuCatalog);
    if (!state.personalLayout && !state.layoutEditing) {
        state.activeLayout = state.commonLayoutWithMenu;
        state.openCustomSection.reset();
    }
}

// The service or part categories become the catalogue's enabled titles;
// a catalogue without any changes nothing.
void applyCategoryCatalog(WorkspaceState& state, const WorkspaceShellHooks& hooks, const CatalogDocument& document) {
    auto titles = enabledCatalogTitles(document);
    if (!titles) return;
    recordAppliedCatalogRevision(state.catalogRevisions, document);
    CatalogGlobals& globals = catalogGlobals();
    if (document.kind == "service_category") {
        globals.serviceCategoriesFromCatalog = true;
        globals.serviceCategories = *titles;
    } else {
        globals.partCategoriesFromCatalog = true;
        globals.partCategories = *titles;
    }
    if (hooks.mounted()) hooks.inRebuild([] {});
}

}  // namespace

void applyExpenseCategoryList(WorkspaceState& state, const WorkspaceShellHooks& hooks,
                              const std::vector<std::string>& titles) {
    state.expenseCategoriesFromCatalog = true;
    if (titles == state.expenseCategories) return;
    if (hooks.mounted()) {
        hooks.inRebuild([&] { state.expenseCategories = titles; });
    } else {
        state.expenseCategories = titles;
    }
}

void applyCatalogUpdate(WorkspaceState& state, const WorkspaceShellHooks& hooks, const CatalogDocument& document) {
    const std::string& kind = document.kind;
    if (kind == "point_profile") {
        std::map<std::string, std::string> names;
        if (hooks.knownPoints) {
            for (const auto& [externalId, name] : hooks.knownPoints()) {
                if (!externalId.empty()) names.emplace(externalId, name);
            }
        }
        if (pointProfileHasRenames(document, names) && hooks.refreshAfterPointRename) hooks.refreshAfterPointRename();
        return;
    }
    if (kind == "payment_method" || kind == "kassa" || kind == "status" || kind == "menu") {
        if (!hooks.mounted()) return;
        recordAppliedCatalogRevision(state.catalogRevisions, document);
        hooks.inRebuild([&] {
            ++state.catalogGeneration;
            if (kind == "payment_method") {
                setCurrentPaymentMethodCatalog(buildPaymentMethodCatalog(document));
            } else if (kind == "kassa") {
                state.registerCatalog = document;
            } else if (kind == "status") {
                setStatusLabelTable(buildStatusLabelTable(document));
            } else {
                applyMenu(state, document);
            }
        });
        return;
    }
    if (kind == "service_category" || kind == "part_category") {
        applyCategoryCatalog(state, hooks, document);
        return;
    }
    if (kind == "expense_category") {
        auto titles = enabledCatalogTitles(document);
        if (!titles) return;
        recordAppliedCatalogRevision(state.catalogRevisions, document);
        applyExpenseCategoryList(state, hooks, *titles);
    }
}

void applyNoRegisterCatalogue(WorkspaceState& state, const WorkspaceShellHooks& hooks) {
    if (state.registerCatalog || !hooks.mounted()) return;
    CatalogDocument none;
    none.kind = "kassa";
    hooks.inRebuild([&] {
        ++state.catalogGeneration;
        state.registerCatalog = std::move(none);
    });
}

std::vector<std::string> catalogKindsToFetch(const AppliedCatalogRevisions& applied,
                                             const std::map<std::string, std::int64_t>& serverRevisions) {
    std::vector<std::string> kinds;
    for (const auto& [kind, revision] : serverRevisions) {
        auto it = applied.find(kind);
        if (it == applied.end() || it->second != revision) kinds.push_back(kind);
    }
    return kinds;
}

void clearCatalogHoldings(WorkspaceState& state) {
    state.catalogRevisions.clear();
    state.menuCatalog.reset();
    state.registerCatalog.reset();
    catalogGlobals().permissionSectionRows.reset();
    setCurrentPaymentMethodCatalog(defaultPaymentMethodCatalog());
    setStatusLabelTable(StatusLabelTable{});
}

}  // namespace nurv
