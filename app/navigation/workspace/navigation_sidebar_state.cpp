/*
 * Connects a sidebar widget to one process-wide width and to the user's stored expanded choice.
 * Start-up links the two scroll bars, attaches a width listener and then loads the choice, which
 * attaches the listener anew. The listener turns widget events into width updates, reading the
 * current state through the hooks each time. The helper objects are children of the widgets they
 * serve and are destroyed with them.
 */
#include "navigation/workspace/navigation_sidebar_state.h"

#include <QAbstractSlider>
#include <QEvent>
#include <QWidget>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <exception>

namespace nurv {

ValueNotifier<double>& navigationRailWidth() {
    static ValueNotifier<double> width(kNavigationRailInitialWidth);
    return width;
}

void updateNavigationRailWidth(const NavigationSidebarHooks& hooks) {
    // A missing isMounted hook counts as not mounted, so the shared width stays as it was.
    if (!hooks.isMounted || !hooks.isMounted()) return;
    const bool expanded = hooks.isExpanded && hooks.isExpanded();
    const double wanted = expanded ? (hooks.expandedWidth ? hooks.expandedWidth() : kNavigationRailInitialWidth)
                                   : kNavigationRailCollapsedWidth;
    // If a listener's reaction lays the sidebar out again, the call comes back here; widths that
    // agree within 0.1 end that cycle.
    if (std::abs(wanted - navigationRailWidth().value()) > 0.1) navigationRailWidth().set(wanted);
}

NavigationWidthListener::NavigationWidthListener(QWidget* sidebar, NavigationSidebarHooks hooks)
    : QObject(sidebar), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("navigationWidthListener"));
    sidebar->installEventFilter(this);
}

bool NavigationWidthListener::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::LayoutRequest:
            frame();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

NavigationWidthListener* registerNavigationWidthListener(QWidget* sidebar, const NavigationSidebarHooks& hooks) {
    // Without this, each registration would leave one more event filter behind. Only direct
    // children are searched, so listeners of nested widgets stay.
    for (auto* earlier : sidebar->findChildren<NavigationWidthListener*>(QString(), Qt::FindDirectChildrenOnly)) {
        delete earlier;
    }
    auto* listener = new NavigationWidthListener(sidebar, hooks);
    listener->frame();
    return listener;
}

SidebarScrollSync::SidebarScrollSync(QAbstractSlider* first, QAbstractSlider* second, QObject* parent)
    : QObject(parent), first_(first), second_(second) {
    connect(first, &QAbstractSlider::valueChanged, this, [this] { syncScrollControllers(first_, second_); });
    connect(second, &QAbstractSlider::valueChanged, this, [this] { syncScrollControllers(second_, first_); });
}

void SidebarScrollSync::syncScrollControllers(QAbstractSlider* moved, QAbstractSlider* other) {
    // setValue emits valueChanged before it returns and re-enters this method; echo_ stops that
    // inner call.
    if (echo_ || !moved || !other) return;
    if (std::abs(moved->value() - other->value()) < 0.1) return;
    echo_ = true;
    // With one slider at 500 and the other ending at 300, the other stops at 300. Without echo_
    // its signal would pull the first back to 300.
    other->setValue(std::clamp(moved->value(), other->minimum(), other->maximum()));
    echo_ = false;
}

SidebarScrollSync* syncSidebarScrollOffsets(QAbstractSlider* first, QAbstractSlider* second) {
    return new SidebarScrollSync(first, second, first);
}

void loadNavigationExpandedPreference(QWidget* sidebar, UiPreferenceStore& store, const NavigationSidebarHooks& hooks) {
    std::optional<std::string> stored;
    try {
        store.loadUserViewPreferences({"navigation.expanded"});
        stored = store.readUserViewPreference("navigation.expanded");
    } catch (const std::exception& error) {
        // The sidebar keeps its state; the choice is read again next start.
        qWarning("navigation: sidebar state not read: %s", error.what());
        return;
    }
    if (!hooks.isMounted || !hooks.isMounted()) return;
    // No stored value also differs from "false", so a user without a saved choice gets the
    // expanded sidebar.
    const bool expanded = stored != std::optional<std::string>("false");
    QPointer<QWidget> guard(sidebar);
    // hooks is captured by reference, so rebuild must run the change before returning. The guard
    // covers a sidebar destroyed by setExpanded or the rebuild.
    auto change = [&hooks, expanded, guard] {
        if (hooks.setExpanded) hooks.setExpanded(expanded);
        if (guard) registerNavigationWidthListener(guard, hooks);
    };
    if (hooks.rebuild)
        hooks.rebuild(change);
    else
        change();
}

void initNavigationSidebarState(QWidget* sidebar, QAbstractSlider* firstScroll, QAbstractSlider* secondScroll,
                                UiPreferenceStore& store, const NavigationSidebarHooks& hooks) {
    if (firstScroll && secondScroll) syncSidebarScrollOffsets(firstScroll, secondScroll);
    // Registered before the load, so the width is kept up to date even when reading the choice
    // fails.
    registerNavigationWidthListener(sidebar, hooks);
    loadNavigationExpandedPreference(sidebar, store, hooks);
}

}  // namespace nurv
