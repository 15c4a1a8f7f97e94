#include "ui/toolbar/toolbar_search_field.h"

#include "ui/theme/app_colors.h"
#include "ui/toolbar/toolbar_item_kind.h"

#include <QHBoxLayout>

namespace nurv {

ToolbarSearchField::ToolbarSearchField(ToolbarSearchFieldSpec spec, Clock& clock, QWidget* parent) : QWidget(parent) {
    setToolbarItemKind(this, ToolbarItemKind::other);
    setFixedSize(spec.width, 46);
    QLineEdit* controller = spec.controller != nullptr ? spec.controller : new QLineEdit;
    const AppColors& c = currentAppColors();
    controller->setPlaceholderText(spec.hint);
    controller->setClearButtonEnabled(true);
    controller->setMinimumHeight(46);
    controller->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 10px; padding: 0 12px;"
                       " color: %3; font-size: 14px; } QLineEdit:focus { border-color: %4; }")
            .arg(c.fieldFill.name(), c.borderStrong.name(), c.text.name(), c.primary.name()));
    // Reports go to the callbacks when given; a missing change callback ignores them.
    auto onChanged = spec.onChanged ? spec.onChanged : ListSearchField::TextCallback([](const QString&) {});
    field_ = new ListSearchField(controller, onChanged, spec.onSubmitted, clock, this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field_);
    setEnabled(spec.enabled);
}

}  // namespace nurv
