#pragma once
// The navigation sidebar's start-up: the shared navigation width other parts
// of the main window line up with, the two scroll positions kept together,
// and the user's expanded or collapsed choice.

#include "core/base/value_notifier.h"
#include "core/database/ui_preference_store.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractSlider;
class QWidget;

namespace nurv {

inline constexpr double kNavigationRailInitialWidth = 240;
inline constexpr double kNavigationRailCollapsedWidth = 56;

// Process-wide; starts at 240 logical pixels.
ValueNotifier<double>& navigationRailWidth();

// What the sidebar tells its listeners.
struct NavigationSidebarHooks {
    std::function<bool()> isMounted;
    std::function<bool()> isExpanded;
    std::function<double()> expandedWidth;
    std::function<void(bool)> setExpanded;
    // Runs the change inside one rebuild of the shell (or at once when absent).
    std::function<void(const std::function<void()>&)> rebuild;
};

// One frame of the width listener: while mounted, the wanted width (56
// collapsed, else the expanded width) replaces the rail width when the two
// differ by more than 0.1.
void updateNavigationRailWidth(const NavigationSidebarHooks& hooks);

// Runs the width listener on every show, resize and layout pass of the
// sidebar (widgets draw on change, not on a fixed frame clock); registering
// again replaces the earlier listener of the same sidebar.
class NavigationWidthListener : public QObject {
    Q_OBJECT
public:
    NavigationWidthListener(QWidget* sidebar, NavigationSidebarHooks hooks);
    void frame() { updateNavigationRailWidth(hooks_); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NavigationSidebarHooks hooks_;
};
NavigationWidthListener* registerNavigationWidthListener(QWidget* sidebar, const NavigationSidebarHooks& hooks);

// Keeps two scroll positions together: when one moves and differs from the
// other by at least 0.1, the other jumps to it (clamped to its range) without
// echoing back.
class SidebarScrollSync : public QObject {
    Q_OBJECT
public:
    SidebarScrollSync(QAbstractSlider* first, QAbstractSlider* second, QObject* parent = nullptr);

private:
    void syncScrollControllers(QAbstractSlider* moved, QAbstractSlider* other);

    QPointer<QAbstractSlider> first_;
    QPointer<QAbstractSlider> second_;
    bool echo_ = false;
};
SidebarScrollSync* syncSidebarScrollOffsets(QAbstractSlider* first, QAbstractSlider* second);

// Reads the user's stored "navigation.expanded" (only the exact text "false"
// collapses the rail) and, while the frame is still shown, applies it with a
// rebuild and attaches the rail width listener again. A read failure leaves
// the rail as it is.
void loadNavigationExpandedPreference(QWidget* sidebar, UiPreferenceStore& store, const NavigationSidebarHooks& hooks);
// Links the scroll positions, registers the width listener, then loads the
// user's "navigation.expanded": while the sidebar is still mounted it is
// expanded unless the value is "false", and the width listener registered
// again, in one rebuild. A failed load is ignored.
void initNavigationSidebarState(QWidget* sidebar, QAbstractSlider* firstScroll, QAbstractSlider* secondScroll,
                                UiPreferenceStore& store, const NavigationSidebarHooks& hooks);

}  // namespace nurv
