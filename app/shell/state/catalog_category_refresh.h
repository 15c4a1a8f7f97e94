#pragma once
// The refresh of the workspace's service and part category lists: from the
// catalogue engine ("service_category", "part_category"; a stored copy
// counts) when it serves both, else from the older endpoint under
// "/api/catalog-categories/", whose lists do not replace a section the
// engine supplied.

#include "navigation/catalog/catalog_engine_client.h"
#include "navigation/workspace/workspace_state.h"

#include <QCoroTask>

#include <functional>
#include <string>
#include <vector>

namespace nurv {

struct CatalogCategoryRefreshSteps {
    // None without an engine client.
    CatalogEngineClientPtr client;
    // Clears both sections' marks that the engine supplied their lists.
    std::function<void()> clearEngineMarks;
    // Applies an engine document to the workspace (its enabled titles
    // become the section's list and mark it).
    std::function<void(const CatalogDocument&)> applyCatalog;
    std::function<QCoro::Task<std::string>()> accessToken;
    // The older endpoint's names of a section ("services", "parts").
    std::function<QCoro::Task<std::vector<std::string>>(std::string token, std::string section)> fetchNames;
    // The shell's list keeper: ignores an empty list and a section the
    // engine supplied.
    std::function<void(const std::string& section, const std::vector<std::string>& names)> cacheSectionList;
};

// The shell's list keeper: the services' ("services") or parts' ("parts")
// list becomes the names unless they are empty, equal to it, or the engine
// supplied that section; true when it was replaced.
bool keepCatalogSectionList(CatalogGlobals& globals, const std::string& section, const std::vector<std::string>& names);

// A failure of either older fetch ends the refresh with it before any list
// is handed on; what the engine applied stays applied.
QCoro::Task<void> refreshCatalogCategories(CatalogCategoryRefreshSteps steps);

}  // namespace nurv
