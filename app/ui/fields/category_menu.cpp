#include "ui/fields/category_menu.h"

#include "ui/fields/select_menu_overlay.h"

#include <QLineEdit>
#include <QPointer>

namespace nurv {

void chooseProductCategoryFromMenu(QLineEdit* field, const std::vector<std::string>& categories) {
    if (field == nullptr || !field->isVisible()) return;
    std::vector<SelectMenuItem> items;
    items.reserve(categories.size());
    for (const std::string& name : categories) {
        const QString text = QString::fromStdString(name);
        items.push_back({QVariant(text), text, true});
    }
    SelectMenuStyle style;
    style.minimumWidth = kCategoryMenuWidth;
    const QRect anchor(field->mapToGlobal(QPoint(0, 0)), field->size());
    QPointer<QLineEdit> shown(field);
    showSelectMenuOverlay(field, QVariant(field->text()), std::move(items), anchor, style,
                          [shown](const SelectMenuResult& result) {
                              if (result.selected && shown) shown->setText(result.value.toString());
                          });
}

}  // namespace nurv
