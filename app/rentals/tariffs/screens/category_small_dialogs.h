#pragma once
// The rename dialog and the equipment dialog of the rental management
// workspace.

#include "cache/records/projections/inventory_category_registry.h"

#include <QDialog>

#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace nurv {

// "Название категории": the collapsed name on "Сохранить"; an empty one
// keeps the dialog open.
class RenameCategoryDialog : public QDialog {
    Q_OBJECT
public:
    RenameCategoryDialog(const std::string& name, QWidget* parent = nullptr);
    const std::optional<std::string>& name() const { return name_; }

private:
    QLineEdit* field_ = nullptr;
    std::optional<std::string> name_;
};

// "Комплектация · <name>": the equipment prompt of a main category or the
// free quantity of a subcategory; answers the changed copy.
class CategoryEquipmentDialog : public QDialog {
    Q_OBJECT
public:
    CategoryEquipmentDialog(InventoryCategory category, QWidget* parent = nullptr);
    const std::optional<InventoryCategory>& result() const { return result_; }

private:
    void save();

    InventoryCategory category_;
    std::optional<InventoryCategory> result_;
    QCheckBox* prompt_ = nullptr;
    QLineEdit* quantity_ = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace nurv
