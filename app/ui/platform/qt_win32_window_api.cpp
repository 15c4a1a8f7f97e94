#include "ui/platform/qt_win32_window_api.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>

namespace nurv {

namespace {

// Handles of widgets without a native window of their own, above the range
// of native ids.
constexpr WindowHandle kFirstOwnHandle = WindowHandle{1} << 48;

struct OwnHandles {
    std::map<WindowHandle, QPointer<QWidget>> widgets;
    std::map<const QWidget*, WindowHandle> handles;
    WindowHandle next = kFirstOwnHandle;
};

OwnHandles& ownHandles() {
    static OwnHandles table;
    return table;
}

std::int32_t copyQtWindowString(const QString& text, char16_t* buffer, std::int32_t count) {
    if (buffer == nullptr || count < 1) return 0;
    const std::int32_t written = std::min<std::int32_t>(static_cast<std::int32_t>(text.size()), count - 1);
    for (std::int32_t i = 0; i < written; ++i) buffer[i] = text.at(i).unicode();
    buffer[written] = u'\0';
    return written;
}

double pixelRatioOf(const QWidget* widget) {
    const double ratio = widget->devicePixelRatioF();
    return ratio > 0 ? ratio : 1.0;
}

// Signed 16-bit halves of a packed message point.
QPoint unpackPoint(std::int64_t lParam) {
    const auto value = static_cast<std::uint32_t>(lParam);
    return {static_cast<std::int16_t>(value & 0xFFFFu), static_cast<std::int16_t>(value >> 16)};
}

Qt::MouseButtons buttonsOfState(std::uint64_t state) {
    Qt::MouseButtons buttons;
    if ((state & MK_LBUTTON) != 0) buttons |= Qt::LeftButton;
    if ((state & MK_RBUTTON) != 0) buttons |= Qt::RightButton;
    if ((state & MK_MBUTTON) != 0) buttons |= Qt::MiddleButton;
    return buttons;
}

Qt::Key qtKeyOf(std::uint64_t virtualKey) {
    switch (virtualKey) {
        case VK_BACK:
            return Qt::Key_Backspace;
        case VK_TAB:
            return Qt::Key_Tab;
        case VK_RETURN:
            return Qt::Key_Return;
        case VK_ESCAPE:
            return Qt::Key_Escape;
        case VK_PRIOR:
            return Qt::Key_PageUp;
        case VK_NEXT:
            return Qt::Key_PageDown;
        case VK_END:
            return Qt::Key_End;
        case VK_HOME:
            return Qt::Key_Home;
        case VK_LEFT:
            return Qt::Key_Left;
        case VK_UP:
            return Qt::Key_Up;
        case VK_RIGHT:
            return Qt::Key_Right;
        case VK_DOWN:
            return Qt::Key_Down;
        case VK_INSERT:
            return Qt::Key_Insert;
        case VK_DELETE:
            return Qt::Key_Delete;
        default:
            return Qt::Key_unknown;
    }
}

QEvent::Type mouseEventTypeOf(std::uint32_t message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            return QEvent::MouseButtonPress;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            return QEvent::MouseButtonRelease;
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
            return QEvent::MouseButtonDblClick;
        default:
            return QEvent::MouseMove;
    }
}

Qt::MouseButton mouseButtonOf(std::uint32_t message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
            return Qt::LeftButton;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
            return Qt::RightButton;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
            return Qt::MiddleButton;
        default:
            return Qt::NoButton;
    }
}

// Hands the event to the window on a later turn of the event loop, as the
// desktop delivers a posted message; nothing when the window is gone by
// then. The event is made just before its delivery: pointer events of one
// device share their point, so an event made earlier would carry the
// position of the latest one.
template <typename MakeEvent>
void deliverLater(QWindow* target, MakeEvent make) {
    QMetaObject::invokeMethod(
        target,
        [target, make] {
            const auto event = make();
            QCoreApplication::sendEvent(target, event.get());
        },
        Qt::QueuedConnection);
}

}  // namespace

WindowHandle QtWin32WindowApi::handleOf(QWidget* widget) {
    if (widget == nullptr) return 0;
    if (widget->isWindow() && widget->internalWinId() != 0) return static_cast<WindowHandle>(widget->internalWinId());
    OwnHandles& table = ownHandles();
    const auto known = table.handles.find(widget);
    if (known != table.handles.end()) {
        const auto entry = table.widgets.find(known->second);
        if (entry != table.widgets.end() && entry->second.data() == widget) return known->second;
    }
    const WindowHandle handle = table.next++;
    table.widgets[handle] = widget;
    table.handles[widget] = handle;
    return handle;
}

