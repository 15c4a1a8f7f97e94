#pragma once
// The new rental category dialog: a main category or an extras subcategory
// of an enabled main category, with its first tariff.

#include "rentals/tariffs/new_category_form.h"

#include <QDialog>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace nurv {

class TariffFormFields;

class NewCategoryDialog : public QDialog {
    Q_OBJECT
public:
    NewCategoryDialog(std::vector<InventoryCategory> mainCategories, std::optional<std::string> mainCategoryId,
                      QWidget* parent = nullptr);
    // After "Создать"; none after "Отмена".
    const std::optional<NewCategoryResult>& result() const { return result_; }

private:
    void showExtras();
    void create();

    std::vector<InventoryCategory> mains_;
    NewCategoryFormState state_;
    std::optional<NewCategoryResult> result_;
    QCheckBox* extras_ = nullptr;
    QWidget* mainRow_ = nullptr;
    QComboBox* main_ = nullptr;
    QLineEdit* name_ = nullptr;
    TariffFormFields* fields_ = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace nurv
