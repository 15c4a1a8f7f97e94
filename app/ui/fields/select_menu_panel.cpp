#include "ui/fields/select_menu_panel.h"

#include "ui/fields/select_menu_overlay.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/cubic_curve.h"
#include "ui/theme/rounded_path.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace nurv {

namespace {

constexpr int kShadow = 8;  // room for the soft shadow around the shape
constexpr int kRowMinHeight = 40;
constexpr int kRowPadding = 12;

// The dismiss area over the whole window: a press anywhere the panel does
// not cover closes the menu and still reaches the view beneath. A press on
// the field that opened the menu is left to the field, whose own click
// closes it (closing here as well would have the click open it again). It
// has no look of its own.
class SelectMenuBarrier final : public QObject {
public:
    SelectMenuBarrier(QWidget* overlay, QWidget* panel, QRect anchor, std::function<void()> onTap)
        : QObject(panel), overlay_(overlay), panel_(panel), anchor_(anchor), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("select-menu-barrier"));
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
        auto* target = qobject_cast<QWidget*>(watched);
        if (target == nullptr || overlay_.isNull() || panel_.isNull() || target->window() != overlay_->window()) {
            return false;
        }
        // The panel's own presses (also while it is still growing) are its own.
        if (target == panel_ || panel_->isAncestorOf(target)) return false;
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (QRect(panel_->mapToGlobal(QPoint(0, 0)), panel_->size()).contains(global)) return false;
        if (QRect(overlay_->mapToGlobal(anchor_.topLeft()), anchor_.size()).contains(global)) return false;
        onTap_();
        return false;
    }

private:
    QPointer<QWidget> overlay_;
    QPointer<QWidget> panel_;
    QRect anchor_;
    std::function<void()> onTap_;
};

// One choice: at least 40 px high, up to three lines of 14 px text.
class SelectMenuRow final : public QAbstractButton {
public:
    SelectMenuRow(const SelectMenuItem& item, bool current, QWidget* parent)
        : QAbstractButton(parent), current_(current) {
        setText(item.label);
        setEnabled(item.enabled);
        QFont f = font();
        f.setPixelSize(14);
        f.setWeight(QFont::Normal);
        setFont(f);
        setCursor(item.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setAttribute(Qt::WA_Hover);
    }

    int heightForWidth(int width) const override {
        return std::max(kRowMinHeight, textHeight(width - 2 * kRowPadding) + 20);
    }
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override { return {120, kRowMinHeight}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const AppColors& c = currentAppColors();
        QColor fill = current_ ? pickLightOrDarkColor(QColor(0xE6, 0xE6, 0xE6), QColor(0x28, 0x38, 0x46)) : c.surface;
        if (underMouse() && isEnabled() && !current_) fill = c.surfaceMuted;
        p.fillRect(rect(), fill);
        p.setPen(isEnabled() ? pickLightOrDarkColor(QColor(0x1C, 0x1C, 0x1C), c.text)
                             : pickLightOrDarkColor(QColor(0x8A, 0x97, 0xA3), c.textMuted));
        p.setFont(font());
        const QRect box = rect().adjusted(kRowPadding, 10, -kRowPadding, -10);
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, elidedToThreeLines(box.width()));
    }

private:
    int textHeight(int width) const {
        const QFontMetrics fm(font());
        const QRect r =
            fm.boundingRect(QRect(0, 0, std::max(1, width), 10000), Qt::TextWordWrap, elidedToThreeLines(width));
        // The text is cut to three lines already; their whole height counts
        // (three line spacings would clip the last line's descenders).
        return r.height();
    }
    QString elidedToThreeLines(int width) const {
        const QFontMetrics fm(font());
        QTextLayout layout(text(), font());
        layout.beginLayout();
        QString out;
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, width));
            ++lines;
            const QString part = text().mid(line.textStart(), line.textLength());
            if (lines == 3) {
                out += fm.elidedText(text().mid(line.textStart()), Qt::ElideRight, std::max(1, width));
                break;
            }
            out += part;
        }
        layout.endLayout();
        return out;
    }

    bool current_ = false;
};