QWidget* QtWin32WindowApi::widgetOf(WindowHandle window) {
    if (window == 0) return nullptr;
    OwnHandles& table = ownHandles();
    const auto entry = table.widgets.find(window);
    if (entry != table.widgets.end()) return entry->second.data();
    for (QWidget* topLevel : QApplication::topLevelWidgets())
        if (static_cast<WindowHandle>(topLevel->internalWinId()) == window) return topLevel;
    return nullptr;
}

QtWin32WindowApi::QtWin32WindowApi(DesktopKeyboardFocusReader readFocus) : readFocus_(std::move(readFocus)) {
    if (!readFocus_) {
        readFocus_ = [] {
            return QGuiApplication::platformName() == QStringLiteral("xcb") ? readDesktopKeyboardFocus()
                                                                            : DesktopKeyboardFocus{};
        };
    }
}

QWidget* QtWin32WindowApi::windowInFrontWithoutActive() const {
    const DesktopKeyboardFocus focus = readFocus_();
    if (focus.holder == DesktopKeyboardFocus::Holder::unknown) return nullptr;
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    if (focus.holder == DesktopKeyboardFocus::Holder::window) {
        const bool ours = std::any_of(topLevels.begin(), topLevels.end(), [&](const QWidget* window) {
            return window->internalWinId() != 0 && static_cast<std::uint64_t>(window->internalWinId()) == focus.window;
        });
        if (!ours) return nullptr;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal->isVisible()) return modal->window();
    QWidget* main = nullptr;
    for (QWidget* window : topLevels) {
        if (window->windowType() != Qt::Window || !window->isVisible() || window->isMinimized()) continue;
        if (main != nullptr) return nullptr;
        main = window;
    }
    return main;
}

