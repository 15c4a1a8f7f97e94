#pragma once
// The control centre's catalogue page "Категории, подкатегории и тарифы":
// the registry's categories, each main one followed by its subcategories,
// with the line of its rental settings. The pencil opens the category rental
// details dialog; its answer becomes the changed category, which goes to the
// registry's save like every other category change.

#include "cache/records/projections/stored_inventory_category_registry.h"
#include "core/errors/state_refusal_text.h"
#include "rentals/screens/details/category_rental_details_dialog.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QVBoxLayout;

namespace nurv {

// "Добавить тариф" without tariffs; otherwise "Тарифы: " and their number,
// then " · особых цен: " and the number of special prices when there are.
std::string rentalTariffsSummary(const Json& properties);

// The dialog's input: the category's id, name, parent and its settings map
// ("tariffs", "equipment_prompt_enabled", "included_quantity",
// "price_variants"; the optional two only when set).
CategoryRentalDetailsInput categoryRentalDetailsInputOf(const InventoryCategory& category);
// The category with the dialog's settings map; the category rules refuse a
// breach with their FormatError (or the tariff list's error).
InventoryCategory applyCategoryRentalDetails(const InventoryCategory& category, const Json& settings);

// (parent, dialog input) -> the dialog's settings map, or none when cancelled.
using RentalCategoryDetailsOpener = std::function<std::optional<Json>(QWidget*, const CategoryRentalDetailsInput&)>;
// The real dialog with the scheme editor, the special price editor and the
// given units loader (may be empty).
RentalCategoryDetailsOpener openRentalCategoryDetailsDialog(CategoryUnitsLoader unitsLoader, FailureLogLine log = {});

// (parent, category) -> the dialog's settings map, or none when cancelled.
using RentalCategoryDialogOpener = std::function<std::optional<Json>(QWidget*, const InventoryCategory&)>;
// The real dialog with the scheme editor, the special price editor and
// the given units loader (may be empty).
RentalCategoryDialogOpener openRentalCategoryDialog(CategoryUnitsLoader unitsLoader, FailureLogLine log = {});

struct RentalCategoriesPageInputs {
    std::shared_ptr<StoredInventoryCategoryRegistry> store;
    std::function<QCoro::Task<void>(InventoryCategory)> save;
    std::function<void(const std::string&)> notice;
    // Where a failure shown in the notice leaves its own text.
    FailureLogLine log;
    RentalCategoryDialogOpener openDetails;
};

class RentalCategoriesCataloguePage : public QWidget {
    Q_OBJECT
public:
    explicit RentalCategoriesCataloguePage(RentalCategoriesPageInputs inputs, QWidget* parent = nullptr);

    // Opens the details dialog of the category and saves what it answers.
    void editCategoryDetails(const std::string& categoryId);
    void rebuild();

private:
    RentalCategoriesPageInputs inputs_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
};

}  // namespace nurv
