#pragma once
// Which catalogue entries and settings pages a login gets in the control
// centre: the business catalogues («Справочники»), the register and shift
// entries («Касса и смены») and the settings pages of the sections shift
// settings, client documents and business constructor. Entries the server
// does not support fall back to the older settings pages and are marked as
// not yet in the shared editor. The builders keep no state.

#include "fiscal/settings/kassa_devices.h"
#include "navigation/catalog/catalog_editor_list.h"
#include "navigation/sections/workspace_sections.h"
#include "navigation/settings/catalogs_workspace.h"
#include "shell/state/leave_guard_registry.h"

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class Clock;

struct CatalogueSectionInputs {
    // The rental section of the control centre is offered to the login.
    bool rentalSectionVisible = false;
    // The role is an administrator or super-administrator word, or it has
    // the view right of users, points, export or diagnostics.
    bool organisationAdministration = false;
    bool superAdminRoleWord = false;
    bool superAdminLogin = false;
    bool loyaltyClient = false;
    // The revision operations of a kind over the server's catalogue engine;
    // empty, or none returned: no engine (legacy backend, no trusted keys).
    std::function<std::optional<CatalogRevisionOperations>(const std::string&)> operations;
    std::function<void(const CatalogDocument&)> workspaceApply;
    // The rental management page (none: not offered), the same page without
    // its documents tab, and the rental documents page (may be empty).
    std::function<QWidget*()> rentalManagementPage;
    std::function<QWidget*()> rentalManagementWithoutDocuments;
    std::function<QWidget*()> rentalDocumentsPage;
    // Wraps the rental categories page; empty: passed through.
    std::function<QWidget*(QWidget*)> pageWrapper;
    bool pointRename = false;
    // The settings screen's page of one business subsection ("shifts", ...).
    std::function<QWidget*(std::string)> settingsPage;
    // The details dialog of a rental category record; empty: no details.
    CatalogDetailsEditor rentalCategoryDetails;
    // The registers of the connected providers (the point registers page).
    std::function<QCoro::Task<KassaDevicesAnswer>()> loadPointRegisterDevices;
    // «Подключение касс» over the register connection requests; empty: not offered.
    std::function<QWidget*()> kassaConnectionsPage;
    Clock* clock = nullptr;
    // The shell's debug log: the editors' failures with their own text.
    FailureLogLine log;
    // The workspace's leave guards: a catalogue page with unsaved changes
    // asks before a point switch, a section switch or a quick action.
    LeaveGuardRegistry* leaveGuards = nullptr;
};

std::vector<SettingsSectionItem> businessCatalogueItems(const CatalogueSectionInputs& inputs);
// The «Справочники» workspace; none without any entry.
CatalogsWorkspace* buildBusinessCatalogueList(const CatalogueSectionInputs& inputs);

std::vector<SettingsSectionItem> kassaAndShiftItems(const CatalogueSectionInputs& inputs,
                                                    std::function<QWidget*()> shiftsPage);
CatalogsWorkspace* buildKassaAndShiftList(const CatalogueSectionInputs& inputs, std::function<QWidget*()> shiftsPage);

// The page builders of the sections shift settings and client documents
// that the login may open (business constructor never has one).
std::map<ControlCentreSection, std::function<QWidget*()>> buildControlCentreSettingsPages(
    const CatalogueSectionInputs& inputs);

}  // namespace nurv
