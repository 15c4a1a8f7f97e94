/*
 * Builds two modal dialogs that hand back an optional value, which stays empty until a save has
 * passed its checks. Small shared helpers lay out the heading column and the button row; each
 * dialog connects its own save button, while cancel is wired to reject in the helper. The
 * equipment dialog shows one of two forms, chosen once from the category's parent id, and save()
 * follows the same choice.
 */
#include "rentals/tariffs/screens/category_small_dialogs.h"

#include "rentals/tariffs/category_changes.h"
#include "rentals/tariffs/screens/tariff_form_fields.h"
#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

// Giving the dialog to the layout's constructor installs it, so callers just append to the
// returned column. The colours are read once, when the dialog is built.
QVBoxLayout* dialogColumn(QDialog* dialog, const QString& title) {
    const AppColors& colors = currentAppColors();
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setStyleSheet(
        QStringLiteral("QDialog { background: %1; } QLabel, QCheckBox { color: %2; background: transparent; }")
            .arg(colors.surface.name(), colors.text.name()));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    auto* heading = new QLabel(title);
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    column->addWidget(heading);
    return column;
}

// The save button goes back through the pointer without a connection, because it must run a check
// before the dialog may close.
QHBoxLayout* dialogActions(QDialog* dialog, const QString& prefix, QPushButton** save) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), prefix + QStringLiteral("-cancel"), AppButtonLook::text);
    *save = makeAppButton(QStringLiteral("Сохранить"), prefix + QStringLiteral("-save"), AppButtonLook::filled);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(cancel);
    row->addWidget(*save);
    return row;
}

QLabel* secondaryNote(const QString& text) {
    auto* note = new QLabel(text);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(currentAppColors().textSecondary.name()));
    return note;
}

}  // namespace

RenameCategoryDialog::RenameCategoryDialog(const std::string& name, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("rename-category-dialog"));
    QVBoxLayout* column = dialogColumn(this, QStringLiteral("Название категории"));
    field_ = new QLineEdit(QString::fromStdString(name));
    field_->setObjectName(QStringLiteral("rename-category-name"));
    field_->setMaxLength(80);
    column->addWidget(field_);
    QPushButton* save = nullptr;
    column->addLayout(dialogActions(this, QStringLiteral("rename-category"), &save));
    connect(save, &QPushButton::clicked, this, [this] {
        // The answer is stored before it is tested, so a refused name leaves name_ empty and the
        // dialog open.
        name_ = renamedCategoryName(field_->text().toStdString());
        if (name_) accept();
    });
    setFixedWidth(420);
    field_->setFocus();
}

// The parameter is moved from, so the body must read category_ instead.
CategoryEquipmentDialog::CategoryEquipmentDialog(InventoryCategory category, QWidget* parent)
    : QDialog(parent), category_(std::move(category)) {
    setObjectName(QStringLiteral("category-equipment-dialog"));
    QVBoxLayout* column =
        dialogColumn(this, QStringLiteral("Комплектация · ") + QString::fromStdString(category_.name));
    // No parent id means a main category: prompt_ is created, and quantity_ and error_ stay null.
    // A subcategory gets the reverse.
    if (!category_.parent_category_id) {
        prompt_ = new QCheckBox(QStringLiteral("Предлагать допоборудование после выбора"));
        prompt_->setObjectName(QStringLiteral("equipment-prompt-enabled"));
        prompt_->setChecked(category_.equipment_prompt_enabled.value_or(false));
        column->addWidget(prompt_);
        column->addWidget(
            secondaryNote(QStringLiteral("Окно откроется, если у категории есть включённые подкатегории.")));
    } else {
        quantity_ = new QLineEdit(QString::number(category_.included_quantity.value_or(0)));
        quantity_->setObjectName(QStringLiteral("equipment-included-quantity"));
        column->addWidget(
            makeSuffixedField(QStringLiteral("Бесплатно на один основной предмет, шт."), quantity_, QString()));
        column->addWidget(secondaryNote(QStringLiteral("0 — все платно; 1 — первый бесплатно. Максимум 100.")));
        error_ = makeDialogErrorLine(QStringLiteral("equipment-included-quantity-error"));
        column->addWidget(error_);
        column->addWidget(secondaryNote(
            QStringLiteral("Каждый следующий предмет оплачивается по обычному тарифу этой подкатегории. Цену и "
                           "период меняй в разделе «Тарифы». Выданные комплекты сохраняют прежние условия.")));
    }
    QPushButton* save = nullptr;
    column->addLayout(dialogActions(this, QStringLiteral("category-equipment"), &save));
    connect(save, &QPushButton::clicked, this, &CategoryEquipmentDialog::save);
    setFixedWidth(480);
}

void CategoryEquipmentDialog::save() {
    CategoryCopyChanges changes;
    // A set prompt_ marks a main category. In the other branch quantity_ and error_ are both set,
    // so they are used without a test.
    if (prompt_ != nullptr) {
        changes.equipmentPromptEnabled = prompt_->isChecked();
    } else {
        const std::optional<std::int64_t> quantity = parseIncludedQuantity(quantity_->text().toStdString());
        // Text that is not an accepted quantity ends the save here, with the message shown and
        // result_ untouched.
        if (!quantity) {
            showDialogError(error_, kIncludedQuantityRefusedText);
            return;
        }
        changes.includedQuantity = *quantity;
    }
    try {
        // A throw leaves result_ as it was, and the dialog stays open. error_ exists for a
        // subcategory alone, hence the test in the handler.
        result_ = inventoryCategoryCopyWith(category_, changes);
    } catch (const std::exception& error) {
        if (error_ != nullptr) showDialogError(error_, error.what());
        return;
    }
    accept();
}

}  // namespace nurv
