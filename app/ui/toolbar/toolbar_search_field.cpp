#include "ui/toolbar/toolbar_search_field.h"

#include "ui/theme/app_colors.h"
#include "ui/toolbar/toolbar_item_kind.h"

#include <QFontMetrics>
#include <QHBoxLayout>

#include <algorithm>

namespace nurv {

ToolbarSearchField::ToolbarSearchField(ToolbarSearchFieldOptions options, Clock& clock, QWidget* parent)
    : QWidget(parent) {
    setToolbarItemKind(this, ToolbarItemKind::search);
    QLineEdit* controller = options.controller != nullptr ? options.controller : new QLineEdit;
    // At least as wide as its hint needs: a hint cut short does not say what
    // the field looks for (its padding, frame and the line's own margins).
    QFont hintFont = controller->font();
    hintFont.setPixelSize(14);
    setFixedSize(std::max(options.width, QFontMetrics(hintFont).horizontalAdvance(options.hint) + 2 * 12 + 2 + 4 + 2),
                 46);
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
