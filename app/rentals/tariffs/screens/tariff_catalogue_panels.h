#pragma once
// The tariff catalogue panel of the settings (the draft's catalogue as
// tariff cards with create, copy, edit, archive and the presets, and the
// tariffs of the inventory categories, which are saved to the server at
// once) and the club price list. Both change the draft only through the
// change action, always with a whole new catalogue.

#include "cache/records/projections/inventory_category_catalog.h"
#include "cache/records/projections/stored_inventory_category_registry.h"
#include "core/errors/state_refusal_text.h"
#include "rentals/tariffs/editor/tariff_editor_form.h"
#include "ui/callbacks/tariff_settings_handlers.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QWidget>

namespace nurv {

struct TariffCataloguePanelInputs {
    TariffCatalogue catalogue;
    bool readOnly = false;
    std::function<void(TariffCatalogue)> change;
    // The catalogue id generator ("custom_" + time in base 36).
    std::function<std::string()> catalogueId;
    // The category registry; none: no category block.
    std::shared_ptr<StoredInventoryCategoryRegistry> store;
    std::function<QCoro::Task<void>(InventoryCategory)> saveCategory;
    std::function<QCoro::Task<void>()> refreshRegistry;
    // The check of the account's kept category save ("Проверить сохранение").
    std::function<QCoro::Task<void>()> retryPendingCategorySave;
    // The 4-second notice.
    std::function<void(const std::string&)> notice;
    // Where a failure shown in the notice leaves its own text.
    FailureLogLine log;
    // Opens the help topic "rental_tariffs"; none: "Как это работает" is not
    // offered.
    std::function<void()> openHelp;
    // The dialogs; the real ones by default.
    std::function<std::optional<TariffEditorResult>(QWidget*, TariffEditorInputs)> editTariff;
    std::function<std::optional<TariffDefinition>(QWidget*, const TariffDefinition&)> editClubPrices;
    ConfirmTariffDialog confirm;
};
// The real dialogs filled in where the inputs leave them empty.
TariffCataloguePanelInputs withDefaultTariffDialogs(TariffCataloguePanelInputs inputs);

// "Тарифы проката и бронирования" (key "nurv_rental_tariff_settings"): the
// settings draft's tariff catalogue with the tariffs of the categories.
class TariffSettingsPanel : public QWidget {
public:
    explicit TariffSettingsPanel(const TariffCataloguePanelInputs& inputs, QWidget* parent = nullptr);
};

// "Клубные цены": the club prices of the catalogue's tariffs.
class ClubPriceListPanel : public QWidget {
public:
    explicit ClubPriceListPanel(const TariffCataloguePanelInputs& inputs, QWidget* parent = nullptr);
};

// The tariff editor for a new tariff, a copy (edit false) or an edit, of the
// catalogue or of the category given; the result goes into the catalogue
// or is saved with its category.
void openTariffEditorFromSettings(QWidget* context, const TariffCataloguePanelInputs& inputs,
                                  const std::optional<TariffDefinition>& tariff = std::nullopt, bool edit = false,
                                  const std::optional<std::string>& categoryId = std::nullopt);
// The catalogue with the tariff's archived flag flipped goes to the change
// action; archiving the last active tariff shows the notice instead.
void toggleCatalogueTariffArchived(const TariffCataloguePanelInputs& inputs, const TariffDefinition& tariff);
// Asks "Вернуть стандартные тарифы?"; a confirmation sends the nine
// standard tariffs to the change action.
void resetTariffCatalogueToDefaults(const TariffCataloguePanelInputs& inputs);
// The club price dialog on the tariff; its result replaces the entries of
// that id and the catalogue goes to the change action.
void editClubPricesOfTariff(QWidget* context, const TariffCataloguePanelInputs& inputs, const TariffDefinition& tariff);
// "Обновить категории": the registry refreshed from the server; a failure
// shows its message in the notice.
void refreshTariffPanelRegistry(const TariffCataloguePanelInputs& inputs);
void toggleCategoryTariffArchived(const TariffCataloguePanelInputs& inputs, const InventoryCategory& category,
                                  const TariffDefinition& tariff);

}  // namespace nurv