double applyCurve(const QEasingCurve& curve, double t) { return curve.valueForProgress(std::clamp(t, 0.0, 1.0)); }

}  // namespace

double selectMenuSize(double v, bool forwardCurves) {
    static const QEasingCurve openSize = easeOutCubicCurve();
    static const QEasingCurve closeSize = cubicCurve(0.55, 0.055, 0.675, 0.19);
    return applyCurve(forwardCurves ? openSize : closeSize, v);
}

double selectMenuFade(double v, bool forwardCurves) {
    static const QEasingCurve openFade = cubicCurve(0, 0, 0.58, 1);
    static const QEasingCurve closeFade = cubicCurve(0.42, 0, 1, 1);
    if (forwardCurves) return v < 0.25 ? 0.0 : applyCurve(openFade, (v - 0.25) / 0.75);
    return v >= 0.6 ? 1.0 : applyCurve(closeFade, v / 0.6);
}

SelectMenuBorder adaptSelectMenuBorder(const SelectMenuBorder& border) {
    if (!(border == SelectMenuBorder{})) return border;
    SelectMenuBorder adapted = border;
    adapted.color = pickLightOrDarkColor(border.color, QColor(0x36, 0x46, 0x55));
    return adapted;
}

bool selectMenuReducedMotion() { return qApp != nullptr && qApp->property("reducedMotion").toBool(); }

SelectMenuPanel::SelectMenuPanel(QWidget* overlay, QRect anchor, std::optional<QVariant> currentValue,
                                 const std::vector<SelectMenuItem>& items, SelectMenuStyle style,
                                 std::function<void(int)> onChosen, std::function<void()> onDismissed)
    : QWidget(overlay), style_(style), onDismissed_(std::move(onDismissed)) {
    setObjectName(QStringLiteral("select-menu-panel"));
    setFocusPolicy(Qt::StrongFocus);
    // While closing it hears nothing; a press that travels on to the parents
    // of a widget that ignored it finds the menu closing already.
    barrier_ = new SelectMenuBarrier(overlay, this, anchor, [this] {
        if (!closing_ && onDismissed_) onDismissed_();
    });

    placement_ = placeSelectMenu(QSizeF(overlay->size()), QRectF(anchor), style.minimumWidth, style.border.width);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("select-menu-list"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* column = new QWidget;
    column->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(0);
    const int inner = std::max(1, static_cast<int>(std::lround(placement_.width)));
    std::vector<SelectMenuRow*> rows;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const bool current = currentValue.has_value() && items[i].value == *currentValue;
        auto* row = new SelectMenuRow(items[i], current, column);
        row->setObjectName(QStringLiteral("select-menu-item-%1").arg(i));
        const int index = static_cast<int>(i);
        connect(row, &QAbstractButton::clicked, this, [this, index, onChosen] {
            if (!closing_ && onChosen) onChosen(index);
        });
        layout->addWidget(row);
        rows.push_back(row);
    }
    // Each row is as high as its wrapped text needs at the list's width: the
    // layout alone would give every row its 40 px hint and cut the second
    // and third lines. When the rows overflow the list, the scroll bar takes
    // its width from them.
    const auto heightAt = [&rows](int width) {
        int total = 12;
        for (SelectMenuRow* row : rows) total += row->heightForWidth(width);
        return total;
    };
    int rowWidth = inner;
    int contentHeight = heightAt(rowWidth);
    if (contentHeight > static_cast<int>(std::floor(placement_.maxHeight))) {
        rowWidth = std::max(1, inner - scroll_->verticalScrollBar()->sizeHint().width());
        contentHeight = heightAt(rowWidth);
    }
    for (SelectMenuRow* row : rows) row->setFixedHeight(row->heightForWidth(rowWidth));
    scroll_->setWidget(column);
    fullHeight_ = std::min(contentHeight, static_cast<int>(std::floor(placement_.maxHeight)));

    opacity_ = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(opacity_);

    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    animation_.setDuration(kSelectMenuOpenMs);
    connect(&animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyProgress(value.toDouble()); });
    reducedMotion_ = selectMenuReducedMotion();
    applyProgress(reducedMotion_ ? 1.0 : 0.0);
    show();
    raise();
    setFocus(Qt::PopupFocusReason);
    // With reduced motion the menu stands fully open at once.
    if (!reducedMotion_) animation_.start();
}

