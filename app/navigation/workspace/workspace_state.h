#pragma once
// The workspace state that sections, layouts, catalogues, workflow settings
// and per-user preferences change, in one record that the shell owns. The
// shell's own lists and handlers reach the operations as callables.

#include "core/enums/enums_navigation.h"
#include "navigation/catalog/catalog_tables.h"
#include "navigation/layout/ui_layout_profile.h"
#include "navigation/workspace/windows_workflow_settings.h"

#include <QDate>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

struct WorkspaceState {
    AppSection currentSection = AppSection::home;

    // Layouts: the published common one, that one with the menu catalogue,
    // the one in force, and the personal one with its base data.
    UiLayoutProfile publishedCommonLayout = defaultUiLayoutProfile(NurvLayoutTarget::windows);
    UiLayoutProfile commonLayoutWithMenu = defaultUiLayoutProfile(NurvLayoutTarget::windows);
    std::optional<std::int64_t> commonRevision;
    UiLayoutProfile activeLayout = defaultUiLayoutProfile(NurvLayoutTarget::windows);
    std::optional<UiLayoutProfile> personalLayout;
    std::optional<std::int64_t> personalBaseRevision;
    std::optional<std::string> personalBaseFingerprint;
    bool layoutEditing = false;
    std::optional<UiLayoutProfile> layoutAtEditorEntry;
    std::optional<std::string> openCustomSection;

    // Catalogue holdings.
    AppliedCatalogRevisions catalogRevisions;
    std::optional<CatalogDocument> menuCatalog;
    std::optional<CatalogDocument> registerCatalog;
    std::vector<std::string> expenseCategories;
    bool expenseCategoriesFromCatalog = false;
    // Advanced with every catalogue applied: a kept section screen whose
    // rows read one (their status words, payment methods, the register's
    // entries) takes it in place, as it takes fresh lists.
    std::int64_t catalogGeneration = 0;

    WindowsWorkflowSettings workflowSettings;
    std::int64_t workflowRevision = 0;

    // The external id of the remembered point ("" when none).
    std::string rememberedPointText;
    std::optional<QDate> reportsDateFrom;
    std::optional<QDate> reportsDateTo;
    std::optional<QDate> analyticsDateFrom;
    std::optional<QDate> analyticsDateTo;

    // The booking selected in the bookings section.
    std::optional<std::int64_t> selectedBookingId;

    // Advanced at sign-out so that loads still running discard their results.
    std::int64_t dataGeneration = 0;
};

// Process-wide catalogue tables (replaced whole by assignment).
struct CatalogGlobals {
    std::vector<std::string> serviceCategories;
    bool serviceCategoriesFromCatalog = false;
    std::vector<std::string> partCategories;
    bool partCategoriesFromCatalog = false;
    std::optional<std::vector<PermissionSectionRow>> permissionSectionRows;
};
CatalogGlobals& catalogGlobals();

// What the shell lends the operations on its state.
struct WorkspaceShellHooks {
    std::function<bool()> isMounted;
    // Runs the change inside one rebuild of the shell (or at once when absent).
    std::function<void(const std::function<void()>&)> rebuild;
    // Known points: external id to name (points without an id are left out).
    std::function<std::vector<std::pair<std::string, std::string>>()> knownPoints;
    // The thorough sync "point_renamed", a reload without its second pass
    // and a rebuild.
    std::function<void()> refreshAfterPointRename;
    // Shows a notice in the status line.
    std::function<void(const std::string&)> showStatusNotice;

    bool mounted() const { return isMounted && isMounted(); }
    void inRebuild(const std::function<void()>& change) const {
        if (rebuild)
            rebuild(change);
        else
            change();
    }
};

}  // namespace nurv
