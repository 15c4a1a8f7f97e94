#pragma once
// The category rental details dialog: the tariffs of one inventory category
// and either its equipment prompt and price variants (a main category) or
// the number of its items included free (an accessory). It edits a working
// copy and answers with one settings map on "Готово".

#include "rentals/screens/details/category_rental_details_state.h"

#include <QDialog>

#include <optional>

class QVBoxLayout;
class QWidget;

namespace nurv {

inline constexpr int kCategoryRentalDetailsWidth = 560;

struct CategoryRentalDetailsEditors {
    TariffEditor tariffEditor;
    PriceVariantEditor priceVariantEditor;
    CategoryUnitsLoader unitsLoader;  // may be empty: no units
};

class CategoryRentalDetailsDialog : public QDialog {
    Q_OBJECT
public:
    CategoryRentalDetailsDialog(CategoryRentalDetailsInput input, CategoryRentalDetailsEditors editors,
                                QWidget* parent = nullptr);

    const CategoryRentalDetailsState& state() const { return state_; }
    // The settings map after "Готово"; none after "Отмена" or before.
    const std::optional<Json>& answer() const { return answer_; }

private:
    void rebuild();
    void editCategoryTariffFromDetails(std::optional<TariffDefinition> tariff);
    void openSpecialPriceVariantEditor(std::optional<CategoryPriceVariant> variant);
    void save();

    CategoryRentalDetailsInput input_;
    CategoryRentalDetailsEditors editors_;
    CategoryRentalDetailsState state_;
    std::optional<Json> answer_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
};

// Shows the dialog modally and answers its settings map, or none.
std::optional<Json> showCategoryRentalDetails(CategoryRentalDetailsInput input, CategoryRentalDetailsEditors editors,
                                              QWidget* parent = nullptr);

}  // namespace nurv