double SelectMenuPanel::currentProgress() const { return reducedMotion_ ? 1.0 : animation_.currentValue().toDouble(); }

void SelectMenuPanel::applyProgress(double v) {
    const double size = selectMenuSize(v, forwardCurves_);
    opacity_->setOpacity(selectMenuFade(v, forwardCurves_));
    const int shapeHeight = std::max(1, static_cast<int>(std::lround(fullHeight_ * size)));
    const int width = static_cast<int>(std::lround(placement_.width));
    const int left = static_cast<int>(std::lround(placement_.left)) - kShadow;
    QWidget* overlay = parentWidget();
    if (placement_.below) {
        setGeometry(left, static_cast<int>(std::lround(placement_.top)), width + 2 * kShadow, shapeHeight + kShadow);
        scroll_->setGeometry(kShadow, 0, width, shapeHeight);
    } else {
        const int bottom = overlay->height() - static_cast<int>(std::lround(placement_.bottomDistance));
        setGeometry(left, bottom - shapeHeight - kShadow, width + 2 * kShadow, shapeHeight + kShadow);
        scroll_->setGeometry(kShadow, kShadow, width, shapeHeight);
    }
    // The list keeps its full height so the rows do not reflow while growing.
    scroll_->widget()->setMinimumWidth(width);
    update();
}

void SelectMenuPanel::closeSelectMenuOverlay() {
    if (closing_) return;
    closing_ = true;
    if (barrier_) barrier_->deleteLater();
    if (!isVisible()) {
        deleteLater();
        return;
    }
    const bool wasRunning = animation_.state() == QAbstractAnimation::Running;
    const double from = currentProgress();
    if (reducedMotion_ || from <= 0) {
        deleteLater();
        return;
    }
    // A close that interrupts the opening keeps the opening's curves until
    // the menu comes to rest.
    forwardCurves_ = wasRunning;
    animation_.stop();
    animation_.setStartValue(from);
    animation_.setEndValue(0.0);
    animation_.setDuration(static_cast<int>(std::lround(kSelectMenuCloseMs * from)));
    connect(&animation_, &QVariantAnimation::finished, this, &QObject::deleteLater);
    animation_.start();
}

void SelectMenuPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors& c = currentAppColors();
    const QRectF shape = QRectF(scroll_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double r = style_.cornerRadius;
    const bool squareTop = placement_.sameWidth && placement_.below;
    const bool squareBottom = placement_.sameWidth && !placement_.below;
    const QPainterPath path = roundedRectPath(shape, squareTop ? 0 : r, squareBottom ? 0 : r);
    // Soft shadow cast away from the field.
    const double dy = placement_.below ? 3 : -3;
    for (int i = 1; i <= 4; ++i) {
        QColor shade(0, 0, 0, c.isDark ? 26 : 12);
        p.setPen(QPen(shade, i * 2.0));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path.translated(0, dy));
    }
    p.setBrush(c.surface);
    const SelectMenuBorder border = adaptSelectMenuBorder(style_.border);
    p.setPen(border.width > 0 ? QPen(border.color, border.width) : QPen(Qt::NoPen));
    p.drawPath(path);
    p.setClipPath(path);
}

void SelectMenuPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (!closing_ && onDismissed_) onDismissed_();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace nurv
