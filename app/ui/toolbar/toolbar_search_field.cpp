#include "ui/toolbar/toolbar_search_field.h"

#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"
#include "ui/toolbar/toolbar_item_kind.h"

#include <QAction>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHash>

#include <algorithm>

namespace nurv {

namespace {

// The clear button's cross, drawn in the field's muted ink: the style's own
// clear icon is read from an image file, which loads the image plugins on
// the first field shown.
QIcon clearCrossIcon(const QColor& ink) {
    static QHash<QRgb, QIcon> drawn;
    const auto found = drawn.constFind(ink.rgba());
    if (found != drawn.constEnd()) return *found;
    return *drawn.insert(ink.rgba(), drawnCrossIcon(ink, 16));
}

// A clear button at the end of the line, shown while it holds a text.
void addClearButton(QLineEdit* line, const QColor& ink) {
    auto* clear = line->addAction(clearCrossIcon(ink), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("toolbar_search_clear"));
    clear->setToolTip(QStringLiteral("Очистить"));
    clear->setVisible(!line->text().isEmpty());
    QObject::connect(clear, &QAction::triggered, line, [line] {
        if (line->text().isEmpty()) return;
        line->clear();
        emit line->textEdited(QString());
    });
    QObject::connect(line, &QLineEdit::textChanged, clear,
                     [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
}

}  // namespace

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
    addClearButton(controller, c.textMuted);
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
