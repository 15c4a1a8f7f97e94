/*
 * Draws the window buttons and ties them to a WindowManager. WindowControlButtons builds three
 * WindowControlButton objects in a row and hands each one an action; a click runs that action, and
 * the manager call inside it is guarded against standard exceptions. The look depends on a hover
 * flag set by the enter and leave events: each repaint asks windowButtonColors() again, so no
 * colour is stored in a button. The manager is held by address and must live as long as the
 * buttons can be clicked.
 */
#include "ui/window/window_control_buttons.h"

#include "ui/theme/app_palette.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>

#include <exception>

namespace nurv {

namespace {

// Absorbs what derives from std::exception; a thrown value of another type still reaches the
// caller.
template <typename Call>
void ignoringFailures(Call call) {
    try {
        call();
    } catch (const std::exception&) {
        // The button simply has no effect.
    }
}

}  // namespace

void toggleWindowMaximized(WindowManager& windowManager) {
    // The isMaximized() query is guarded too: if it throws, neither restore() nor maximize() is
    // called.
    ignoringFailures([&] {
        if (windowManager.isMaximized()) {
            windowManager.restore();
        } else {
            windowManager.maximize();
        }
    });
}

WindowButtonColors windowButtonColors(bool closeButton, bool usePalette, const QWidget* context) {
    WindowButtonColors colors;
    if (usePalette) {
        const AppPalette& palette = appPaletteOf(context);
        colors = {palette.textMuted, palette.border, palette.text};
    } else {
        // The hover background is white with alpha 0x24, 36 of 255, so about 14 % of white lies
        // over whatever is behind the button.
        colors = {QColor(0xD8, 0xE2, 0xEC), QColor(255, 255, 255, 0x24), QColor(Qt::white)};
    }
    // Replaces the hover pair only, after the base set is chosen: an idle close button keeps the
    // same icon colour as its neighbours.
    if (closeButton) {
        colors.hoverBackground = QColor(0xE5, 0x48, 0x4D);
        colors.hoverIcon = QColor(Qt::white);
    }
    return colors;
}

WindowControlButton::WindowControlButton(const QString& text, WindowButtonIcon icon, std::function<void()> action,
                                         bool closeButton, bool usePalette, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), close_(closeButton), usePalette_(usePalette) {
    // paintEvent() draws only the icon, so the text serves the tooltip and accessibility tools.
    setText(text);
    setToolTip(text);
    setAccessibleName(text);
    setFixedSize(46, 40);
    // A click here leaves the keyboard focus where it was in the window.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    // An empty action is not connected, as calling an empty std::function would throw.
    if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

QColor WindowControlButton::currentBackground() const {
    return hovered_ ? windowButtonColors(close_, usePalette_, this).hoverBackground : QColor(Qt::transparent);
}

QColor WindowControlButton::currentIconColor() const {
    const WindowButtonColors colors = windowButtonColors(close_, usePalette_, this);
    return hovered_ ? colors.hoverIcon : colors.icon;
}

void WindowControlButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), currentBackground());
    p.setPen(QPen(currentIconColor(), 1.2));
    p.setBrush(Qt::NoBrush);
    // The QRectF centre of a 46 x 40 button is (23, 20), where the integer QRect centre would give
    // (22, 19). The minimise line thus runs from (18, 20.5) to (28, 20.5).
    const QPointF c = QRectF(rect()).center();
    switch (icon_) {
        case WindowButtonIcon::minimize:
            p.drawLine(QPointF(c.x() - 5, c.y() + 0.5), QPointF(c.x() + 5, c.y() + 0.5));
            break;
        case WindowButtonIcon::maximize:
            p.drawRect(QRectF(c.x() - 5, c.y() - 5, 10, 10));
            break;
        case WindowButtonIcon::close:
            p.drawLine(QPointF(c.x() - 5, c.y() - 5), QPointF(c.x() + 5, c.y() + 5));
            p.drawLine(QPointF(c.x() + 5, c.y() - 5), QPointF(c.x() - 5, c.y() + 5));
            break;
    }
}

void WindowControlButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void WindowControlButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

WindowControlButtons::WindowControlButtons(WindowManager& windowManager, bool usePalette, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("window-control-buttons"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The actions are stored in the buttons and run after this constructor has returned, so they
    // capture the address by value.
    WindowManager* manager = &windowManager;
    auto* minimize = new WindowControlButton(
        QStringLiteral("Свернуть"), WindowButtonIcon::minimize,
        [manager] { ignoringFailures([manager] { manager->minimize(); }); }, false, usePalette, this);
    minimize->setObjectName(QStringLiteral("window-minimize-button"));
    auto* maximize = new WindowControlButton(
        QStringLiteral("Развернуть или восстановить"), WindowButtonIcon::maximize,
        [manager] { toggleWindowMaximized(*manager); }, false, usePalette, this);
    maximize->setObjectName(QStringLiteral("window-maximize-button"));
    auto* close = new WindowControlButton(
        QStringLiteral("Закрыть"), WindowButtonIcon::close,
        [manager] { ignoringFailures([manager] { manager->close(); }); }, true, usePalette, this);
    close->setObjectName(QStringLiteral("window-close-button"));
    row->addWidget(minimize);
    row->addWidget(maximize);
    row->addWidget(close);
}

}  // namespace nurv
