#pragma once
// The tables the workspace derives from catalogue documents: payment method
// labels, status words, the rows of the role permission editor, the control
// centre pages, and the revisions already applied per kind.

#include "core/enums/enums_core.h"
#include "core/words/payment_method_catalog.h"
#include "navigation/catalog/catalog_document.h"
#include "navigation/sections/workspace_sections.h"
#include "ui/status_labels.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

using AppliedCatalogRevisions = std::map<std::string, std::int64_t>;
void recordAppliedCatalogRevision(AppliedCatalogRevisions& revisions, const CatalogDocument& document);

// The defaults, made active with the document's labels, order and disabled
// codes; the defaults alone without a payment_method document.
PaymentMethodCatalog buildPaymentMethodCatalog(const std::optional<CatalogDocument>& document);

// Entries with a text entity and a non-empty stage, enabled or not.
StatusLabelTable buildStatusLabelTable(const std::optional<CatalogDocument>& document);

struct PermissionSectionRow {
    std::string key;
    std::string title;
    std::string group;
    friend bool operator==(const PermissionSectionRow&, const PermissionSectionRow&) = default;
};

// All 29 permission keys, titled, grouped and ordered by the menu.
std::vector<PermissionSectionRow> permissionSectionRowsFromMenu(const CatalogDocument& menu);

struct ControlCentreTab {
    std::string pageKey;
    std::string title;
    bool enabled = true;
    friend bool operator==(const ControlCentreTab&, const ControlCentreTab&) = default;
};

// Entries under "super_admin_center" with a page key in property center.
std::vector<ControlCentreTab> controlCentreTabsOf(const CatalogDocument& menu);
// The entry with the id, or none.
std::optional<CatalogEntry> findControlCentreEntry(const CatalogDocument& menu, const std::string& id);

struct ControlCentreShellTab {
    ControlCentreSection section;
    std::string title;
    bool enabled = true;
};
// The tabs whose page keys map to a page; none without a menu or any page.
std::optional<std::vector<ControlCentreShellTab>> controlCentreTabsForShell(const std::optional<CatalogDocument>& menu);

// Next backend, a menu held, an enabled partners entry and the user's right.
bool isPartnersSectionOffered(BackendKind backend, const std::optional<CatalogDocument>& menu,
                              bool userMayAccessPartners);

}  // namespace nurv