WindowHandle QtWin32WindowApi::GetForegroundWindow() {
    // A window a modal dialog blocks takes no input, and the system brings
    // that dialog to the front: where no window manager did (or not yet), the
    // modal dialog in front is the program's foreground window.
    QWidget* active = QApplication::activeWindow();
    if (active == nullptr) {
        // It is made active again, so that the keyboard comes back to it.
        QWidget* front = windowInFrontWithoutActive();
        if (front != nullptr) front->activateWindow();
        return handleOf(front);
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (active != nullptr && modal != nullptr && modal->isVisible() && !modal->window()->isAncestorOf(active) &&
        active != modal->window())
        return handleOf(modal->window());
    return handleOf(active);
}

WindowHandle QtWin32WindowApi::GetWindow(WindowHandle window, std::uint32_t command) {
    QWidget* widget = widgetOf(window);
    if (widget == nullptr || command != GW_CHILD) return 0;
    for (QObject* child : widget->children()) {
        auto* childWidget = qobject_cast<QWidget*>(child);
        if (childWidget != nullptr && !childWidget->isWindow()) return handleOf(childWidget);
    }
    return 0;
}

WindowHandle QtWin32WindowApi::GetAncestor(WindowHandle window, std::uint32_t flags) {
    QWidget* widget = widgetOf(window);
    if (widget == nullptr || flags != GA_ROOT) return 0;
    return handleOf(widget->window());
}

std::int32_t QtWin32WindowApi::IsWindow(WindowHandle window) { return widgetOf(window) != nullptr ? 1 : 0; }

std::int32_t QtWin32WindowApi::IsWindowVisible(WindowHandle window) {
    QWidget* widget = widgetOf(window);
    return widget != nullptr && widget->isVisible() ? 1 : 0;
}

std::int32_t QtWin32WindowApi::IsWindowEnabled(WindowHandle window) {
    QWidget* widget = widgetOf(window);
    return widget != nullptr && widget->isEnabled() ? 1 : 0;
}

std::int32_t QtWin32WindowApi::IsIconic(WindowHandle window) {
    QWidget* widget = widgetOf(window);
    return widget != nullptr && widget->isWindow() && widget->isMinimized() ? 1 : 0;
}

std::uint32_t QtWin32WindowApi::GetWindowThreadProcessId(WindowHandle window, std::uint32_t* processId) {
    const bool known = widgetOf(window) != nullptr;
    if (processId != nullptr) *processId = known ? GetCurrentProcessId() : 0;
    return known ? 1 : 0;
}

std::int32_t QtWin32WindowApi::GetClassNameW(WindowHandle window, char16_t* buffer, std::int32_t count) {
    QWidget* widget = widgetOf(window);
    return widget == nullptr ? 0 : copyQtWindowString(widget->objectName(), buffer, count);
}

std::int32_t QtWin32WindowApi::GetWindowTextW(WindowHandle window, char16_t* buffer, std::int32_t count) {
    QWidget* widget = widgetOf(window);
    return widget == nullptr ? 0 : copyQtWindowString(widget->windowTitle(), buffer, count);
}

std::int32_t QtWin32WindowApi::GetClientRect(WindowHandle window, NativeRect* rect) {
    QWidget* widget = widgetOf(window);
    if (widget == nullptr || rect == nullptr) return 0;
    const double ratio = pixelRatioOf(widget);
    *rect = {0, 0, static_cast<std::int32_t>(std::lround(widget->width() * ratio)),
             static_cast<std::int32_t>(std::lround(widget->height() * ratio))};
    return 1;
}

std::int32_t QtWin32WindowApi::ClientToScreen(WindowHandle window, NativePoint* point) {
    QWidget* widget = widgetOf(window);
    if (widget == nullptr || point == nullptr) return 0;
    const double ratio = pixelRatioOf(widget);
    const QPointF global = widget->mapToGlobal(QPointF(point->x / ratio, point->y / ratio));
    point->x = static_cast<std::int32_t>(std::lround(global.x() * ratio));
    point->y = static_cast<std::int32_t>(std::lround(global.y() * ratio));
    return 1;
}

std::int32_t QtWin32WindowApi::PostMessageW(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                                            std::int64_t lParam) {
    QWidget* widget = widgetOf(window);
    if (widget == nullptr) return 0;
    QWidget* topLevel = widget->window();
    QWindow* target = topLevel->windowHandle();
    if (target == nullptr) return 0;
    const double ratio = pixelRatioOf(widget);
    const auto inWindow = [&](QPointF local) { return widget->mapTo(topLevel, local); };

    switch (message) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK: {
            const QPoint client = unpackPoint(lParam);
            const QPointF position = inWindow(QPointF(client.x() / ratio, client.y() / ratio));
            const QEvent::Type type = mouseEventTypeOf(message);
            const Qt::MouseButton button = mouseButtonOf(message);
            const QPointF global = topLevel->mapToGlobal(position);
            const Qt::MouseButtons buttons = buttonsOfState(wParam);
            deliverLater(target, [=] {
                return std::make_unique<QMouseEvent>(type, position, position, global, button, buttons, Qt::NoModifier);
            });
            return 1;
        }
        case WM_MOUSEWHEEL: {
            const QPoint screen = unpackPoint(lParam);
            const QPointF global(screen.x() / ratio, screen.y() / ratio);
            const QPointF position = topLevel->mapFromGlobal(global);
            const auto delta = static_cast<std::int16_t>((wParam >> 16) & 0xFFFFu);
            const Qt::MouseButtons buttons = buttonsOfState(wParam & 0xFFFFu);
            deliverLater(target, [=] {
                return std::make_unique<QWheelEvent>(position, global, QPoint(), QPoint(0, delta), buttons,
                                                     Qt::NoModifier, Qt::NoScrollPhase, false);
            });
            return 1;
        }
        case WM_KEYDOWN:
        case WM_KEYUP: {
            const Qt::Key key = qtKeyOf(wParam);
            if (key == Qt::Key_unknown) return 0;
            const QEvent::Type type = message == WM_KEYDOWN ? QEvent::KeyPress : QEvent::KeyRelease;
            deliverLater(target, [=] { return std::make_unique<QKeyEvent>(type, key, Qt::NoModifier); });
            return 1;
        }
        case WM_CHAR: {
            // A character outside the basic plane arrives as two units.
            const auto unit = static_cast<char16_t>(wParam & 0xFFFFu);
            QString text;
            if (QChar::isHighSurrogate(unit)) {
                pendingHighSurrogate_ = unit;
                return 1;
            }
            if (QChar::isLowSurrogate(unit)) {
                if (!pendingHighSurrogate_) return 0;
                text = QString(QChar(*pendingHighSurrogate_)) + QChar(unit);
            } else {
                text = QString(QChar(unit));
            }
            pendingHighSurrogate_.reset();
            deliverLater(target, [=] {
                return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
            });
            return 1;
        }
        default:
            return 0;
    }
}

std::uint32_t QtWin32WindowApi::MapVirtualKeyW(std::uint32_t code, std::uint32_t mode) {
    return mode == MAPVK_VK_TO_VSC ? standardScanCode(code) : 0;
}

std::uint32_t QtWin32WindowApi::GetCurrentProcessId() {
    return static_cast<std::uint32_t>(QCoreApplication::applicationPid());
}

std::uint32_t QtWin32WindowApi::GetDoubleClickTime() {
    return static_cast<std::uint32_t>(std::max(0, QGuiApplication::styleHints()->mouseDoubleClickInterval()));
}

std::uint32_t QtWin32WindowApi::GetTickCount() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

Win32WindowApiLoader qtWin32WindowApiLoader(DesktopKeyboardFocusReader readFocus) {
    return [readFocus]() -> std::unique_ptr<Win32WindowApi> { return std::make_unique<QtWin32WindowApi>(readFocus); };
}

}  // namespace nurv
