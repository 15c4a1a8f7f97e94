#pragma once
// The rental management workspace of a super-administrator: the inventory
// categories and their tariffs. It never writes categories itself: every
// change is one changed category handed to the registry's save, and the
// page is rebuilt from the registry whenever the registry tells it of a
// change (a catalog arrived, a save started or ended).

#include "cache/records/projections/stored_inventory_category_registry.h"
#include "core/errors/state_refusal_text.h"
#include "rentals/screens/details/category_rental_details_state.h"
#include "rentals/tariffs/fleet_category_options.h"
#include "rentals/tariffs/new_category_form.h"
#include "rentals/tariffs/screens/rental_document_rules_screen.h"
#include "rentals/tariffs/screens/tariff_catalogue_panels.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace nurv {

// The dialogs the page opens; the real ones by default (tests may drive
// them through the same objects).
struct RentalManagementDialogs {
    std::function<std::optional<TariffDialogResult>(QWidget*, bool bookingOffered,
                                                    const std::optional<TariffDefinition>&)>
        editTariff;
    std::function<std::optional<NewCategoryResult>(QWidget*, std::vector<InventoryCategory>,
                                                   std::optional<std::string>)>
        newCategory;
    std::function<std::optional<std::string>(QWidget*, const std::string& name)> renameCategory;
    std::function<std::optional<InventoryCategory>(QWidget*, const InventoryCategory&)> configureEquipment;
    // The tariff catalogue's dialogs; empty: the real ones.
    std::function<std::optional<TariffEditorResult>(QWidget*, TariffEditorInputs)> editCatalogueTariff;
    std::function<std::optional<TariffDefinition>(QWidget*, const TariffDefinition&)> editClubPrices;
    ConfirmTariffDialog confirmTariffReset;
    RentalDocumentDialogs documents = defaultRentalDocumentDialogs();
};
RentalManagementDialogs defaultRentalManagementDialogs();

struct RentalManagementInputs {
    std::shared_ptr<StoredInventoryCategoryRegistry> store;
    std::function<QCoro::Task<void>(InventoryCategory)> save;
    std::function<QCoro::Task<void>()> refresh;
    // The check of the account's kept category save.
    std::function<QCoro::Task<void>()> retryPendingCategorySave;
    std::function<std::vector<IdTitleOption>()> loadFleetOptions;
    // The 4-second notice at the bottom of the window.
    std::function<void(const std::string&)> notice;
    // Where a failure shown in the notice leaves its own text.
    FailureLogLine log;
    RentalManagementDialogs dialogs = defaultRentalManagementDialogs();
    // The rental documents panel; none: no "Договоры и правила" tab.
    std::optional<RentalDocumentsPanel> documents;
    std::function<Instant()> now;
    // The tariff catalogue of the settings draft; none: no catalogue tabs.
    std::function<TariffCatalogue()> readTariffDraft;
    std::function<void(TariffCatalogue)> writeTariffDraft;
    std::function<std::string()> catalogueTariffId;
    // The organisation settings editor of the rental tariffs; when given it
    // is the «Каталог тарифов» tab and there is no «Клубные цены» tab.
    std::function<QWidget*()> tariffSettingsEditor;
};

// The tabs of the workspace; 4 and 5 host the tariff catalogue of the
// settings draft until the settings screens take them.
enum RentalManagementTab : int {
    kCategoriesTab = 0,
    kTariffsTab = 1,
    kDocumentsTab = 2,
    kOnlineTab = 3,
    kTariffCatalogueTab = 4,
    kClubPricesTab = 5,
};

// The state of the screen; the views are derived from it and the catalog.
struct InventoryCategoriesScreenState {
    int selectedTab = kCategoriesTab;
    std::optional<std::string> tariffsCategory;
    std::optional<std::string> openedCategory;
    std::vector<IdTitleOption> fleetOptions;
};

class RentalManagementWorkspace : public QWidget {
    Q_OBJECT
public:
    explicit RentalManagementWorkspace(RentalManagementInputs inputs, QWidget* parent = nullptr);
    ~RentalManagementWorkspace() override;
    // The document rules' state, kept across rebuilds; none without a panel.
    const std::shared_ptr<RentalDocumentRulesModel>& documentRules() const { return documents_; }
    const InventoryCategoriesScreenState& screenState() const { return state_; }
    // Rebuilds the view from the registry and the screen state.
    void rebuild();

    // The category actions (each one change saved through the registry).
    void saveEditedCategory(InventoryCategory category);
    void editCategoryTariff(const InventoryCategory& category, std::optional<TariffDefinition> tariff);
    void setCategoryTariffEnabled(const InventoryCategory& category, const TariffDefinition& tariff, bool enabled);
    void setCategoryTariffShownOnSite(const InventoryCategory& category, const TariffDefinition& tariff, bool shown);
    // "Новая категория": the new category dialog with no main category set.
    void createCategoryFromScreen();
    // "Добавить подкатегорию": the dialog preset to the main category, which
    // the new category falls back to; the new one is opened afterwards.
    void addSubcategoryFromScreen(const std::string& mainCategoryId);
    void renameCategoryFromScreen(const InventoryCategory& category);
    void configureCategoryEquipment(const InventoryCategory& category);
    void reloadCategories();
    // Runs a step that builds a changed category; a refusal of the category
    // rules (tariff validation, format) is shown as the notice instead and
    // gives none. Other failures pass on.
    std::optional<InventoryCategory> runCategoryBuildGuarded(
        const std::function<std::optional<InventoryCategory>()>& build);

private:
    QWidget* buildHeader();
    QWidget* buildCategoriesTab(const std::optional<InventoryCategoryCatalog>& catalog);
    QWidget* buildCategoryDetail(const InventoryCategoryCatalog& catalog, const InventoryCategory& category);
    QWidget* buildTariffsTab(const std::optional<InventoryCategoryCatalog>& catalog);
    QWidget* buildOnlineTab();
    QWidget* buildDocumentsTab(const std::optional<InventoryCategoryCatalog>& catalog);
    // The fleet's categories, the documents panel's and the catalog's, by
    // id (a later source names it), sorted by title.
    std::vector<IdTitleOption> workspaceCategoryOptions(const std::optional<InventoryCategoryCatalog>& catalog) const;
    TariffCataloguePanelInputs tariffCatalogueInputs();
    void selectTab(int tab);
    // runCategoryBuildGuarded, then the save of what it built.
    void saveBuilt(const std::function<std::optional<InventoryCategory>()>& build);
    bool saving() const;
    void createCategoryUnder(const std::optional<std::string>& mainCategoryId);
    void showNotice(const std::string& text);

    RentalManagementInputs inputs_;
    InventoryCategoriesScreenState state_;
    QVBoxLayout* column_ = nullptr;
    QWidget* content_ = nullptr;
    std::shared_ptr<RentalDocumentRulesModel> documents_;
    bool documentsLoaded_ = false;
};

// The system categories shown first in the list: the workspace's category
// options that are not catalog categories.
std::vector<IdTitleOption> systemCategoryOptions(const std::vector<IdTitleOption>& fleet,
                                                 const std::optional<InventoryCategoryCatalog>& catalog);

}  // namespace nurv
