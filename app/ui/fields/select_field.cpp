#include "ui/fields/select_field.h"

#include "ui/fields/select_menu_overlay.h"
#include "ui/fields/select_menu_placement.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/cubic_curve.h"
#include "ui/theme/rounded_path.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace nurv {

namespace {

constexpr double kFieldRadius = 10;
constexpr int kArrowBox = 28;

}  // namespace

SelectField::SelectField(std::optional<QVariant> value, std::vector<SelectMenuItem> items, ChangeCallback onChanged,
                         SelectFieldOptions options, QWidget* parent)
    : QWidget(parent), value_(std::move(value)), items_(std::move(items)), options_(std::move(options)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    arrow_.setDuration(220);
    arrow_.setEasingCurve(easeOutCubicCurve());
    arrow_.setStartValue(0.0);
    arrow_.setEndValue(0.0);
    connect(&arrow_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setOnChanged(std::move(onChanged));
}

SelectField::~SelectField() {
    *alive_ = false;
    if (open_) dismissActiveDropdownMenu();
}

void SelectField::setValue(std::optional<QVariant> value) {
    value_ = std::move(value);
    update();
}

void SelectField::setItems(std::vector<SelectMenuItem> items) {
    items_ = std::move(items);
    update();
}

void SelectField::setOnChanged(ChangeCallback onChanged) {
    onChanged_ = std::move(onChanged);
    setEnabled(static_cast<bool>(onChanged_));
    setCursor(onChanged_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

const SelectMenuItem* SelectField::selectedItem() const {
    if (!value_) return nullptr;
    for (const SelectMenuItem& item : items_) {
        if (item.value == *value_) return &item;
    }
    return nullptr;
}

QString SelectField::shownText() const {
    const SelectMenuItem* item = selectedItem();
    if (item == nullptr) return {};
    return options_.selectedItemText ? options_.selectedItemText(*item) : item->label;
}

void SelectField::openSelectFieldMenu() {
    if (!isEnabled()) return;
    if (open_) {
        dismissActiveDropdownMenu();
        return;
    }
    QWidget* overlay = window();
    const QRect global(mapToGlobal(QPoint(0, 0)), size());
    const QRect inOverlay(overlay->mapFromGlobal(global.topLeft()), size());
    open_ = true;
    opensBelow_ = selectMenuOpensBelow(QSizeF(overlay->size()), QRectF(inOverlay));
    arrow_.stop();
    arrow_.setStartValue(arrow_.currentValue());
    arrow_.setEndValue(1.0);
    arrow_.start();
    update();
    SelectMenuStyle style;
    style.minimumWidth = options_.menuMinimumWidth;
    std::weak_ptr<bool> alive = alive_;
    showSelectMenuOverlay(this, value_, items_, global, style, [this, alive](SelectMenuResult result) {
        if (alive.expired()) return;
        open_ = false;
        arrow_.stop();
        arrow_.setStartValue(arrow_.currentValue());
        arrow_.setEndValue(0.0);
        arrow_.start();
        update();
        if (result.selected && onChanged_) onChanged_(result.value);
    });
}

QRect SelectField::shownTextBox() const {
    const int pad = options_.dense ? 12 : 14;
    QRect textBox = rect().adjusted(pad, 0, -kArrowBox - 6, 0);
    if (!options_.label.isEmpty()) textBox.adjust(0, 10, 0, 0);  // below the floating label
    return textBox;
}

QFont SelectField::shownTextFont() const {
    QFont f = font();
    f.setPixelSize(14);
    return f;
}

QSize SelectField::sizeHint() const { return {190, options_.dense ? 46 : 52}; }

void SelectField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors& c = currentAppColors();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The corners that touch an open menu are square.
    const bool squareBottom = open_ && opensBelow_;
    const bool squareTop = open_ && !opensBelow_;
    const QPainterPath path = roundedRectPath(box, squareTop ? 0 : kFieldRadius, squareBottom ? 0 : kFieldRadius);
    const bool focused = open_ || hasFocus();
    QColor border = !options_.errorText.isEmpty() ? c.danger : focused ? c.primary : c.borderStrong;
    if (!isEnabled()) border = c.border;
    p.setBrush(options_.filled ? c.fieldFill : c.surface);
    p.setPen(QPen(border, focused ? 1.5 : 1.0));
    p.drawPath(path);

    const QRect textBox = shownTextBox();
    const QFont f = shownTextFont();
    p.setFont(f);
    const QString text = shownText();
    if (!options_.label.isEmpty()) {
        QFont small = f;
        small.setPixelSize(11);
        p.setFont(small);
        p.setPen(c.textMuted);
        p.drawText(QRect(textBox.left(), 4, textBox.width(), height() - 4), Qt::AlignLeft | Qt::AlignTop,
                   options_.label);
        p.setFont(f);
    }
    if (text.isEmpty()) {
        p.setPen(c.textMuted);
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, options_.hint);
    } else {
        p.setPen(isEnabled() ? c.text : c.textMuted);
        const QFontMetrics fm(f);
        if (options_.ellipsis || fm.horizontalAdvance(text) <= textBox.width()) {
            p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, textBox.width()));
        } else {
            // A long choice fades out at the right edge.
            QLinearGradient fade(textBox.right() - 24, 0, textBox.right(), 0);
            const QColor solid = p.pen().color();
            QColor clear = solid;
            clear.setAlpha(0);
            fade.setColorAt(0, solid);
            fade.setColorAt(1, clear);
            p.save();
            p.setClipRect(textBox);
            p.setPen(QPen(QBrush(fade), 1));
            p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
            p.restore();
        }
    }
    // The arrow turns half a turn while the menu is open.
    const QPointF centre(width() - kArrowBox / 2.0 - 6, height() / 2.0);
    p.save();
    p.translate(centre);
    p.rotate(180.0 * arrow_.currentValue().toDouble());
    QPainterPath arrow;
    arrow.moveTo(-5, -2.5);
    arrow.lineTo(0, 2.5);
    arrow.lineTo(5, -2.5);
    p.setPen(QPen(isEnabled() ? c.textSecondary : c.textMuted, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    p.restore();
}

void SelectField::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) openSelectFieldMenu();
}

void SelectField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openSelectFieldMenu();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SelectField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(event);
}

}  // namespace nurv
