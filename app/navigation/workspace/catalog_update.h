#pragma once
// Applying a freshly delivered catalogue document to the workspace, by kind.

#include "navigation/catalog/catalog_document.h"
#include "navigation/workspace/workspace_state.h"

namespace nurv {

// point_profile, payment_method, kassa, status, menu, service_category,
// part_category and expense_category change the workspace; other kinds
// change nothing. Kinds shown on screens apply only to a mounted shell.
void applyCatalogUpdate(WorkspaceState& state, const WorkspaceShellHooks& hooks, const CatalogDocument& document);

// Sets the expense categories from the catalogue; a list equal to the
// current one is not replaced.
void applyExpenseCategoryList(WorkspaceState& state, const WorkspaceShellHooks& hooks,
                              const std::vector<std::string>& titles);

// The server listed its catalogues and none of registers: no point has a
// register bound, so nothing offers to print through one. A held register
// catalogue is kept.
void applyNoRegisterCatalogue(WorkspaceState& state, const WorkspaceShellHooks& hooks);

// The catalogue kinds the refresh must fetch: those whose server revision
// differs from the applied one, kinds never applied included.
std::vector<std::string> catalogKindsToFetch(const AppliedCatalogRevisions& applied,
                                             const std::map<std::string, std::int64_t>& serverRevisions);

// The sign-out part of the catalogue holdings: revisions, menu and register
// catalogues, permission rows, payment methods and status words.
void clearCatalogHoldings(WorkspaceState& state);

}  // namespace nurv
