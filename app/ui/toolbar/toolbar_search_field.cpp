#include "ui/toolbar/toolbar_search_field.h"

#include "ui/theme/app_colors.h"
#include "ui/toolbar/toolbar_item_kind.h"

#include <QHBoxLayout>

namespace nurv {

ToolbarSearchField::ToolbarSearchField(ToolbarSearchFieldOptions options, Clock& clock, QWidget* parent)
    : QWidget(parent) {
    setToolbarItemKind(this, ToolbarItemKind::search);
    setFixedSize(options.width, 46);
    QLineEdit* controller = options.controller != nullptr ? options.controller : new QLineEdit;
    const AppColors& c = currentAppColors();
    controller->setPlaceholderText(options.hint);
    controller->setClearButtonEnabled(true);
    controller->setMinimumHeight(46);
    controller->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 10px; padding: 0 12px;"
                       " color: %3; font-size: 14px; } QLineEdit:focus { border-color: %4; }")
            .arg(c.fieldFill.name(), c.borderStrong.name(), c.text.name(), c.primary.name()));
    // Reports go to the callbacks when given; a missing change callback ignores them.
    auto onChanged = options.onChanged ? options.onChanged : ListSearchField::TextCallback([](const QString&) {});
    field_ = new ListSearchField(controller, onChanged, options.onSubmitted, clock, this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field_);
    setEnabled(options.enabled);
}

}  // namespace nurv
